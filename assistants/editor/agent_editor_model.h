#pragma once

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/text/custom_voice_translation.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/design/feedback/venkal_toast_model.h"
#include "app/localization/interface_language.h"
#include "app/shortcuts/hotkey.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

class AppState;

// The assistant editor without a window: the draft of one assistant, how the sheet routes it,
// every text, menu and rule its panels show, and the footer's actions. Every control edits
// only the draft; the workspace changes only through save, duplicate and remove, which the hub
// does. A built-in draft follows the interface language; a custom one is left as typed.
// GUI thread.
class AgentEditorModel : public QObject {
    Q_OBJECT

public:
    enum class Route { builtIn, officialMarket, pinnedBuilder };
    // The settings panels of a built-in assistant, in the order they stand.
    enum class BuiltInPanel { messagePolish, crossLanguage, learningExtension, languageAndStyle, contentActions };
    enum class OutputLayout { translate, defaultOutputOnly, targetAndDefaultOutput };
    enum class LimitLevel { below, reached, over };
    enum class FooterItem { restore, duplicate, remove, progress, save };

    struct WorkflowStep {
        QString title;
        QString detail;
        bool operator==(const WorkflowStep&) const = default;
    };
    struct PresentationDefaults {
        ExpressionOutputLength outputLength = ExpressionOutputLength::balanced;
        ExpressionAgentAccent accent = ExpressionAgentAccent::violet;
        QString symbol;
        bool operator==(const PresentationDefaults&) const = default;
    };
    // One app tile: at most one per connector kind.
    struct WorkflowConnectorChoice {
        VoiceWorkflowConnectorKind kind = VoiceWorkflowConnectorKind::flomoMCP;
        QString title;
        std::optional<QString> resourceName;
        QString id() const;
        bool operator==(const WorkflowConnectorChoice&) const = default;
    };
    struct MenuItem {
        QString title;
        bool isSelected = false;
        std::function<void()> choose;
    };
    // A captioned drop-down: its caption, the text of its choice and its rows.
    struct SelectionField {
        QString title;
        QString selectedText;
        QList<MenuItem> items;
    };

    static constexpr int instructionLimit = 1000;
    static constexpr int nameCounterLimit = 20;
    static constexpr int instructionsMinimumHeight = 170;
    static constexpr int summaryLimit = 34;

    // `dismiss` closes the sheet; it is never called after the model is gone.
    AgentEditorModel(AppState& state, ExpressionAgent draft, std::function<void()> dismiss, QObject* parent = nullptr);

    AppState& state() const { return m_state; }
    const ExpressionAgent& draft() const { return m_draft; }
    void setDraft(const ExpressionAgent& draft);

    InterfaceLanguage language() const;
    QString text(const QString& chinese, const QString& english) const;
    bool isLightMode() const;
    bool isCreativeMode() const;

    // ---- The sheet
    Route route() const;
    bool usesPinnedCustomBuilderLayout() const { return route() == Route::pinnedBuilder; }
    qreal idealWidth() const;
    qreal minimumHeight() const;
    QList<ExpressionAgentMode> availableCustomModes() const;
    QList<ExpressionAgentMode> inputFlowCustomModes() const;
    QList<ExpressionAgentMode> workflowCustomModes() const;
    QString closeLabel() const;
    // The screen view and the opened modal; the closed modal, once, however the sheet went.
    void appeared();
    void disappeared();

    // ---- Built-in header, workflow and panels
    std::optional<BuiltInExpressionAgentKind> currentBuiltInKind() const;
    BuiltInExpressionAgentKind displayKind() const;
    static QString builtInSymbol(BuiltInExpressionAgentKind kind);
    QString builtInDisplayName(BuiltInExpressionAgentKind kind) const;
    QString defaultBadge() const;
    QString builtInCapabilitySummary() const;
    QString workflowTitle() const;
    QList<WorkflowStep> builtInWorkflowSteps(BuiltInExpressionAgentKind kind) const;
    // The Extensions panel is among them only while the learning extension is available.
    QList<BuiltInPanel> builtInFocusedPanels() const;
    QString shortcutPanelTitle() const;
    // Empty for the voice-command assistant.
    QString shortcutPanelDetail() const;

    QString messagePolishTitle() const;
    bool isDictationEnhanced() const;
    void setDictationEnhanced(bool on);
    QString dictationEnhancementTitle() const;
    QString dictationModeTitle() const;
    QString dictationModeSummary() const;
    QString dictationSwitchAccessibleName() const;
    QString crossLanguageTitle() const;
    QString languageAndStyleTitle() const;
    QString languageAndStyleExplanation() const;
    QString extensionsTitle() const;
    bool supportsBuiltInLanguageAndStyleSettings() const;
    bool usesBuiltInDefaultOutputLanguageSettings() const;
    QString builtInLanguageSettingTitle() const;
    SmartTranslateStyle builtInTranslateStyle() const;
    void setBuiltInTranslateStyle(SmartTranslateStyle style);
    SelectionField builtInTargetLanguageField() const;
    SelectionField builtInTranslationStyleField() const;
    bool learningExtensionAvailable() const;
    TranslationTargetLanguage learningExtensionTargetLanguage() const;

    // ---- Custom builder
    QString customEditorHeaderTitle() const;
    std::optional<QString> customEditorHeaderSubtitle() const;
    void selectCustomMode(ExpressionAgentMode mode);
    QString modeTitle(ExpressionAgentMode mode) const;
    // The accent the hero colours come from (the light appearance uses the brand colour).
    ExpressionAgentAccent customHeroAccent() const;
    QString nameCardTitle() const;
    QString namePlaceholder() const;
    void setName(const QString& name);
    QString nameCounter() const;
    bool showsWorkflowAppsPanel() const;
    bool showsDebugPanel() const;

    // ---- Presentation rules
    static PresentationDefaults customPresentationDefaults(ExpressionAgentMode mode);
    static QString modeCardIcon(ExpressionAgentMode mode);
    QString customExampleTemplate(ExpressionAgentMode mode) const;
    QString customSummary(const ExpressionAgent& agent) const;
    // Lines trimmed, blank ones dropped, joined by spaces; past `limit` characters, the first
    // `limit` - 1 and "…".
    static QString condensedSingleLine(const QString& text, int limit);
    QString sourceLabel() const;

    // ---- Output languages
    QString outputCardTitle() const;
    OutputLayout customOutputLayout() const;
    TranslationTargetLanguage customTranslationTarget() const;
    QList<CustomVoiceTranslation::Tone> customTranslationTones() const;
    CustomVoiceTranslation::Tone currentTone() const;
    void chooseTone(CustomVoiceTranslation::Tone tone);
    QString visibleTranslationLanguageLabel() const;
    QString followGlobalLanguageLabel() const;
    SelectionField customTranslateTargetField() const;
    SelectionField customToneField() const;
    SelectionField customTranslationTargetLanguageField() const;
    SelectionField defaultOutputLanguageField() const;

    // ---- Instructions
    bool usesAdvancedInstructionsBox() const;
    bool isTranslationInstructionsExpanded() const { return m_isTranslationInstructionsExpanded; }
    void setTranslationInstructionsExpanded(bool expanded);
    QString advancedInstructionsTitle() const;
    // "Configured" while the instructions or the guardrails hold text; else empty.
    QString advancedInstructionsBadge() const;
    QString advancedInstructionsHint() const;
    QString customInstructionsTitle() const;
    QString customInstructionsPlaceholder() const;
    QString exampleTitle() const;
    void setInstructions(const QString& instructions);
    void applyExample();
    int instructionsCharacterCount() const;
    QString instructionsCounter() const;
    LimitLevel instructionsLimitLevel() const;
    std::optional<QString> customInstructionsLimitMessage() const;
    static QString mergedCustomInstructions(const ExpressionAgent& agent);

    // ---- Workflow apps
    QString appsCardTitle() const;
    QString allowAppsTitle() const;
    QString noAppsMessage() const;
    QList<WorkflowConnectorChoice> workflowConnectorChoices() const;
    QSet<VoiceWorkflowConnectorKind> selectedWorkflowConnectorKinds() const;
    void setWorkflowAppsEnabled(bool enabled);
    void toggleWorkflowConnectorKind(VoiceWorkflowConnectorKind kind);

    // ---- Shortcut
    bool hasShortcut() const { return m_draft.shortcut.keyCode != Hotkey::offKeyCode; }
    QString shortcutChipText() const;
    QString recorderTitle() const;
    QString clearShortcutLabel() const;
    QString dedicatedShortcutTitle() const;
    QString dedicatedShortcutDetail() const;
    QString globalHotkeyLabel() const;
    void setShortcut(const Hotkey& hotkey);
    void clearShortcut();
    // What the recorder shows for a candidate and for the current shortcut; the one shortcut
    // check of the hub, this assistant left out.
    std::optional<HotkeyValidationFeedback> validationFeedback(const Hotkey& hotkey) const;
    std::optional<HotkeyValidationFeedback> registrationFeedback(const Hotkey& hotkey) const;

    // ---- Debug log
    QString debugTitle() const;
    QString debugMessage() const;
    void copyDebugMessage();
    void clearDebugMessage();

    // ---- Footer
    bool isSaving() const { return m_isSaving; }
    bool isDeleting() const { return m_isDeleting; }
    bool isDuplicating() const { return m_isDuplicating; }
    bool isBusy() const { return m_isSaving || m_isDeleting || m_isDuplicating; }
    // The draft differs from the assistant as the sheet opened it: a close asks first.
    bool hasUnsavedChanges() const { return m_draft != m_openedDraft; }
    QString unsavedChangesTitle() const;
    QString discardChangesTitle() const;
    QList<FooterItem> footerItems() const;
    QString footerTitle(FooterItem item) const;
    ExpressionAgent preparedDraftForSave() const;
    void saveCurrentDraft();
    void duplicateCurrentDraft();
    void restoreDefaults();
    bool isDeleteConfirmationPresented() const { return m_isDeleteConfirmationPresented; }
    void setDeleteConfirmationPresented(bool presented);
    QString deleteConfirmationTitle() const;
    QString deleteConfirmationMessage() const;
    QString cancelTitle() const;
    QString confirmDeleteTitle() const;
    void confirmDeletion();

    // The assistant whose backend write the last save queued, while that write had not ended
    // when the save answered: the window under the closed sheet tells how it ends.
    std::optional<QUuid> awaitedUpload() const { return m_awaitedUpload; }

signals:
    void changed();
    // The draft's kind, mode, apps or debug panel, or the interface language, changed what the
    // sheet is made of.
    void structureChanged();
    void dismissed();
    // What the hub answered a save or a duplicate, to be shown where the person pressed it (on
    // the window under the sheet when the sheet closes with it).
    void answered(const VenkalToastModel& answer, bool sheetCloses);
    // A save or a duplicate was refused: the keyboard goes to what must be mended, the sheet's
    // control of this object name ("name", "instructions", or the pressed "duplicate").
    void mendRequested(const QString& control);

private:
    struct Structure {
        Route route;
        ExpressionAgentMode mode;
        bool apps;
        bool debug;
        std::optional<TranslationTargetLanguage> extensionTarget;
        std::optional<BuiltInExpressionAgentKind> kind;
        bool operator==(const Structure&) const = default;
    };
    Structure structure() const;
    void update(const std::function<void(ExpressionAgent&)>& change);
    void publish();
    // Emits `answered` with what the hub wrote to the status line, if anything.
    void answer(quint64 mark, bool succeeded);
    void relocalize();
    void dismiss();
    // What a refused save asks the person to mend in this draft.
    QString controlToMend() const;

    AppState& m_state;
    ExpressionAgent m_draft;
    // The assistant as the sheet opened it (in the interface language, for a built-in).
    ExpressionAgent m_openedDraft;
    std::function<void()> m_dismiss;
    InterfaceLanguage m_shownLanguage;
    Structure m_structure;
    bool m_isTranslationInstructionsExpanded = false;
    bool m_isSaving = false;
    bool m_isDeleting = false;
    bool m_isDuplicating = false;
    bool m_isDeleteConfirmationPresented = false;
    bool m_appeared = false;
    bool m_closed = false;
    std::optional<QUuid> m_awaitedUpload;
};

} // namespace venkal
