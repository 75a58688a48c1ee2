#include "dictation/pipeline/voice_reinsert_typing.h"

#include "insertion/writer/unicode_typing.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVoicePipeline)

namespace venkal {

QString VoiceReinsertTyping::failureDescription(TextInjectorError error)
{
    switch (error) {
    case TextInjectorError::accessibilityDenied:
        return QStringLiteral("Accessibility permission is required for text injection.");
    case TextInjectorError::pasteboardWriteFailed:
        return QStringLiteral("Failed to write text to the pasteboard.");
    case TextInjectorError::keyboardEventUnavailable:
        return QStringLiteral("Failed to create a keyboard event for text insertion.");
    }
    return QStringLiteral("Accessibility permission is required for text injection.");
}

QCoro::Task<std::optional<VoiceReinsertFailure>> VoiceReinsertTyping::type(
    UnicodeTypingWriter& writer, QString text, CancellationToken cancellation)
{
    auto failure = [](TextInjectorError error) {
        return std::optional(VoiceReinsertFailure { error == TextInjectorError::accessibilityDenied, failureDescription(error) });
    };
    QCoro::Task<bool> waiting = writer.awaitExternalKeyboardFocus(externalFocusWaitMilliseconds, cancellation);
    const bool external = co_await std::move(waiting);
    if (!external || cancellation.isCancelled()) {
        qCInfo(lcVoicePipeline) << "re-insert: no other application took the keyboard";
        co_return failure(TextInjectorError::accessibilityDenied);
    }
    QCoro::Task<Result<Done, TextInjectorError>> typing = writer.simulateTyping(std::move(text));
    const Result<Done, TextInjectorError> typed = co_await std::move(typing);
    if (!typed) {
        qCInfo(lcVoicePipeline).noquote() << "re-insert refused:" << rawText(typed.error());
        co_return failure(typed.error());
    }
    co_return std::nullopt;
}

} // namespace venkal
