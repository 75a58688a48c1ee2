#include "account/admission/values/runtime_admission_service_error.h"
#include "account/backend/text/backend_copy.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;

const QString kPreparationEnglish = QStringLiteral("Venkal could not prepare this request. Please try again.");

TEST(RuntimeAdmissionServiceErrorTest, MessagesFollowTheFirstMatchingRule)
{
    struct Case {
        const char* name;
        AdmissionError error;
        const char* english;
    };
    const Case cases[] = {
        { "sign-in", AdmissionError::server(401, "unauthorized"), "Your sign-in could not be verified. Sign in again and retry." },
        { "capital U is unknown", AdmissionError::server(401, "Unauthorized"), nullptr },
        { "authorization", AdmissionError::server(401, "runtime_session_revoked"),
            "This request\u2019s authorization is no longer valid. Start a new request." },
        { "authorization code with 403", AdmissionError::server(403, "runtime_session_revoked"), nullptr },
        { "outcome at any status", AdmissionError::server(200, "request_outcome_unknown"),
            "The request outcome could not be confirmed. Check its status before trying again." },
        { "unavailable", AdmissionError::server(503, "runtime_admission_unavailable"),
            "Venkal is temporarily unavailable. Please try again later." },
        { "overloaded", AdmissionError::server(503, "runtime_admission_overloaded"),
            "Venkal is temporarily unavailable. Please try again later." },
        { "failed", AdmissionError::server(500, "runtime_admission_failed"), nullptr },
        { "invalid endpoint", AdmissionError::invalidEndpoint(), nullptr },
        { "missing authentication", AdmissionError::missingAuthentication(), nullptr },
        { "invalid response", AdmissionError::invalidResponse(), nullptr },
        { "invalid binding", AdmissionError::invalidResponseBinding(), nullptr },
        { "update", AdmissionError::updateRequired(VenkalUpdateInfo {}), "Update Venkal to continue." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = c.english ? QString::fromUtf8(c.english) : kPreparationEnglish;
        EXPECT_EQ(c.error.message(backend_language::english), expected);
        EXPECT_EQ(c.error.localizedDescription(), expected);
    }
}

TEST(RuntimeAdmissionServiceErrorTest, TextsInOtherLanguagesKeepTheirTypography)
{
    EXPECT_EQ(AdmissionError::server(200, "request_outcome_unknown").message(backend_language::chinese),
        QStringLiteral("无法确认请求结果。请先检查状态，再决定是否重试。"));
    EXPECT_EQ(AdmissionError::server(401, "runtime_credential_invalid").message(backend_language::french),
        QStringLiteral("L\u2019autorisation de cette demande n\u2019est plus valide. Lancez une nouvelle demande."));
    EXPECT_EQ(AdmissionError::invalidResponse().message(backend_language::korean),
        QStringLiteral("Venkal이 이 요청을 준비하지 못했습니다. 다시 시도해 주세요."));
    EXPECT_EQ(AdmissionError::updateRequired({}).message(backend_language::japanese),
        QStringLiteral("続行するには Venkal を更新してください。"));
    EXPECT_EQ(AdmissionError::server(401, "unauthorized").message(backend_language::german),
        QStringLiteral("Deine Anmeldung konnte nicht bestätigt werden. Melde dich erneut an und versuche es noch einmal."));
    // Every language has its own text for every message.
    QSet<QString> seen;
    for (const InterfaceLanguage language : backend_language::all)
        seen.insert(AdmissionError::server(503, "internal_error").message(language));
    EXPECT_EQ(seen.size(), 8);
}

TEST(RuntimeAdmissionServiceErrorTest, DiagnosticDetailNamesTypeAndKnownCode)
{
    EXPECT_EQ(AdmissionError::server(409, "runtime_access_stale").diagnosticDetail(),
        "admission_error_type: server\nadmission_error_code: runtime_access_stale");
    EXPECT_EQ(AdmissionError::server(401, "Unauthorized").diagnosticDetail(),
        "admission_error_type: server\nadmission_error_code: runtime_admission_unknown_server_error");
    EXPECT_EQ(AdmissionError::updateRequired({}).diagnosticDetail(),
        "admission_error_type: update_required\nadmission_error_code: client_version_unsupported");
    EXPECT_EQ(AdmissionError::invalidResponseBinding().diagnosticDetail(),
        "admission_error_type: invalid_response_binding\nadmission_error_code: "
        "runtime_admission_invalid_response_binding");
    EXPECT_EQ(AdmissionError::serverDiagnosticCodes().size(), 28);
}

TEST(RuntimeAdmissionServiceErrorTest, UpdateRequirementNeedsStatus426AndTheVerdict)
{
    const QByteArray verdict = R"({"error_code":"client_version_unsupported","latest_version":"2.0"})";
    const auto required = AdmissionError::updateRequirement(426, verdict);
    ASSERT_TRUE(required);
    EXPECT_EQ(required->kind(), AdmissionError::Kind::updateRequired);
    EXPECT_EQ(required->updateInfo()->latestVersion, QStringLiteral("2.0"));
    EXPECT_FALSE(AdmissionError::updateRequirement(400, verdict));
    EXPECT_FALSE(AdmissionError::updateRequirement(426, R"({"error_code":"runtime_admission_failed"})"));
    EXPECT_FALSE(AdmissionError::updateRequirement(426, "[1]"));
    EXPECT_FALSE(AdmissionError::updateRequirement(426, "not json"));
}

TEST(RuntimeAdmissionServiceErrorTest, EqualityIsByCaseAndPayload)
{
    EXPECT_EQ(AdmissionError::server(401, "unauthorized"), AdmissionError::server(401, "unauthorized"));
    EXPECT_NE(AdmissionError::server(401, "unauthorized"), AdmissionError::server(401, "Unauthorized"));
    EXPECT_NE(AdmissionError::server(401, "unauthorized"), AdmissionError::server(403, "unauthorized"));
    EXPECT_EQ(AdmissionError::invalidResponse(), AdmissionError::invalidResponse());
    EXPECT_NE(AdmissionError::invalidResponse(), AdmissionError::invalidResponseBinding());
    VenkalUpdateInfo newer;
    newer.latestVersion = QStringLiteral("3");
    EXPECT_NE(AdmissionError::updateRequired({}), AdmissionError::updateRequired(newer));
    EXPECT_TRUE(AdmissionError::timedOut().isTimedOut());
    EXPECT_FALSE(AdmissionError::timedOut().isCancellation());
}

} // namespace
} // namespace venkal
