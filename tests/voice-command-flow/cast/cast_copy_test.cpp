#include "voice-command-flow/copy/cast_copy.h"

#include "voice-commands/preview/voice_command_preview_backend_failure.h"

#include <QSet>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Key = CastCopy::Key;
using Failure = VoiceCommandPreviewBackendFailure;

constexpr InterfaceLanguage castLanguages[] = { InterfaceLanguage::english, InterfaceLanguage::spanish, InterfaceLanguage::german,
    InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::chinese, InterfaceLanguage::japanese,
    InterfaceLanguage::korean };

TEST(CastCopy, EveryKeyHasItsOwnTextInEveryLanguageAndNamesTheFeatureAndThisComputerAsThisBuildDoes)
{
    for (const InterfaceLanguage language : castLanguages) {
        QSet<QString> seen;
        for (int key = 0; key < CastCopy::keyCount; ++key) {
            const QString text = CastCopy::text(Key(key), language);
            SCOPED_TRACE(text.toStdString());
            EXPECT_FALSE(text.trimmed().isEmpty());
            EXPECT_FALSE(seen.contains(text)) << "two keys share a text";
            seen.insert(text);
            EXPECT_FALSE(text.contains(QStringLiteral("Cast"))) << "the feature is Zoze in every language";
            EXPECT_FALSE(text.contains(QStringLiteral("Mac"))) << "this desktop is a computer";
        }
    }
    EXPECT_EQ(CastCopy::text(Key::pending, InterfaceLanguage::english), "Pending Zoze");
    EXPECT_EQ(CastCopy::text(Key::accessDenied, InterfaceLanguage::english),
        "This account or computer can't use Zoze right now. Check your account and device access. Your text is preserved.");
    EXPECT_EQ(CastCopy::text(Key::signInRequired, InterfaceLanguage::korean),
        QString::fromUtf8("로그인이 만료되었습니다. Venkal에 다시 로그인한 후 Zoze를 다시 시도하세요. 텍스트는 유지됩니다."));
}

TEST(CastCopy, EveryFailureTextButStoppedSaysTheTextIsKept)
{
    for (int key = int(Key::planningFailed); key < CastCopy::keyCount; ++key) {
        const QString text = CastCopy::text(Key(key), InterfaceLanguage::english);
        EXPECT_EQ(text.contains(QStringLiteral("preserved")), Key(key) != Key::stopped) << text.toStdString();
    }
}

Failure planService(const char* code, int status)
{
    return Failure { VoiceWorkflowPlanServiceError { QString::fromLatin1(code), status, false, std::nullopt } };
}

Failure transport(BackendTransportError::Kind kind) { return Failure { BackendTransportError { kind, QString() } }; }

Failure backendServer(int status, const char* body)
{
    return Failure { FirebaseAuthenticatedServiceError::serverError(
        FirebaseAuthenticatedServiceKind::voiceWorkflowPlan, status, QStringLiteral("failed"), QString::fromLatin1(body)) };
}

TEST(CastCopy, APlanningFailureMapsToTheKeyOfWhatWentWrong)
{
    const struct {
        const char* name;
        Failure failure;
        Key key;
    } cases[] = {
        { "a cancellation we started", Failure { Failure::Cancelled {} }, Key::stopped },
        { "a transfer cancelled", transport(BackendTransportError::Kind::cancelled), Key::stopped },
        { "refused, host not found, TLS", transport(BackendTransportError::Kind::network), Key::connectionFailed },
        { "timed out", transport(BackendTransportError::Kind::timedOut), Key::connectionFailed },
        { "an answer too large", transport(BackendTransportError::Kind::responseTooLarge), Key::planningFailed },
        { "426", planService("anything", 426), Key::updateRequired },
        { "the unsupported version in capitals", planService("  CLIENT_VERSION_UNSUPPORTED \n", 400), Key::updateRequired },
        { "the upgrade code", planService("voice_workflow_client_upgrade_required", 400), Key::updateRequired },
        { "503 with an unknown code", planService("mystery", 503), Key::serviceUnavailable },
        { "408", planService("mystery", 408), Key::serviceUnavailable },
        { "400 with an unknown code", planService("mystery", 400), Key::planningFailed },
        { "401", planService("", 401), Key::signInRequired },
        { "403", planService("", 403), Key::accessDenied },
        { "429", planService("", 429), Key::rateLimited },
        { "a plan the contract refuses", planService("voice_workflow_plan_contract_invalid", 422), Key::planningFailed },
        { "the planner unavailable", planService("voice_workflow_plan_failed", 400), Key::serviceUnavailable },
        { "the broker's missing sign-in", Failure { RuntimeAdmissionServiceError::missingAuthentication() }, Key::signInRequired },
        { "the broker cancelled", Failure { RuntimeAdmissionServiceError::cancelled() }, Key::stopped },
        { "the broker's server refusal", Failure { RuntimeAdmissionServiceError::server(429, QStringLiteral("x")) },
            Key::rateLimited },
        { "the broker's bad answer", Failure { RuntimeAdmissionServiceError::invalidResponse() }, Key::planningFailed },
        { "no token", Failure { FirebaseAuthenticatedServiceError::missingAuthToken(FirebaseAuthenticatedServiceKind::voiceWorkflowPlan) },
            Key::signInRequired },
        { "a server error with its code in the body", backendServer(400, R"({"error_code":"rate_limited"})"), Key::rateLimited },
        { "a server error without a code", backendServer(502, "oops"), Key::serviceUnavailable },
        { "the session's own refusal", Failure { VoiceCommandPreviewUIError::mutationFailed }, Key::planningFailed },
    };
    for (const auto& one : cases)
        EXPECT_EQ(CastCopy::planningFailureKey(one.failure), one.key) << one.name;
}

} // namespace
} // namespace venkal
