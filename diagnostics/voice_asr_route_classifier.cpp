#include "diagnostics/voice_asr_route_classifier.h"

#include <QRegularExpression>

namespace venkal {
namespace {

bool routeCodeContainsAny(const QString& code, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (code.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

QString VoiceASRRouteClassifier::normalizedCode(const std::optional<QString>& text)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString code = text.value_or(QString()).trimmed().toLower();
    code.replace(others, QStringLiteral("_"));
    while (code.startsWith(QLatin1Char('_')))
        code.remove(0, 1);
    while (code.endsWith(QLatin1Char('_')))
        code.chop(1);
    return code;
}

VoiceASRRouteDecision::Reason VoiceASRRouteClassifier::routeReason(const std::optional<QString>& fallbackReason,
    const std::optional<QString>& serverErrorCode, bool isCanceled,
    std::optional<VoiceProcessingCancellationSource> cancellationSource)
{
    using Reason = VoiceASRRouteDecision::Reason;
    const QString code = normalizedCode(fallbackReason);
    if (isCanceled || code == QLatin1String("canceled_after_long_wait")) {
        switch (cancellationSource.value_or(VoiceProcessingCancellationSource::internalCancellation)) {
        case VoiceProcessingCancellationSource::user:
            return Reason::userCanceled;
        case VoiceProcessingCancellationSource::identityChanged:
            return Reason::identityChanged;
        case VoiceProcessingCancellationSource::lifecycleInvalidated:
            return Reason::lifecycleInvalidated;
        case VoiceProcessingCancellationSource::taskReplaced:
            return Reason::taskReplaced;
        case VoiceProcessingCancellationSource::internalCancellation:
            break;
        }
        return Reason::internalCancellation;
    }
    if (code == QLatin1String("client_timeout"))
        return Reason::clientTimeout;
    if (code.startsWith(QLatin1String("auth_token_")) || code.startsWith(QLatin1String("preflight_"))
        || routeCodeContainsAny(code, { "not_connected", "network", "cannot_find_host", "cannot_connect", "dns",
                                          "secure_connection" }))
        return Reason::networkUnavailable;
    if (routeCodeContainsAny(code, { "invalid", "empty" }))
        return Reason::invalidResponse;
    if (code.startsWith(QLatin1String("server_"))
        || routeCodeContainsAny(code, { "unavailable", "provider", "upstream", "llm", "timeout" }))
        return Reason::serverError;
    const QString server = normalizedCode(serverErrorCode);
    if (server == QLatin1String("no_speech") || server == QLatin1String("no_speech_detected"))
        return Reason::noSpeech;
    if (!server.isEmpty())
        return Reason::serverError;
    return Reason::unknown;
}

VoiceASRRouteDecision::CloudOutcome VoiceASRRouteClassifier::cloudOutcome(
    const std::optional<QString>& fallbackReason, bool serviceRequestStarted, bool isCanceled)
{
    using Outcome = VoiceASRRouteDecision::CloudOutcome;
    const QString code = normalizedCode(fallbackReason);
    if (isCanceled || code == QLatin1String("canceled_after_long_wait"))
        return Outcome::canceled;
    if (code == QLatin1String("client_timeout"))
        return Outcome::clientTimeout;
    return serviceRequestStarted ? Outcome::failed : Outcome::notStarted;
}

} // namespace venkal
