#pragma once

#include "app/actions/writing_check_states.h"
#include "app/localization/interface_language.h"
#include "app/settings/translation_target_language.h"
#include "app/catalog/official_catalog_parameter.h"
#include "catalog/official_structured_result.h"
#include "content-actions/content_action_definition.h"
#include "content-actions/content_action_parameters.h"
#include "smart-actions/panel/smart_processing_action.h"
#include "smart-actions/panel/smart_processing_hud_phase.h"

#include "ui-kit/text/tracked_text.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace venkal {

struct ContentActionSourceRepresentation;

// The complete content of the Smart Actions panel for one showing: its mode, every text, list
// and flag the view shows, the callbacks through which the view reports the user's choices,
// and the sizes measured from it (in logical pixels, with the theme's Figtree medium face,
// the system font of that weight when the face is missing). The flows build a fresh one for
// every change; the view only reads it. GUI thread.
struct SmartTranslateHUDPresentation {
    enum class Mode { draft, result };
    enum class ChromeStyle { standard, contentActions };

    // Copying a structured result or a writing-check suggestion reports whether the copy was
    // made; only a confirmed copy is acknowledged.
    using CopyCallback = std::function<void(const QString& text, std::function<void(bool copied)> done)>;
    // The result card's copy reports its outcome the same way; only a confirmed copy shows
    // "Copied" and closes the panel half a second later.
    using ResultCopyCallback = std::function<void(std::function<void(bool copied)> done)>;

    Mode mode = Mode::draft;
    ChromeStyle chromeStyle = ChromeStyle::standard;
    QString messageText;
    std::optional<QString> messagePreviewText;
    bool isMessagePreviewReadOnly = false;
    QString placeholder;
    std::optional<QString> hint;
    std::optional<QString> resultTitle;
    std::optional<QString> resultSubtitle;
    QUuid resultPresentationID = QUuid::createUuid();
    std::optional<int> resultPanelMaxHeight;
    std::optional<int> draftPanelMaxHeight;
    QString translatedText;
    std::vector<ContentActionPresentationItem> actionOptions;
    std::vector<ContentActionPresentationItem> moreActionOptions;
    SmartProcessingAction selectedAction = SmartProcessingAction::translate;
    QString selectedActionID;
    bool isWarning = false;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    std::optional<QString> copyLabelOverride;
    std::optional<QString> primaryActionLabel;
    std::optional<QString> secondaryActionLabel;
    bool allowsTextEditing = false;
    bool shouldFocusInput = false;
    bool isResolvingInput = false;
    bool isInputExpanded = false;
    bool isRecordingCommand = false;
    bool hasAutomaticSelection = false;
    std::optional<QString> expandedActionID;
    ContentActionParameterValues expandedParameters;
    QHash<QString, std::vector<OfficialCatalogParameter>> officialParametersByActionID;
    std::map<QString, OfficialParameterValue> expandedOfficialParameters;
    QSet<QString> invalidOfficialParameterActionIDs;
    std::function<void(const QString& actionID, const std::map<QString, OfficialParameterValue>&)>
        onOfficialParameterChange;
    std::vector<TranslationTargetLanguage> languageShortlist;
    std::function<void(const ContentActionPresentationItem&)> onToggleActionExpansion;
    std::function<void(const ContentActionParameterValues&)> onParameterChange;
    SmartProcessingHUDPhase commandPhase;
    std::optional<QString> attachmentLabel;
    std::optional<QString> uploadButtonLabel;
    std::function<void(const QString&)> onTextChange;
    std::optional<QUuid> sourceCaptureOwnerID;
    std::function<void(const ContentActionSourceRepresentation&)> onPasteSource;
    std::function<void(const ContentActionSourceRepresentation&, const QUuid&)> onPasteSourceFormats;
    std::function<bool()> canAcceptPastedSource;
    std::function<void(const ContentActionPresentationItem&)> onActionExecute;
    std::function<void()> onUpload;
    std::function<void()> onVoiceInstruction;
    std::function<void()> onExpandInput;
    std::function<void(int step)> onMoveActionSelection;
    std::function<void()> onSubmit;
    ResultCopyCallback onCopy;
    std::optional<OfficialStructuredResult> officialResult;
    CopyCallback onOfficialResultCopy;
    std::optional<WritingCheckResult> writingCheck;
    std::shared_ptr<WritingCheckDelivery> writingCheckDelivery;
    CopyCallback onWritingCheckCopy;
    std::function<void()> onPrimaryAction;
    std::function<void()> onSecondaryAction;
    std::function<void(bool expanded)> onResultExpansionChange;
    std::function<void()> onClose;

    // Draft mode with a spoken instruction in progress: the 72-high status row.
    bool isStatusLayout() const { return mode == Mode::draft && !commandPhase.isReady(); }

    int panelWidth() const;
    int panelHeight(bool isResultExpanded) const;
    bool exposesExpansion(const ContentActionPresentationItem& item) const;
    // The item of the visible strip whose parameter area is open; none when it is only behind
    // the overflow control or not open at all.
    const ContentActionPresentationItem* expandedItem() const;
    int expansionAllowance() const;
    bool stacksParameterGroups() const;
    // Even a parameter area of at most 110 would not fit under the draft's height limit.
    bool isDraftClamped() const;
    int expansionViewportHeight() const;
    bool expansionNeedsScrolling() const;
    QString defaultLanguageTitle() const;
    // The result text as measured and drawn (summaries and explanations normalized).
    QString displayedResultText() const;
    // Laid out, the displayed text takes 5 lines or more than four lines' height.
    bool isLongResult() const;
    int resultVisibleTextHeight(const QString& text, bool isExpanded) const;
    int naturalDraftPanelHeight() const;
    // The hint under the field as drawn: a passing hint keeps to one line; a refusal wraps,
    // since what the person can do is often at its end.
    TrackedTextStyle hintStyle() const;
    // The hint's place in the draft with the spacing above it; none without a hint.
    int hintBlockHeight() const;
    int resultMeasuredTextHeight(const QString& text, bool isExpanded) const;
    // The width result text is laid out in.
    int resultTextWidth() const;
    // The writing check's scrolled list (hint, notice, cards), capped under a height limit but
    // never below 96; the whole panel around it (or around the empty state).
    int writingCheckListHeight() const;
    int writingCheckPanelHeight() const;
    // The panel's width inside its margins.
    int writingCheckContentWidth() const;

    struct ResultTextMetrics {
        int lineCount = 0;
        int height = 0;
    };
    ResultTextMetrics resultTextLayoutMetrics(const QString& text) const;
    // The same rules over metrics already laid out, so one sizing lays the text out once.
    static bool isLong(const ResultTextMetrics& metrics);
    static int resultMeasuredTextHeight(const ResultTextMetrics& metrics, bool isExpanded);
    int resultVisibleTextHeight(const ResultTextMetrics& metrics, bool isExpanded) const;
    static qreal resultLineHeight();
    // ceil(4 × line height + 9): the collapsed card's text height.
    static int fourLineHeight();
    static int measuredTextWidth(const QString& text);
    static int measuredStatusLabelWidth(const QString& text);
};

} // namespace venkal
