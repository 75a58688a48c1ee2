#include "account/admission/runtime_admission_service_error.h"
#include "account/backend/backend_copy.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Error = RuntimeAdmissionServiceError;

const QString kPreparationEnglish = QStringLiteral("Venkal could not prepare this request. Please try again.");

TEST(RuntimeAdmissionServiceErrorTest, MessagesFollowTheFirstMatchingRule)
{
    struct Case {
        const char* name;
        Error error;
        const char* english;
    };
    const Case cases[] = {
        { "sign-in", Error::server(401, "unauthorized"), "Your sign-in could not be verified. Sign in again and retry." },
        { "capital U is unknown", Error::server(401, "Unauthorized"), nullptr },
        { "authorization", Error::server(401, "runtime_session_revoked"),
            "This request\u2019s authorization is no longer valid. Start a new request." },
        { "authorization code with 403", Error::server(403, "runtime_session_revoked"), nullptr },
        { "outcome at any status", Error::server(200, "request_outcome_unknown"),
            "The request outcome could not be confirmed. Check its status before trying again." },
        { "unavailable", Error::server(503, "runtime_admission_unavailable"),
            "Venkal is temporarily unavailable. Please try again later." },
        { "overloaded", Error::server(503, "runtime_admission_overloaded"),
            "Venkal is temporarily unavailable. Please try again later." },
        { "failed", Error::server(500, "runtime_admission_failed"), nullptr },
        { "invalid endpoint", Error::invalidEndpoint(), nullptr },
        { "missing authentication", Error::missingAuthentication(), nullptr },
        { "invalid response", Error::invalidResponse(), nullptr },
        { "invalid binding", Error::invalidResponseBinding(), nullptr },
        { "update", Error::updateRequired(VenkalUpdateInfo {}), "Update Venkal to continue." },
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
    EXPECT_EQ(Error::server(200, "request_outcome_unknown").message(backend_language::chinese),
        QStringLiteral("无法确认请求结果。请先检查状态，再决定是否重试。"));
    EXPECT_EQ(Error::server(401, "runtime_credential_invalid").message(backend_language::french),
        QStringLiteral("L\u2019autorisation de cette demande n\u2019est plus valide. Lancez une nouvelle demande."));
    EXPECT_EQ(Error::invalidResponse().message(backend_language::korean),
        QStringLiteral("Venkal이 이 요청을 준비하지 못했습니다. 다시 시도해 주세요."));
    EXPECT_EQ(Error::updateRequired({}).message(backend_language::japanese),
        QStringLiteral("続行するには Venkal を更新してください。"));
    EXPECT_EQ(Error::server(401, "unauthorized").message(backend_language::german),
        QStringLiteral("Ihre Anmeldung konnte nicht bestätigt werden. Melden Sie sich erneut an und versuchen Sie es "
                       "noch einmal."));
    // Every language has its own text for every message.
    QSet<QString> seen;
    for (const InterfaceLanguage language : backend_language::all)
        seen.insert(Error::server(503, "internal_error").message(language));
    EXPECT_EQ(seen.size(), 8);
}

TEST(RuntimeAdmissionServiceErrorTest, DiagnosticDetailNamesTypeAndKnownCode)
{
    EXPECT_EQ(Error::server(409, "runtime_access_stale").diagnosticDetail(),
        "admission_error_type: server\nadmission_error_code: runtime_access_stale");
    EXPECT_EQ(Error::server(401, "Unauthorized").diagnosticDetail(),
        "admission_error_type: server\nadmission_error_code: runtime_admission_unknown_server_error");
    EXPECT_EQ(Error::updateRequired({}).diagnosticDetail(),
        "admission_error_type: update_required\nadmission_error_code: client_version_unsupported");
    EXPECT_EQ(Error::invalidResponseBinding().diagnosticDetail(),
        "admission_error_type: invalid_response_binding\nadmission_error_code: "
        "runtime_admission_invalid_response_binding");
    EXPECT_EQ(Error::serverDiagnosticCodes().size(), 28);
}

TEST(RuntimeAdmissionServiceErrorTest, UpdateRequirementNeedsStatus426AndTheVerdict)
{
    const QByteArray verdict = R"({"error_code":"client_version_unsupported","latest_version":"2.0"})";
    const auto required = Error::updateRequirement(426, verdict);
    ASSERT_TRUE(required);
    EXPECT_EQ(required->kind(), Error::Kind::updateRequired);
    EXPECT_EQ(required->updateInfo()->latestVersion, QStringLiteral("2.0"));
    EXPECT_FALSE(Error::updateRequirement(400, verdict));
    EXPECT_FALSE(Error::updateRequirement(426, R"({"error_code":"runtime_admission_failed"})"));
    EXPECT_FALSE(Error::updateRequirement(426, "[1]"));
    EXPECT_FALSE(Error::updateRequirement(426, "not json"));
}

TEST(RuntimeAdmissionServiceErrorTest, EqualityIsByCaseAndPayload)
{
    EXPECT_EQ(Error::server(401, "unauthorized"), Error::server(401, "unauthorized"));
    EXPECT_NE(Error::server(401, "unauthorized"), Error::server(401, "Unauthorized"));
    EXPECT_NE(Error::server(401, "unauthorized"), Error::server(403, "unauthorized"));
    EXPECT_EQ(Error::invalidResponse(), Error::invalidResponse());
    EXPECT_NE(Error::invalidResponse(), Error::invalidResponseBinding());
    VenkalUpdateInfo newer;
    newer.latestVersion = QStringLiteral("3");
    EXPECT_NE(Error::updateRequired({}), Error::updateRequired(newer));
    EXPECT_TRUE(Error::timedOut().isTimedOut());
    EXPECT_FALSE(Error::timedOut().isCancellation());
}

} // namespace
} // namespace venkal
