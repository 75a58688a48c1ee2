#pragma once

#include "onboarding/demos/keys/venkal_onboarding_key_caps_model.h"
#include "onboarding/demos/sample-note/venkal_onboarding_sample_note_model.h"
#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_preview_model.h"

#include <QString>

#include <optional>

namespace venkal {

// The content of the onboarding step that teaches smart actions on selected text, centred:
// a heading, the self-selecting sample note, the preview card until the user takes over, the
// instruction with the keys to press, and a footnote. It owns no state: texts, the take-over
// flag and the selection reports are the flow's.
struct VenkalOnboardingSmartActionsScreen {
    // Inputs, in declared order.
    std::optional<QString> eyebrow;
    QString title;
    std::optional<QString> subtitle;
    QString sampleText;
    VenkalOnboardingSampleNoteBinding binding;
    QString headline;
    std::optional<QString> detail;
    std::optional<VenkalOnboardingKeyCaps::Group> shortcut;
    std::optional<QString> note;
    std::optional<double> frozenSelection;
    std::optional<VenkalOnboardingSmartActionsPreview> preview;

    static constexpr qreal spacing = 24;
    static constexpr qreal headingSpacing = 4;
    static constexpr qreal subtitleExtra = 4;
    static constexpr qreal instructionSpacing = 12;
    static constexpr double headlineSeconds = 0.3;

    bool hasUserInteracted() const { return binding.hasUserInteracted && binding.hasUserInteracted(); }
    // The preview plays only until the user takes over.
    bool showsPreview() const { return preview && !hasUserInteracted(); }
    bool showsKeyCaps() const { return shortcut && !shortcut->caps.isEmpty(); }
};

} // namespace venkal
