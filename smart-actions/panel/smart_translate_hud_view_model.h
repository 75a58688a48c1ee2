#pragma once

#include "app/shell/tarvo_appearance_mode.h"
#include "smart-actions/panel/smart_translate_hud_presentation.h"

#include <QColor>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace venkal {

struct VenkalColorTokenSet;
struct TarvoPaletteValues;

// The view state of one hosted Smart Actions view, reset whenever a new result arrives.
struct SmartTranslateHUDViewState {
    std::optional<QString> expandedResultText;
    std::optional<QUuid> currentResultPresentationID;
    // The result text the state belongs to: a changed text resets it too.
    std::optional<QString> currentTranslatedText;
    bool isCopyAcknowledged = false;
    std::optional<QString> hoveredActionID;
    bool isActionStripMounted = false;
    bool isLanguagePickerPresented = false;
    std::optional<TranslationTargetLanguage> hoveredLanguage;
};

// Everything the Smart Actions view derives from a presentation, an appearance (folded: dark,
// light or creative) and its view state: colours, texts, which controls exist and whether they
// are enabled. Pure; the widgets paint and lay out from it. GUI thread (colours read the palettes).
class SmartTranslateHUDViewModel {
public:
    using Presentation = SmartTranslateHUDPresentation;
    static constexpr const char* moreActionsHoverID = "__more_actions__";

    SmartTranslateHUDViewModel(const Presentation& presentation, TarvoAppearanceMode appearance);

    const Presentation& presentation() const { return m_presentation; }
    TarvoAppearanceMode appearance() const { return m_appearance; }
    bool isLightAppearance() const { return m_appearance != TarvoAppearanceMode::dark && m_appearance != TarvoAppearanceMode::creative; }
    const TarvoPaletteValues& palette() const;
    const VenkalColorTokenSet& tokens() const;

    // Colours.
    QColor hudPrimaryText() const;
    QColor hudSecondaryText() const;
    QColor hudPlaceholderText() const;
    // The content-action palette's warning for a light result with that chrome, else danger.
    QColor hudWarning() const;
    QColor hudAccent() const;
    // `fill` as the panel shows it: over the HUD's layers, over the canvas of its appearance (the
    // light one in the light appearances, the dark one otherwise), as the panel is painted.
    QColor shownOn(const QColor& fill) const;
    QColor selectedActionForeground() const;
    QColor resultCardFill() const;
    QColor resultCardStroke() const;
    QColor controlButtonStroke() const;
    // Clear in draft mode.
    QColor actionStripBackground() const;
    QColor actionStripOutline() const;
    QColor actionFill(bool isSelected, bool isHovered) const;
    QColor actionStroke(bool isSelected, bool isHovered) const;
    QColor parameterOptionFill(bool isSelected) const;
    QColor prominentFill() const;
    QColor prominentStroke() const;
    bool usesLightContentActionPalette() const;

    // Texts of the view's own, in the interface language.
    QString closeLabel() const;
    QString voiceInstructionLabel() const;
    QString uploadLabel() const;
    QString expandInputLabel() const;
    QString moreActionsLabel() const;
    QString moreLanguagesTitle() const;
    QString moreLanguagesLabel() const;
    QString keptForNextTimeText() const;
    QString expansionTitle(const ContentActionPresentationItem& item) const;
    QString expansionLabel(const ContentActionPresentationItem& item, bool isExpanded) const;
    QString expansionHint(const ContentActionPresentationItem& item) const;
    QString parameterGroupTitle(ContentActionParameterKind kind) const;
    QString defaultResultTitle() const;
    QString copyText() const;
    QString copiedText() const;
    QString expandResultText() const;
    QString collapseResultText() const;
    // The result title unchanged, else the default title.
    QString resultBadgeText() const;
    // The subtitle trimmed; none when nothing remains.
    std::optional<QString> visibleResultSubtitle() const;

    // The input row.
    bool isMessageBlank() const;
    // attachmentLabel when not blank, else the preview text when present, else the message.
    QString inputPreviewLabel() const;
    bool showsEditableField() const;
    bool showsExpandedInput() const;
    bool isExpandInputEnabled() const;
    bool hasVoiceInstructionButton() const { return bool(m_presentation.onVoiceInstruction); }
    bool isVoiceInstructionEnabled() const;
    qreal voiceInstructionOpacity() const;
    bool isUploadEnabled() const;
    qreal uploadOpacity() const { return isUploadEnabled() ? 1.0 : 0.5; }

    // The action strip.
    bool showsActionStrip() const;
    bool isActionBlocked() const;
    bool isMoreTriggerSelected() const;
    // The identifier the strip centres: the selected action once mounted.
    std::optional<QString> stripScrollTarget(const SmartTranslateHUDViewState& state) const;

    // The parameter area.
    const ContentActionPresentationItem* expansionItem() const;
    bool isExpansionEnabled() const { return !isActionBlocked(); }
    // The language in effect: the target language, else the output language.
    std::optional<TranslationTargetLanguage> languageInEffect() const;
    std::vector<TranslationTargetLanguage> inlineLanguages() const;
    std::vector<TranslationTargetLanguage> overflowLanguages() const;
    static int languagePickerHeight(int languageCount) { return std::min(300, 34 * languageCount + 12); }
    // The parameter values after a chip or a picker row chose `language` in a group.
    ContentActionParameterValues choosingLanguage(
        TranslationTargetLanguage language, ContentActionParameterKind group) const;
    ContentActionParameterValues choosingPickerLanguage(TranslationTargetLanguage language) const;

    // The result card.
    bool resultFitsCollapsed() const;
    bool isResultExpanded(const SmartTranslateHUDViewState& state) const;
    bool showsResultExpansionButton() const { return !resultFitsCollapsed(); }
    bool showsSecondaryAction() const;
    bool showsPrimaryAction() const;
    bool showsCopyButton() const;
    QString copyAccessibleLabel(const SmartTranslateHUDViewState& state) const;

    // The status row.
    std::optional<QString> statusSymbol() const;

private:
    const Presentation& m_presentation;
    TarvoAppearanceMode m_appearance;
};

// A new result (identity or text) clears the expansion and the copy acknowledgement.
bool resetResultStateIfNeeded(SmartTranslateHUDViewState& state, const SmartTranslateHUDPresentation& presentation);

} // namespace venkal
