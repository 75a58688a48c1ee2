#pragma once

#include "account/signin/identity_operation_error.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/catalog/official_catalog.h"
#include "app/hub/hub_services.h"
#include "app/home/home_workflow_activity_projection_scope.h"
#include "app/recording/voice_instruction_content.h"
#include "app/hub/hub_task_handle.h"
#include "audio/analysis/audio_processing_duration.h"
#include "app/shortcuts/hotkey.h"
#include "app/shortcuts/shortcut_validation_scope.h"
#include "content-actions/content_action_configuration.h"
#include "content-actions/content_action_source_processor.h"
#include "smart-actions/flow/smart_actions_draft.h"
#include "smart-actions/flow/smart_actions_key_monitor.h"

#include <QDateTime>
#include <QObject>
#include <QVariantMap>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace venkal {

class DiscoverFlowHost;

class AppState;
class RecordingClock;
class RecordingControlService;
class OfficialActionsFlow;
class SmartReplyIntentPanelController;
class SmartTranslateHUDController;
struct RunningApplication;
class VoiceRouteError;
struct ProcessedCapturedAudioResult;
struct RecordingSession;
struct SmartTranslateHUDPresentation;

struct AnalyticsValue;
// Analytics parameters from a map of texts, integers and flags.
std::map<QString, std::optional<AnalyticsValue>> smartActionsAnalyticsParameters(const QVariantMap& map);

// The Smart Actions panel's flow: the built-in Smart Actions assistant's shortcut opens a
// draft over the selection, the panel's rows, keys and text edit it, a submission routes the
// selected action, a built-in action runs against the backend function "smart_translate", and
// its answer becomes a result card that copies to the clipboard.
//
// It works on the hub's panel and recording sections, as the recording control does; every
// asynchronous step remembers the draft's assistant and source identity (and, for a run, the
// account period and its cancellation scope) and writes nothing when they moved meanwhile.
// The task slots of the hub hold the selection poll, the delayed row click and the delayed
// dismissal: storing into a slot never cancels the task there, so every path that ends one
// cancels it first. GUI thread only.
// The analytics word of a content-action source ("selected_text", "manual_text", ...).
QString smartActionsSourceKindName(ContentActionSourceKind kind);
// The draft's action id of the cast.
inline constexpr const char* smart_actions_cast_action_id = "builtin.cast";

class SmartActionsFlow final : public QObject, public SmartActionsFlowHubService {
    Q_OBJECT
public:
    struct Dependencies {
        // The Smart Actions panel.
        SmartTranslateHUDController* panel = nullptr;
        // The cancellation scopes, the processing HUD, the busy toast and the recordings.
        RecordingControlService* recordingControl = nullptr;
        // Sleeps of the poll and the delayed click; the system clock when none.
        std::shared_ptr<RecordingClock> clock;
        // Puts a result on the clipboard and tells whether it verifiably got there; the
        // verified plain-text copy on the hub's pasteboard when none.
        std::function<QCoro::Task<bool>(QString text)> copyText;
        // Asks the user for one file; the desktop's file dialog, non-modal, when none. None: no
        // file chosen.
        std::function<QCoro::Task<std::optional<QString>>()> pickFile;
        // Reads a picked file; the content-action source processor on a worker when none.
        std::function<QCoro::Task<Result<ContentActionSourceSnapshot, ContentActionSourceProcessingError>>(
            QString path, CancellationToken cancellation)>
            processFile;
        // The account's ID token for the run's request; the hub's token front when none.
        std::function<QCoro::Task<Result<QString, IdentityOperationError>>()> idToken;
        // Whether this process may read other applications' selections; the hub's
        // permissions manager when none.
        std::function<QCoro::Task<bool>()> isAccessibilityTrusted;
        // The reply-intent question an official action may ask before it answers.
        SmartReplyIntentPanelController* replyIntentPanel = nullptr;
        // The program's one Discover host, which adds, edits and removes the panel's official
        // and custom actions; without it those edits change nothing.
        DiscoverFlowHost* discover = nullptr;
        // The voice workflows' "transcribing" stage for a spoken instruction of this assistant's
        // draft (the status message, the status HUD put away for the panel); the voice workflows
        // sit above this library, so the program hands it in. None: the panel's phase alone.
        std::function<void(const QUuid& agentID)> showTranscribingProgress;
    };

    explicit SmartActionsFlow(Dependencies dependencies, QObject* parent = nullptr);
    ~SmartActionsFlow() override;

    void attach(AppState& hub);

    // --- The hub's side ----------------------------------------------------------------------
    void toggleBuiltInSmartTranslate(const QUuid& agentID) override;
    void dismissSmartTranslateDraft(bool preservingHUD) override;
    bool closePanelForEscape() override;

    // --- Opening -----------------------------------------------------------------------------
    QCoro::Task<void> toggle(ExpressionAgent agent, std::optional<QString> prefetchedSelection);
    // True: refused, and the user was told.
    bool blockContentActionsForExecutionStateIfNeeded();

    // --- The draft panel ---------------------------------------------------------------------
    void presentSmartTranslateDraftHUD(
        bool isWarning, const std::optional<QString>& placeholder, const std::optional<QString>& hint);
    QList<ContentActionDefinition> smartActionRow(const SmartTranslateDraftState& draft) const;
    ContentActionPresentationItem presentationItem(const ContentActionDefinition& definition) const;
    bool isExpandable(const ContentActionDefinition& definition) const;
    std::optional<OfficialCatalogEntry> officialHUDEntry(const ContentActionDefinition& definition) const;
    void toggleSmartActionExpansion(const ContentActionPresentationItem& item);
    void toggleSelectedSmartActionExpansion();
    void collapseSmartActionExpansion();
    void updateSmartActionParameters(const ContentActionParameterValues& values);
    // An in-panel edit of the expanded official action, staged (and saved) by the Discover host.
    void updateOfficialHUDParameters(const QString& id, const std::map<QString, OfficialParameterValue>& values);
    void updateSmartTranslateText(const QString& text, const QUuid& agentID);
    void toggleSmartTranslateInputExpansion(const QUuid& agentID);
    void moveSmartTranslateActionSelection(int delta, const QUuid& agentID);
    bool canAcceptPastedSource(const QUuid& agentID, const QUuid& presentedSnapshotID) const;
    void pasteSource(const ContentActionSourceRepresentation& source, const QUuid& agentID, const QUuid& presentedSnapshotID);
    void pasteSourceFormats(const ContentActionSourceRepresentation& source, const QUuid& agentID, const QUuid& ownerID);

    // --- Submission --------------------------------------------------------------------------
    QCoro::Task<void> submitSelectedContentAction(ExpressionAgent agent);
    QCoro::Task<void> submitBuiltInSmartTranslate(ExpressionAgent agent, SmartProcessingAction actionOverride);
    // Every action the panel does not run itself (custom text, create in an app, the cast, an
    // official one), in one order: the cast at once; then the draft of this assistant, an
    // enabled action and an official one that needs no re-adding; the selection read afresh
    // into an empty draft the user did not type; the empty and 20,000-character refusals; an
    // official action's parameters; its use and "content_action_invoked"; then its one route.
    QCoro::Task<void> submitCustomContentAction(ContentActionDefinition definition, ExpressionAgent agent);
    ContentActionParameterValues smartActionParameters(const ContentActionDefinition& definition) const;
    QString processingStatusMessage(const ExpressionAgent& agent) const;

    // --- Click on a row ------------------------------------------------------------------------
    QCoro::Task<void> selectContentActionThenExecute(ContentActionDefinition definition, QUuid agentID);
    void selectSmartProcessingActionThenExecute(SmartProcessingAction action, const QUuid& agentID);
    QCoro::Task<void> submitDelayedSmartProcessingAction(SmartProcessingAction action, QUuid agentID);
    QCoro::Task<void> submitSmartProcessingAction(SmartProcessingAction action, QUuid agentID);

    // --- The built-in run --------------------------------------------------------------------
    struct BuiltInRun {
        ExpressionAgent agent;
        QString sourceText;
        // "internet", "colloquial" or "formal".
        QString style;
        SmartProcessingAction action = SmartProcessingAction::translate;
        std::optional<QString> customPromptOverride;
        bool hasPromptOverride = false;
        std::optional<QString> commandInstruction;
        std::optional<QString> actionTitleOverride;
        std::optional<QString> resultTitleOverride;
        std::optional<QString> contentActionKind;
        std::optional<ContentActionParameterValues> runParameters;
        std::optional<ContentActionDefinition> builtInDefinition;
    };
    QCoro::Task<void> runBuiltInSmartTranslate(BuiltInRun run);
    TranslationTargetLanguage smartProcessingOutputLanguage(
        const ExpressionAgent& agent, SmartProcessingAction action, TranslationTargetLanguage translationTarget) const;
    QString smartProcessingNoteTitle(const QString& text) const;

    // --- The result card ---------------------------------------------------------------------
    void presentSmartTranslateResultHUD(const QUuid& agentID, const QString& translatedText,
        SmartProcessingAction action, const QString& title, const QString& copyCompletedStatusMessage,
        const std::optional<QUuid>& valueDelivery);
    // `done` hears whether the text verifiably reached the clipboard.
    void copySmartTranslateResult(const QString& statusMessage, std::function<void(bool copied)> done = {});

    // --- Keys --------------------------------------------------------------------------------
    void installSmartTranslateSubmitHotkeysIfNeeded(const QUuid& agentID);
    void installSmartActionPanelHotkeysIfNeeded(const QUuid& agentID);
    void uninstallSmartTranslateSubmitHotkeysIfNeeded();
    // What a key of either set does; answers whether the key was taken.
    bool handleSubmitKey(SmartActionsKeyMonitor::Key key, const QUuid& agentID);
    bool handlePanelKey(SmartActionsKeyMonitor::Key key, const QUuid& agentID);

    // --- Selection monitoring ----------------------------------------------------------------
    // Every 0.25 s the selection is read again and a changed one replaces the captured
    // source; started only while this process may read other applications' selections.
    void startSmartTranslateSelectionMonitoring(const QUuid& agentID);

    // --- Spoken instruction ------------------------------------------------------------------
    QCoro::Task<void> startSmartProcessingVoiceCommand(ExpressionAgent agent);
    void cancelSmartProcessingVoiceCommandRecordingIfStarted(const QUuid& agentID);
    void updateSmartProcessingVoiceCommandHUDPhase(const SmartProcessingHUDPhase& phase, const QUuid& agentID);
    void resetSmartProcessingVoiceCommandRecordingState(bool presentDraftHUD);
    // The text answer of a spoken instruction the planner found nothing to write for: the
    // instruction and the content asked of the backend as a command, the answer shown as the
    // result card and counted (history, statistics, savings) once per completion id and only
    // for the account the recording started in. A failure is answered, not shown: the caller's
    // pipeline reports it.
    struct VoiceCommandTextAnswer {
        ExpressionAgent agent;
        QString sourceText; // trimmed
        QString command; // trimmed
        QDateTime startedAt;
        double recordingDuration = 0;
        std::optional<AudioProcessingDuration> audioProcessingDuration;
        QUuid completionID;
        HomeWorkflowActivityProjectionScope accountingScope;
    };
    QCoro::Task<std::optional<VoiceRouteError>> runSmartProcessingVoiceCommandFallback(VoiceCommandTextAnswer answer);
    // A recording made for the open draft's spoken instruction (a voice-workflow capture of the
    // draft's assistant while it records or processes one).
    bool isVoiceInstructionSession(const RecordingSession& session) const;
    // What the open draft's spoken instruction is about, for the recording to carry (kept after
    // a failure, it is sent again on that content); none when the recording is no instruction.
    std::optional<VoiceInstructionContent> voiceInstructionContent(const RecordingSession& session) const;
    // The pipeline has the recording: the draft shows its transcription.
    void presentVoiceInstructionProcessing(const QUuid& agentID);
    // The prepared recording of a spoken instruction: transcribed as an instruction (through
    // `transcribe`, for the session derived here), refused over 1,500 characters, then the cast
    // when the draft's action is the cast, else planned as a content action, else answered as
    // text. A failure is answered for the pipeline to report.
    using VoiceInstructionTranscriber
        = std::function<QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>>(RecordingSession session)>;
    QCoro::Task<std::optional<VoiceRouteError>> processVoiceInstructionRecording(RecordingSession session,
        QDateTime pipelineStartedAt, double recordingDuration, std::optional<AudioProcessingDuration> audioProcessingDuration,
        VoiceInstructionTranscriber transcribe);
    static QString voiceInstructionLengthMessage(InterfaceLanguage language);
    static constexpr int voiceInstructionCharacterLimit = 1500;
    // The ready line and the card's copy line of such an answer.
    static QString voiceCommandReadyMessage(InterfaceLanguage language, const QString& agentName);
    static QString voiceCommandCopiedMessage(InterfaceLanguage language);
    static QString voiceCommandProcessingMessage(InterfaceLanguage language);

    // --- Files -------------------------------------------------------------------------------
    QCoro::Task<void> selectSmartProcessingInputFile(QUuid agentID);
    QCoro::Task<std::optional<QString>> presentSmartProcessingFilePicker();
    QCoro::Task<void> loadSmartProcessingInputFile(QString path, QUuid agentID);
    void cancelSmartProcessingFileImport();
    std::optional<QString> contentActionSourceWarningMessage(const std::optional<ContentActionSourceWarning>& warning) const;
    QString contentActionSourceErrorMessage(const ContentActionSourceProcessingError& error) const;
    void presentSmartProcessingFileWarning(const QString& message, const QUuid& agentID);
    void presentSmartProcessingFileUploadHUD(const std::optional<QString>& fileName, const std::optional<QUuid>& importID);

    // --- Configuration -----------------------------------------------------------------------
    ContentActionConfiguration contentActionConfiguration() const;
    void saveContentActionConfiguration(const ContentActionConfiguration& configuration);
    void moveContentAction(const QString& id, int offset);
    void setContentActionHidden(bool hidden, const QString& id);
    void resetContentActions();
    void rememberContentActionUse(const QString& id);
    // An empty draft the user did not type gets the selection as it is now; false when the
    // submission stops (the flow or the draft's source went away meanwhile). Nothing read
    // leaves the draft as it was.
    QCoro::Task<bool> readSelectionIntoEmptyDraft(SmartTranslateDraftState& draft);
    // A submission first stops any read-aloud, ends a pending reply intent and the selection
    // watch.
    void quietPanelForSubmission();
    // Removing and duplicating finish in a task of their own; nothing waits for them.
    void removeContentAction(const QString& id);
    void duplicateBuiltInContentAction(const QString& id);
    // What a shortcut editor shows under the shortcut; none when it is off or free.
    std::optional<HotkeyValidationFeedback> shortcutValidationFeedback(
        const Hotkey& hotkey, const std::optional<ShortcutValidationScope>& excluding) const;
    // Adding an official assistant again: at once with the shortcut it carries, or (none) the
    // user chooses.
    struct OfficialAgentQuickAddDecision {
        std::optional<Hotkey> addNowWith;
        bool operator==(const OfficialAgentQuickAddDecision&) const = default;
    };
    OfficialAgentQuickAddDecision officialAgentQuickAddDecision(
        const QString& officialEntryID, const std::optional<Hotkey>& draftShortcut) const;
    DiscoverFlowHost* discover() const { return m_discover; }
    // The official (catalog) actions' runs and result panels.
    OfficialActionsFlow& officialActions() const { return *m_official; }

private:
    InterfaceLanguage language() const;
    void setStatusMessage(const QString& message);
    std::optional<ExpressionAgent> orderedAgent(const QUuid& id) const;
    TranslationTargetLanguage defaultTranslationTarget() const;
    TranslationTargetLanguage resolvedTranslationTarget(const ExpressionAgent& agent) const;
    void cancelSelectionTask();
    void cancelActionClickTask();
    void cancelDismissTask();
    void finishRunExit(const QUuid& scopeID, const QUuid& generation);
    bool isRunCurrent(const QUuid& scopeID, const QUuid& generation) const;
    QCoro::Task<void> selectionMonitor(QUuid agentID, HubTaskHandle handle);
    // Unless the cast is the draft's action, the draft goes; the panel stays when planning left
    // a review in it.
    void finishVoiceInstruction();
    bool cancelVoiceInstructionRecordingViaEscape(const SmartTranslateDraftState& draft);
    void presentVoiceInstructionCancelled(const QUuid& agentID);
    void keepVoiceInstructionFailure(const QString& message);
    void recordBuiltInRun(const BuiltInRun& run, const QString& finalText, const QDateTime& startedAt,
        const QUuid& runID, const std::optional<QString>& accountNamespace);

    Dependencies m_dependencies;
    std::shared_ptr<RecordingClock> m_clock;
    DiscoverFlowHost* m_discover = nullptr;
    std::unique_ptr<OfficialActionsFlow> m_official;
    // The hub owns this flow, so it outlives it.
    AppState* m_hub = nullptr;
    std::optional<QDateTime> m_openedAt;
    // A press of the shortcut reads the desktop (the application in front, the permissions)
    // before its draft exists; an Escape meanwhile is to stop it there. Presses are numbered so
    // that the Escape stops every press made before it and none made after: on a slow desktop the
    // next press can start while the stopped one is still reading, and must not revive it.
    quint64 m_openingPresses = 0;
    quint64 m_openingsClosedThrough = 0;
    int m_openingsInFlight = 0;
    // A spoken instruction's recording is being admitted and started.
    bool m_startingVoiceInstruction = false;
    bool m_voiceInstructionStartEscaped = false;
};

} // namespace venkal
