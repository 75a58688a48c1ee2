#pragma once

#include "dictation/pipeline/voice_result_delivery.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

class UnicodeTypingWriter;

// The fallback panel's re-insert: once the panel is gone, waits briefly for another
// application to hold the keyboard and types the offered text there. GUI thread.
struct VoiceReinsertTyping {
    // How long the keyboard may take to reach another application.
    static constexpr int externalFocusWaitMilliseconds = 300;

    // The status-line text of a failed typing, in the interface language.
    static QString failureDescription(TextInjectorError error, InterfaceLanguage language);

    // None once the text was typed; else why not. Only a refusal for want of access or of an
    // outside field (accessibilityDenied) may be tried again from the panel.
    static QCoro::Task<std::optional<VoiceReinsertFailure>> type(
        UnicodeTypingWriter& writer, QString text, CancellationToken cancellation = {});
};

} // namespace venkal
