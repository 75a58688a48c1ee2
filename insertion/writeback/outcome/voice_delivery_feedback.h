#pragma once

#include "insertion/writeback/outcome/delivery_partial_write.h"

#include <QString>

#include <optional>

namespace venkal {

enum class InterfaceLanguage;
enum class ManualCopyReason;

// The user-visible texts of a finished delivery.
struct VoiceDeliveryFeedbackPresentation {
    QString title;
    // May be empty: the success HUD then shows the title alone.
    QString detail;
    // The one-line runtime status text.
    QString statusMessage;
    // The title to use when the result is offered in the fallback panel.
    std::optional<QString> fallbackTitle;

    bool operator==(const VoiceDeliveryFeedbackPresentation&) const = default;
};

// Texts of the delivery feedback in the eight interface languages. Fixed texts, no state.
struct VoiceDeliveryFeedback {
    VoiceDeliveryFeedback() = delete;

    // "Input complete", no detail.
    static VoiceDeliveryFeedbackPresentation autoInserted(InterfaceLanguage language);
    // "Insertion not confirmed" with the advice to check the field before copying.
    static VoiceDeliveryFeedbackPresentation unconfirmed(InterfaceLanguage language);
    // "Only part of the text went in", with how much of how much and why it stopped there.
    static VoiceDeliveryFeedbackPresentation partial(const DeliveryPartialWrite& partial, InterfaceLanguage language);
    // "Not written into the terminal", with why: each line break could run a command.
    static VoiceDeliveryFeedbackPresentation terminalLineBreak(InterfaceLanguage language);
    // The detail line of a delivery that ended in manual copy: only the raw-transcript,
    // transcription-conflict and terminal line-break reasons have one; every other gives "".
    static QString failureDetail(ManualCopyReason reason, InterfaceLanguage language);
};

} // namespace venkal
