#include "account/admission/values/agent_runtime_operation_cancellation.h"
#include "account/admission/values/runtime_admission_diagnostics.h"
#include "account/admission/values/runtime_admission_endpoint_scope.h"
#include "account/admission/values/runtime_admission_session_credential.h"
#include "account/admission/values/runtime_execution_permit_credential.h"
#include "account/admission/values/task_authority_credential.h"

#include <QDebug>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QDateTime kValuesEpoch = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

TaskAuthorityCredential valuesAuthority(double lifetime, double refresh)
{
    return TaskAuthorityCredential { QStringLiteral("tok"), kValuesEpoch, kValuesEpoch.addMSecs(qint64(lifetime * 1000)),
        refresh, RuntimeAdmissionSessionBinding { "ns", "inst", "https://api.example/runtime_admission" },
        QStringLiteral("ab") };
}

TEST(AdmissionValuesTest, RenewalFallsDueAtTheEarlierOfRefreshAndTheExpiryMargin)
{
    struct Case {
        double lifetime;
        double refresh;
        double nowOffset;
        double expected;
    };
    const Case cases[] = {
        { 900, 300, 0, 300 },
        { 900, 880, 0, 855 }, // 45 s before expiry wins
        { 900, 0, 0, 900 }, // no refresh interval: the expiry itself
        { 45, 10, 0, 45 }, // a short lifetime renews only at expiry
        { 900, 300, 200, 100 },
        { 900, 300, 1000, 0 }, // past the target: never negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lifetime << " " << c.refresh << " " << c.nowOffset);
        EXPECT_DOUBLE_EQ(valuesAuthority(c.lifetime, c.refresh).renewalDelay(kValuesEpoch.addMSecs(qint64(c.nowOffset * 1000))),
            c.expected);
    }
}

TEST(AdmissionValuesTest, AnAuthorityIsValidForItsBindingAndBearerUntilItsSecurityExpiry)
{
    const TaskAuthorityCredential authority = valuesAuthority(900, 300);
    const QDateTime expiry = authority.securityExpiresAt;
    EXPECT_TRUE(authority.isValid(authority.binding, "ab", expiry.addMSecs(-1)));
    EXPECT_FALSE(authority.isValid(authority.binding, "ab", expiry));
    EXPECT_FALSE(authority.isValid(authority.binding, "AB", kValuesEpoch));
    RuntimeAdmissionSessionBinding otherEndpoint = authority.binding;
    otherEndpoint.admissionEndpointIdentity += QStringLiteral("_test");
    EXPECT_FALSE(authority.isValid(otherEndpoint, "ab", kValuesEpoch));
}

TEST(AdmissionValuesTest, CredentialsPrintOnlyTheirTypeName)
{
    QString printed;
    QDebug(&printed) << RuntimeAdmissionSessionCredential { .token = "secret-session" }
                     << RuntimeExecutionPermitCredential { .token = "secret-permit" } << valuesAuthority(900, 0);
    EXPECT_FALSE(printed.contains("secret")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("tok"));
    EXPECT_EQ(printed.trimmed(),
        QStringLiteral("RuntimeAdmissionSessionCredential(<redacted>) RuntimeExecutionPermitCredential(<redacted>) "
                       "TaskAuthorityCredential(<redacted>)"));
}

TEST(AdmissionValuesTest, SessionsDifferingOnlyInBatchOnlyAreNotEqual)
{
    RuntimeAdmissionSessionCredential general { .token = "s" };
    RuntimeAdmissionSessionCredential batch = general;
    batch.batchOnly = true;
    EXPECT_NE(general, batch);
}

TEST(AdmissionValuesTest, ScopesReadOnlyTheirExactWireValue)
{
    EXPECT_EQ(runtimeAdmissionEndpointScope("cross_language_audio_v2"), RuntimeAdmissionEndpointScope::crossLanguageAudioV2);
    EXPECT_EQ(runtimeAdmissionEndpointScope("expression_polish_audio_v2"),
        RuntimeAdmissionEndpointScope::expressionPolishAudioV2);
    EXPECT_FALSE(runtimeAdmissionEndpointScope("Expression_Polish_Audio_V2"));
    EXPECT_FALSE(runtimeAdmissionEndpointScope(""));
}

TEST(AdmissionValuesTest, CancellationRunsEachObserverOnceAndLateObserversAtOnce)
{
    AgentRuntimeOperationCancellation token;
    int first = 0;
    int second = 0;
    token.observe([&] { ++first; });
    const QUuid removed = token.observe([&] { ++second; });
    token.removeObserver(removed);
    token.cancel();
    token.cancel();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(token.observers.isEmpty());

    int late = 0;
    const QUuid lateID = token.observe([&] { ++late; });
    EXPECT_EQ(late, 1);
    EXPECT_TRUE(lateID.isNull());
    EXPECT_TRUE(token.observers.isEmpty());
}

TEST(AdmissionValuesTest, DiagnosticsRoundTripAndNeedAllFourKeys)
{
    const RuntimeAdmissionDiagnostics diagnostics { "session_hit", 12, 3, true };
    EXPECT_EQ(RuntimeAdmissionDiagnostics::fromJson(diagnostics.toJson()), diagnostics);

    const auto read = [](const char* json) {
        return RuntimeAdmissionDiagnostics::fromJson(QJsonDocument::fromJson(json).object());
    };
    EXPECT_TRUE(read(R"({"mode":"m","duration_ms":1,"join_wait_ms":0,"completed_no_later_than_stt":false,"x":1})"));
    EXPECT_FALSE(read(R"({"mode":"m","duration_ms":1,"completed_no_later_than_stt":false})"));
    EXPECT_FALSE(read(R"({"mode":"m","duration_ms":"1","join_wait_ms":0,"completed_no_later_than_stt":false})"));
    EXPECT_FALSE(read(R"({"mode":"m","duration_ms":1.5,"join_wait_ms":0,"completed_no_later_than_stt":false})"));
    EXPECT_FALSE(read(R"({"mode":1,"duration_ms":1,"join_wait_ms":0,"completed_no_later_than_stt":false})"));
}

} // namespace
} // namespace venkal
