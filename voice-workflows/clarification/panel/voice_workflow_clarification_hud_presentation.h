#pragma once

#include "app/localization/interface_language.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// One question of the clarification panel: a single question with up to five offered options
// and an optional free-text field, or a bundle of questions answered together. The callbacks are
// the owner's; every option index they carry indexes selectableOptions(). Value type.
struct VoiceWorkflowClarificationHUDPresentation {
    struct Option {
        QString id;
        QString title;
        QString subtitle;
        // Title and subtitle, each trimmed, the empty ones left out, joined by ", ".
        QString accessibilityLabel() const;
        bool operator==(const Option&) const = default;
    };
    struct BundleItem {
        QString id;
        QString question;
        // All of them are offered: a bundle item's options are never cut.
        QList<Option> options;
        QString inputPlaceholder;
        bool allowsCustomInput = false;
        bool operator==(const BundleItem&) const = default;
    };
    // Exactly one of the two optionals is present in an answer the answer policy gives.
    struct BundleAnswer {
        QString itemID;
        std::optional<QString> selectedOptionID;
        std::optional<QString> customText;
        bool operator==(const BundleAnswer&) const = default;
    };

    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    VoiceWorkflowPresentationSurface surface = VoiceWorkflowPresentationSurface::voiceCommand;
    // The header's title; when blank, the surface's name.
    QString surfaceTitle;
    QString question;
    std::optional<QString> validationMessage;
    // A bundle whose form refused its answers: the refusal line's room is counted as an owner's
    // message is, so that the line never scrolls the form's first card away.
    bool reservesValidationLine = false;
    QList<Option> options;
    // The option to highlight first (the preferred index).
    int selectedIndex = 0;
    QString inputText;
    QString inputPlaceholder;
    bool allowsCustomInput = false;
    // Not empty: the panel asks all of these at once.
    QList<BundleItem> bundleItems;
    // The skip and remove buttons exist only with both their title and their callback.
    std::optional<QString> skipTitle;
    std::optional<QString> removeTitle;
    QString cancelTitle;
    QString continueTitle;
    // The key of the kept form state and of the submit-once rule.
    QString lifecycleID;
    std::function<void(int)> onOptionSelect;
    std::function<void(int)> onSelectionChange;
    std::function<void(const QString&)> onTextChange;
    std::function<void()> onSubmit;
    std::function<void(const QList<BundleAnswer>&)> onBundleSubmit;
    std::function<void()> onSkip;
    std::function<void()> onRemove;
    std::function<void()> onCancel;

    // Trimmed surfaceTitle, else the surface's display name in the interface language.
    QString resolvedSurfaceTitle() const;
    // None for fewer than two options (one option is never offered as a choice), else at most
    // the first five.
    QList<Option> selectableOptions() const;
    int selectableOptionCount() const;
    bool hasBundle() const { return !bundleItems.isEmpty(); }
    // The content's height in px; the panel is 32 taller. At most 580.
    int contentHeight() const;

    static constexpr int maximumSelectableOptions = 5;
    static constexpr int panelWidth = 552;
    static constexpr int panelMargin = 16;
    static constexpr int maximumContentHeight = 580;
    int panelHeight() const { return contentHeight() + 2 * panelMargin; }
};

} // namespace venkal
