#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/services/firebase_authenticated_service_kind.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/errors/app_error_details.h"
#include "app/errors/caught_error.h"
#include "app/errors/error_center_log.h"
#include "app/errors/formatted_app_error_log_entry.h"
#include "app/localization/interface_language.h"
#include "tests/diagnostics/diagnostics_hub_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

namespace venkal {
namespace {

struct DetailsCase {
    const char* name;
    CaughtError error;
    std::optional<int> httpStatus;
    std::optional<QString> serverDetail; // "*" : any non-empty text
    QMap<QString, QString> localContext;
};

TEST(CaughtErrorDetails, ReadStatusAndServerDetailByTheErrorsType)
{
    VenkalBackendRuntimeDiagnostics runtime;
    runtime.localContext = { { QStringLiteral("backend_phase"), QStringLiteral("generation") } };
    const std::vector<DetailsCase> cases = {
        { "an account-bound server error", FirebaseAuthenticatedServiceError::serverError(
              FirebaseAuthenticatedServiceKind::proAssistantQuery, 502, QStringLiteral("bad"), QStringLiteral("  body \n")),
            502, QStringLiteral("body"), {} },
        { "an account-bound error of another case",
            FirebaseAuthenticatedServiceError::missingAuthToken(FirebaseAuthenticatedServiceKind::proAssistantQuery),
            std::nullopt, std::nullopt, {} },
        { "an AI backend error keeps the server's runtime pairs",
            FirebaseBuiltinAgentServiceError::serverError(FirebaseBuiltinAgentServiceKind::expressionPolish, 500,
                QStringLiteral("m"), QStringLiteral("d"), runtime),
            500, QStringLiteral("d"), runtime.localContext },
        { "an admission refusal for the version is 426",
            RuntimeAdmissionServiceError::updateRequired(VenkalUpdateInfo {}), 426, QStringLiteral("*"), {} },
        { "an unreadable admission answer has no status but its diagnostic detail",
            RuntimeAdmissionServiceError::invalidResponse(), std::nullopt,
            QStringLiteral("admission_error_type: invalid_response\nadmission_error_code: runtime_admission_invalid_response"), {} },
        { "an admission server error", RuntimeAdmissionServiceError::server(503, QStringLiteral("x")), 503,
            QStringLiteral("*"), {} },
        { "a planning failure", VoiceWorkflowPlanServiceError::fromFailureReply(502, R"({"error_code":"plan_failed"})"),
            502, QStringLiteral("*"), {} },
        { "a polish server error keeps its detail, not its message",
            ExpressionPolishAudioServiceError::serverError(500, QStringLiteral("message"), QStringLiteral("detail")), 500,
            QStringLiteral("detail"), {} },
        { "an empty transcript has neither",
            ExpressionPolishAudioServiceError::of(ExpressionPolishAudioServiceError::Case::emptyTranscript), std::nullopt,
            std::nullopt, {} },
        { "a blank server detail is absent", ExpressionPolishAudioServiceError::serverError(500, QStringLiteral("m"), QStringLiteral(" \n ")),
            500, std::nullopt, {} },
        { "a sign-in failure carries its debug text",
            FirebaseAuthServiceError::plain(FirebaseAuthServiceError::Kind::canceled), std::nullopt, QStringLiteral("*"), {} },
        { "any other error", PlatformErrorDescription { QStringLiteral("boom") }, std::nullopt, std::nullopt, {} },
    };
    for (const DetailsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AppErrorDetails details = caughtErrorDetails(c.error, InterfaceLanguage::english);
        EXPECT_EQ(details.httpStatus, c.httpStatus);
        if (c.serverDetail == QStringLiteral("*"))
            EXPECT_TRUE(details.serverDetail && !details.serverDetail->isEmpty());
        else
            EXPECT_EQ(details.serverDetail, c.serverDetail);
        EXPECT_EQ(details.localContext, c.localContext);
        ASSERT_TRUE(details.errorType && details.nsDomain && details.nsCode) << "every error has its three facts";
        EXPECT_EQ(*details.nsDomain, QStringLiteral("venkal::") + *details.errorType);
    }
    const AppErrorDetails invalid = caughtErrorDetails(RuntimeAdmissionServiceError::invalidResponse());
    const AppErrorDetails server = caughtErrorDetails(RuntimeAdmissionServiceError::server(503, QString()));
    EXPECT_NE(invalid.nsCode, server.nsCode) << "the code is the case";
    EXPECT_EQ(caughtErrorDetails(RuntimeAdmissionServiceError::server(500, QString())).nsCode, server.nsCode);
}

class ErrorCenterTest : public DiagnosticsHubTest {
protected:
    ErrorCenterLog& center() { return hub->errorCenter(); }
    void record(const QString& title, const std::optional<AppErrorDetails>& details = std::nullopt,
        const QHash<QString, QString>& context = {})
    {
        center().recordAppError(title, QStringLiteral("detail"), QStringLiteral("general"), details, context);
    }
};

TEST_F(ErrorCenterTest, ContextIsTheRuntimesUnderTheCallersFilteredThenTheServersOwn)
{
    hub->account().setFirebaseAuthenticatedUser(
        FirebaseAuthenticatedUser { QStringLiteral("secret-uid"), std::nullopt, std::nullopt, false });
    AppErrorDetails details;
    details.localContext = { { QStringLiteral("operation"), QStringLiteral("from_server") },
        { QStringLiteral("backend_request_id"), QStringLiteral("r-1") } };
    record(QStringLiteral("t"), details,
        { { QStringLiteral("operation"), QStringLiteral("from_caller") }, { QStringLiteral("auth_state"), QStringLiteral("caller") },
            { QStringLiteral("agent_id"), QStringLiteral("dropped") }, { QStringLiteral("audio_input_device"), QStringLiteral("mic") } });
    ASSERT_EQ(center().appErrorLogEntries().size(), 1);
    const QMap<QString, QString> context = center().appErrorLogEntries().first().context;
    EXPECT_EQ(context.value(QStringLiteral("operation")), QStringLiteral("from_server")) << "the server's pair comes last";
    EXPECT_EQ(context.value(QStringLiteral("auth_state")), QStringLiteral("caller")) << "the caller's pair over the runtime's";
    EXPECT_EQ(context.value(QStringLiteral("backend_request_id")), QStringLiteral("r-1")) << "the server's pairs are not filtered";
    EXPECT_EQ(context.value(QStringLiteral("audio_input_device")), QStringLiteral("mic"));
    EXPECT_EQ(context.value(QStringLiteral("firebase_is_anonymous")), QStringLiteral("false"));
    EXPECT_EQ(context.value(QStringLiteral("backend_environment")), QStringLiteral("live"));
    EXPECT_FALSE(context.contains(QStringLiteral("agent_id")));
    for (const QString& value : context)
        EXPECT_NE(value, QStringLiteral("secret-uid")) << "the account's uid never reaches an entry";
}

TEST_F(ErrorCenterTest, KeepsTheNewestSixtyAndCopiesAndClears)
{
    for (int i = 0; i < 61; ++i)
        record(QStringLiteral("failure %1").arg(i));
    const QList<AppErrorLogEntry>& entries = center().appErrorLogEntries();
    ASSERT_EQ(entries.size(), 60);
    EXPECT_EQ(entries.first().title, QStringLiteral("failure 60"));
    EXPECT_EQ(entries.last().title, QStringLiteral("failure 1")) << "the oldest is dropped";

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    EXPECT_FALSE(center().copyAppErrorLogEntry(QUuid::createUuid()));
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    ASSERT_TRUE(center().copyAppErrorLogEntry(entries[3].id));
    EXPECT_EQ(clipboard->text(), formattedAppErrorLogEntry(entries[3]));
    ASSERT_TRUE(center().copyLatestAppErrorLog());
    EXPECT_TRUE(clipboard->text().contains(QStringLiteral("title: failure 60")));

    center().clearAppErrorLogs();
    EXPECT_TRUE(center().appErrorLogEntries().isEmpty());
    clipboard->setText(QStringLiteral("kept"));
    EXPECT_FALSE(center().copyLatestAppErrorLog());
    EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));
    hub->fileStore()->flushAll();
    makeHub();
    EXPECT_TRUE(hub->errorCenter().appErrorLogEntries().isEmpty()) << "a cleared log stays empty after a restart";
}

} // namespace
} // namespace venkal
