// The one mapping from a caught error to its user text.

#include "tests/dictation/recording/recording_control_fixture.h"

#include "app/errors/caught_error.h"
#include "connector-errors/google_workspace_connection_error.h"
#include "app/errors/error_center_log.h"
#include "app/errors/localized_error_message.h"
#include "app/hub/hub_user_data_state.h"
#include "dictation/recording/recording_texts.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

QString englishText(const CaughtError& error)
{
    return error_texts::localizedErrorMessage(error, InterfaceLanguage::english, [](const CaughtError&) { return false; });
}

CaughtError retryWrapping(CaughtError underlying)
{
    VoiceWorkflowPlanRetryError retry;
    retry.underlying = std::make_shared<const CaughtError>(std::move(underlying));
    return retry;
}

TEST(ErrorTexts, EachErrorGivesItsOwnTypesText)
{
    GoogleWorkspaceConnectionError google;
    google.errorCase = GoogleWorkspaceConnectionError::Case::authorizationFailed;
    google.reason = QStringLiteral("token=SECRET-REASON");
    VoiceWorkflowClientError partial;
    partial.errorCase = VoiceWorkflowClientError::Case::partialWorkflowFailure;
    partial.completedSteps = 2;
    partial.total = 3;
    partial.underlyingMessage = QStringLiteral("Notion refused.");
    const struct {
        const char* name;
        CaughtError error;
        QString expected;
    } cases[] = {
        // The wrapper of a retryable plan is never shown: its cause is.
        { "retry wraps recorder", retryWrapping(AudioRecorderError::noInputDevice),
            audioRecorderErrorMessage(AudioRecorderError::noInputDevice, QStringLiteral("en")) },
        { "admission 401 unknown code", RuntimeAdmissionServiceError::server(401, QStringLiteral("weird_code")),
            QStringLiteral("Venkal could not prepare this request. Please try again.") },
        { "admission 401 expired credential",
            RuntimeAdmissionServiceError::server(401, QStringLiteral("runtime_credential_expired")),
            QStringLiteral("This request’s authorization is no longer valid. Start a new request.") },
        { "authorization reason is never shown", google,
            QStringLiteral("Google authorization failed. Try again in a moment.") },
        { "pipeline silence with an empty device name", VoiceInputPipelineError::silentCapturedAudio(QString()),
            QStringLiteral("No microphone audio was captured. Check microphone access, mute state, and the default "
                           "input device.") },
        { "pipeline silence names the device", VoiceInputPipelineError::silentCapturedAudio(QStringLiteral("USB Mic")),
            QStringLiteral("No microphone audio was captured. Check microphone access, mute state, and the default "
                           "input device (currently USB Mic).") },
        { "plan status without a known code", VoiceWorkflowPlanServiceError { QStringLiteral("  "), 429, false, {} },
            QStringLiteral("Too many requests were made. Wait a moment and retry.") },
        { "plan code wins over status",
            VoiceWorkflowPlanServiceError { QStringLiteral(" Voice_Workflow_Plan_Failed "), 401, false, {} },
            QStringLiteral("The Vozudi Ridi planning service is temporarily unavailable. Your instruction is not "
                           "missing information; run Vozudi Ridi again.") },
        { "resolution conflict", VoiceWorkflowResolutionServiceError { QStringLiteral("voice_workflow_resolution_x"),
                                     QStringLiteral("raw"), 409, false },
            QStringLiteral("The current plan for this command could not be applied. Run the command again.") },
        { "resolution server failure", VoiceWorkflowResolutionServiceError { QString(), QString(), 503, true },
            QStringLiteral("The Vozudi Ridi planning service is temporarily unavailable. Your instruction is not "
                           "missing information; run Vozudi Ridi again.") },
        { "partial workflow", partial,
            QStringLiteral("2 of 3 steps completed; a later step failed: Notion refused. Completed steps are not "
                           "rolled back — check them before retrying to avoid duplicates.") },
        { "credential status code", VoiceWorkflowCredentialError { VoiceWorkflowCredentialError::Case::deleteFailed, -25300 },
            QStringLiteral("Could not delete the connector credential. Check that the desktop keyring is unlocked and "
                           "try again. (-25300)") },
        { "unknown error type shows its description", PlatformErrorDescription { QStringLiteral("Network is down") },
            QStringLiteral("Network is down") },
    };
    for (const auto& row : cases)
        EXPECT_EQ(englishText(row.error), row.expected) << row.name;
}

// A sign-in failure that reaches a feature as a token error reads in the interface language,
// like the sign-in service's own failures; an error of the identity client keeps its
// description.
TEST(ErrorTexts, TokenFailuresOfTheSignInServiceAreLocalized)
{
    const CaughtError unconfigured = IdentityOperationError::service(
        FirebaseAuthServiceError::unavailable(FirebaseAuthAvailability::missingConfiguration()));
    const auto never = [](const CaughtError&) { return false; };
    EXPECT_EQ(error_texts::localizedErrorMessage(unconfigured, InterfaceLanguage::chinese, never),
        QStringLiteral("没有找到 Firebase 登录配置文件。"));
    EXPECT_EQ(englishText(unconfigured), QStringLiteral("The Firebase sign-in configuration file is missing."));
    const CaughtError client = IdentityOperationError::identityClient(QStringLiteral("venkal.oauth"), 7,
        QStringLiteral("The network connection was lost."));
    EXPECT_EQ(error_texts::localizedErrorMessage(client, InterfaceLanguage::chinese, never),
        QStringLiteral("The network connection was lost."));
}

TEST(ErrorTexts, ServerMessageShownAsReceivedIsPlainAndBounded)
{
    // A server message is shown as sent, but a control sequence or a whole page must not
    // reach the HUD.
    const QString hostile = QStringLiteral("Quota\r\nexceeded\u001b[2J") + QString(5000, QLatin1Char('x'));
    const QString shown
        = englishText(ExpressionPolishAudioServiceError::serverError(500, hostile, QStringLiteral("{}")));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Quota  exceeded[2J")));
    EXPECT_FALSE(shown.contains(QChar(0x1b)));
    EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
    EXPECT_LE(shown.size(), 301);
    EXPECT_EQ(englishText(ExpressionPolishAudioServiceError::serverError(500, QStringLiteral("Quota exceeded"), {})),
        QStringLiteral("Quota exceeded"));
}

// The failed start and why it failed are one sentence on the panel and the status line: joined
// with the colon each language writes between a statement and its reason (a full-width one in
// Chinese and Japanese, as their other texts of a failure and its reason do).
TEST(ErrorTexts, AFailedStartJoinsItsReasonAsEachLanguageDoes)
{
    const struct {
        InterfaceLanguage language;
        const char* joined;
    } rows[] = {
        { InterfaceLanguage::english, "Failed to start recording: " },
        { InterfaceLanguage::chinese, "开始录音失败：" },
        { InterfaceLanguage::japanese, "録音を開始できませんでした：" },
        { InterfaceLanguage::korean, "녹음을 시작하지 못했습니다: " },
        { InterfaceLanguage::french, "Impossible de démarrer l’enregistrement : " },
        { InterfaceLanguage::german, "Aufnahme konnte nicht gestartet werden: " },
        { InterfaceLanguage::spanish, "No se pudo iniciar la grabación: " },
        { InterfaceLanguage::portuguese, "Não foi possível iniciar a gravação: " },
    };
    for (const auto& row : rows) {
        const QString reason = recording_texts::recordingStartDiskFull(row.language);
        EXPECT_EQ(recording_texts::failedToStartRecording(row.language, reason).toStdString(),
            (QString::fromUtf8(row.joined) + reason).toStdString());
    }
}

TEST(ErrorTexts, UnsupportedVersionVerdictIsRecordedAndNamed)
{
    const QString body = QStringLiteral(R"({"error_code":"client_version_unsupported","latest_version":"9.0"})");
    const CaughtError verdict = FirebaseBuiltinAgentServiceError::serverError(
        FirebaseBuiltinAgentServiceKind::expressionPolish, 426, QStringLiteral("upgrade"), body);
    int asked = 0;
    const auto recording = [&asked](const CaughtError& error) {
        ++asked;
        return error_texts::requiredUpdateVerdict(error).has_value();
    };
    EXPECT_EQ(error_texts::localizedErrorMessage(verdict, InterfaceLanguage::english, recording),
        QStringLiteral("This version is no longer supported. Update Venkal to continue."));
    EXPECT_EQ(error_texts::localizedErrorMessage(retryWrapping(verdict), InterfaceLanguage::chinese, recording),
        QStringLiteral("当前版本已不再支持，请更新 Venkal 后继续使用。"));
    EXPECT_EQ(asked, 2);
    // Errors without the verdict are still asked, and keep their own text.
    EXPECT_EQ(error_texts::localizedErrorMessage(AzureRewriteError::emptyResponse, InterfaceLanguage::english, recording),
        QStringLiteral("The text model returned empty content."));
    EXPECT_EQ(asked, 3);
}

class HubErrorTextsTest : public testing::RecordingControlFixture { };

TEST_F(HubErrorTextsTest, TheVerdictIsRecordedOnceAndTheRetryErrorShowsNoErrorHUD)
{
    const QString body = QStringLiteral(R"({"error_code":"client_version_unsupported","latest_version":"9.0"})");
    const CaughtError verdict = FirebaseBuiltinAgentServiceError::serverError(
        FirebaseBuiltinAgentServiceKind::smartReply, 426, QStringLiteral("upgrade"), body);
    EXPECT_EQ(hub->localizedErrorMessage(verdict), QStringLiteral("This version is no longer supported. Update Venkal to continue."));
    EXPECT_EQ(hub->localizedErrorMessage(verdict), QStringLiteral("This version is no longer supported. Update Venkal to continue."));
    ASSERT_TRUE(hub->userData().requiredUpdateInfo());
    EXPECT_EQ(hub->userData().requiredUpdateInfo()->latestVersion, QStringLiteral("9.0"));
    EXPECT_EQ(eventCount(QStringLiteral("app_force_update_required")), 1) << "the same verdict was announced twice";

    // A retryable plan keeps its own panel: the error center gets the cause, the HUD nothing.
    hub->presentErrorHUD(QStringLiteral("Plan failed"), QStringLiteral("d"), QStringLiteral("voice_workflow"),
        retryWrapping(AudioRecorderError::noInputDevice), {});
    ASSERT_FALSE(hub->errorCenter().appErrorLogEntries().isEmpty());
    EXPECT_EQ(hub->errorCenter().appErrorLogEntries().first().errorType, QStringLiteral("AudioRecorderError"));
    EXPECT_FALSE(hud().isVisible());
    hub->presentErrorHUD(QStringLiteral("Failed"), QStringLiteral("detail"), QStringLiteral("general"),
        CaughtError(PlatformErrorDescription { QStringLiteral("x") }), {});
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->kind, StatusHUDController::Kind::error);
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("Failed"));
}

} // namespace
} // namespace venkal
