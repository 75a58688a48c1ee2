#pragma once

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
    // The detail line of a delivery that ended in manual copy: only the raw-transcript and
    // transcription-conflict reasons have one; every other reason gives "".
    static QString failureDetail(ManualCopyReason reason, InterfaceLanguage language);
};

} // namespace venkal
