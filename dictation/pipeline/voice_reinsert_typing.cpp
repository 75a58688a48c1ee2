#include "dictation/pipeline/voice_reinsert_typing.h"

#include "app/localization/interface_language.h"
#include "insertion/focus/manual_copy_reason.h"
#include "insertion/writeback/outcome/voice_delivery_feedback.h"
#include "insertion/writer/unicode_typing.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVoicePipeline)

namespace venkal {

QString VoiceReinsertTyping::failureDescription(TextInjectorError error, InterfaceLanguage language)
{
    switch (error) {
    case TextInjectorError::pasteboardWriteFailed:
        return interface_language::localized(
            language, QStringLiteral("无法把文本写入剪贴板。"), QStringLiteral("Failed to write text to the clipboard."));
    case TextInjectorError::keyboardEventUnavailable:
        return interface_language::localized(language, QStringLiteral("无法创建用于输入文本的键盘事件。"),
            QStringLiteral("Failed to create a keyboard event for text insertion."));
    case TextInjectorError::focusLeft:
        return interface_language::localized(language, QStringLiteral("切换窗口时输入已停止。可复制完整文本。"),
            QStringLiteral("Typing stopped when you switched windows. Copy the whole text instead."));
    case TextInjectorError::stopped:
        return interface_language::localized(
            language, QStringLiteral("已停止输入。可复制完整文本。"), QStringLiteral("Typing stopped. Copy the whole text instead."));
    case TextInjectorError::terminalLineBreak:
        return VoiceDeliveryFeedback::failureDetail(ManualCopyReason::terminalLineBreak, language);
    case TextInjectorError::clientUnresponsive:
        return interface_language::localized(language,
            QStringLiteral("此输入框所在的 App 已无响应，输入已停止。完整文本保留在这里，可粘贴或复制。"),
            QStringLiteral("The field’s app stopped responding, so typing stopped. The whole text is kept here to paste or copy."));
    case TextInjectorError::accessibilityDenied:
        break;
    }
    // No field of another application took the keyboard, or the desktop refused: what the
    // user can do here, not a permission to grant.
    return interface_language::localized(language,
        QStringLiteral("Venkal 无法在这里输入。请点一下其他 App 的文本框（不能是密码框），并确认辅助技术已开启。"),
        QStringLiteral("Venkal can’t type here. Click into another app’s text field (not a password field) and "
                       "check that assistive technologies are on."));
}

QCoro::Task<std::optional<VoiceReinsertFailure>> VoiceReinsertTyping::type(
    UnicodeTypingWriter& writer, QString text, CancellationToken cancellation)
{
    auto failure = [](TextInjectorError error) { return std::optional(VoiceReinsertFailure { error }); };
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
