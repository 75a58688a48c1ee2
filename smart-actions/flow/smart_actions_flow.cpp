// The flow's frame and the opening: the shortcut's toggle, the draft's dismissal and the
// refusals while earlier work is pending.

#include "smart-actions/flow/smart_actions_flow.h"

#include "discover/discover_flow_host.h"

#include "smart-actions/official/official_actions_flow.h"

#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/permissions/permissions_manager.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/recording/recording_session.h"
#include "dictation/pipeline/hub_voice_pipeline.h"
#include "dictation/polish/response/processed_captured_audio_result.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/routes/voice_route_error.h"
#include "dictation/recording/recording_control_service.h"
#include "insertion/hud/content_action_wait_registry.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "insertion/selection/selected_text_reader.h"
#include "platform/session/desktop_session.h"
#include "platform/system/process/info_dictionary.h"
#include "smart-actions/flow/recording_toggle_refusal.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <qcoro/qcorotask.h>

namespace venkal {

Q_LOGGING_CATEGORY(smartActionsFlowLog, "venkal.smart-actions")

namespace draft_ops = smart_actions_draft;

AnalyticsParameters smartActionsAnalyticsParameters(const QVariantMap& map)
{
    AnalyticsParameters parameters;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant& value = it.value();
        if (value.typeId() == QMetaType::Bool)
            parameters[it.key()] = AnalyticsValue(value.toBool());
        else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            parameters[it.key()] = AnalyticsValue(value.toLongLong());
        else
            parameters[it.key()] = AnalyticsValue(value.toString());
    }
    return parameters;
}

SmartActionsFlow::SmartActionsFlow(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_clock(m_dependencies.clock ? m_dependencies.clock : RecordingClock::system())
    , m_discover(m_dependencies.discover)
{
    OfficialActionsFlow::Dependencies official;
    official.panel = m_dependencies.panel;
    official.intentPanel = m_dependencies.replyIntentPanel;
    official.recordingControl = m_dependencies.recordingControl;
    official.clock = m_clock;
    official.idToken = m_dependencies.idToken;
    if (m_dependencies.copyText) {
        // The scripted copy has no clipboard of its own to look at: the authorization is asked
        // just before it writes.
        official.copyText = [copy = m_dependencies.copyText](QString text, std::function<bool()> authorize)
            -> QCoro::Task<bool> {
            if (authorize && !authorize())
                co_return false;
            auto copying = copy(std::move(text));
            co_return co_await std::move(copying);
        };
    }
    QPointer<SmartActionsFlow> self(this);
    official.presentTextResult = [self](const QUuid& agentID, const QString& text, const QString& title,
                                     const QString& copiedMessage, const QUuid& delivery) {
        if (self)
            self->presentSmartTranslateResultHUD(agentID, text, SmartProcessingAction::voiceCommand, title, copiedMessage, delivery);
    };
    official.uninstallSubmitKeys = [self] {
        if (self)
            self->uninstallSmartTranslateSubmitHotkeysIfNeeded();
    };
    m_official = std::make_unique<OfficialActionsFlow>(std::move(official));
}

SmartActionsFlow::~SmartActionsFlow() = default;

void SmartActionsFlow::attach(AppState& hub)
{
    m_hub = &hub;
    m_official->attach(hub);
    // The pipeline hands this flow the recordings of the panel's spoken instruction.
    QPointer<SmartActionsFlow> self(this);
    HubVoiceInstructionRoute route;
    route.accepts = [self](const RecordingSession& session) { return self && self->isVoiceInstructionSession(session); };
    route.content = [self](const RecordingSession& session) {
        return self ? self->voiceInstructionContent(session) : std::nullopt;
    };
    route.presentProcessing = [self](const QUuid& agentID) {
        if (self)
            self->presentVoiceInstructionProcessing(agentID);
    };
    route.resetRecordingState = [self] {
        if (self)
            self->resetSmartProcessingVoiceCommandRecordingState(true);
    };
    route.recordingCancelled = [self](const QUuid& agentID) {
        if (self)
            self->presentVoiceInstructionCancelled(agentID);
    };
    route.failed = [self](const QString& message) {
        if (self)
            self->keepVoiceInstructionFailure(message);
    };
    route.process = [self](RecordingSession session, QDateTime pipelineStartedAt, double recordingDuration,
                        std::optional<AudioProcessingDuration> audioProcessingDuration,
                        HubVoiceInstructionRoute::Transcriber transcribe) -> QCoro::Task<std::optional<VoiceRouteError>> {
        if (!self)
            co_return VoiceRouteError::cancelled();
        QCoro::Task<std::optional<VoiceRouteError>> running = self->processVoiceInstructionRecording(
            std::move(session), pipelineStartedAt, recordingDuration, audioProcessingDuration, std::move(transcribe));
        co_return co_await std::move(running);
    };
    setHubVoiceInstructionRoute(hub, std::move(route));
}

InterfaceLanguage SmartActionsFlow::language() const
{
    return m_hub ? m_hub->settingsModel().value().interfaceLanguage : InterfaceLanguage::english;
}

void SmartActionsFlow::setStatusMessage(const QString& message)
{
    m_hub->runtimeStatus().setStatusMessage(message);
}

std::optional<ExpressionAgent> SmartActionsFlow::orderedAgent(const QUuid& id) const
{
    return m_hub ? m_hub->expressionAgent(id) : std::nullopt;
}

TranslationTargetLanguage SmartActionsFlow::defaultTranslationTarget() const
{
    const ExpressionInputPreferences preferences = m_hub->userData().workspace().inputPreferences;
    return preferences.preferredAgentOutputLanguage().value_or(preferences.translationTargetLanguage);
}

void SmartActionsFlow::cancelSelectionTask()
{
    HubPanelState& panels = m_hub->panels();
    if (const std::optional<HubTaskHandle> task = panels.smartTranslateSelectionTask())
        task->cancel();
    panels.setSmartTranslateSelectionTask(std::nullopt);
}

void SmartActionsFlow::cancelActionClickTask()
{
    HubPanelState& panels = m_hub->panels();
    if (const std::optional<HubTaskHandle> task = panels.smartTranslateActionClickTask())
        task->cancel();
    panels.setSmartTranslateActionClickTask(std::nullopt);
}

void SmartActionsFlow::cancelDismissTask()
{
    HubPanelState& panels = m_hub->panels();
    if (const std::optional<HubTaskHandle> task = panels.smartTranslateDismissTask())
        task->cancel();
    panels.setSmartTranslateDismissTask(std::nullopt);
}

void SmartActionsFlow::toggleBuiltInSmartTranslate(const QUuid& agentID)
{
    if (!m_hub)
        return;
    const std::optional<ExpressionAgent> agent = m_hub->expressionAgent(agentID);
    if (!agent)
        return;
    QCoro::connect(toggle(*agent, std::nullopt), this, [] { });
}

bool SmartActionsFlow::blockContentActionsForExecutionStateIfNeeded()
{
    HubPanelState& panels = m_hub->panels();
    // A write whose outcome is unknown is asked about again, and nothing new starts meanwhile.
    if (ContentActionHubService* contentActions = m_hub->services().contentActions.get()) {
        if (contentActions->presentPendingUnknownOutcomeIfNeeded())
            return true;
    }
    if (panels.pendingContentActionUnknownOutcomeRecovery() || panels.pendingRestartedContentActionUnknownOutcome()
        || panels.pendingContentActionReview()) {
        setStatusMessage(smart_actions_texts::pendingReviewRefusal(language()));
        m_hub->statusHUD().showToast(m_hub->runtimeStatus().statusMessage(), 1.8);
        return true;
    }
    const HubRecordingState& recording = m_hub->recording();
    if (recording.voiceProcessingTask() || recording.isBusy() || recording.voiceProcessingBusyOwnerID()) {
        setStatusMessage(smart_actions_texts::busyRefusal(language()));
        m_hub->statusHUD().showToast(interface_language::localized(language(), QStringLiteral("请等待当前任务完成"),
                                         QStringLiteral("Wait for the current task to finish")),
            1.15);
        return true;
    }
    return false;
}

QCoro::Task<void> SmartActionsFlow::toggle(ExpressionAgent agent, std::optional<QString> prefetchedSelection)
{
    QPointer<SmartActionsFlow> self(this);
    if (!m_hub)
        co_return;
    HubPanelState& panels = m_hub->panels();
    const InterfaceLanguage lang = language();
    // 1. A press right after a copy is the copy's own shortcut echo: nothing happens.
    if (const std::optional<QDateTime> cooldown = panels.smartTranslateTriggerCooldownUntil();
        cooldown && *cooldown > m_clock->now())
        co_return;
    if (refusedWhileRecording(*m_hub, lang, agent.name))
        co_return;
    if (blockContentActionsForExecutionStateIfNeeded())
        co_return;
    const quint64 press = ++m_openingPresses;
    ++m_openingsInFlight;
    const auto closedWhileOpening = [this, press] {
        if (press > m_openingsClosedThrough)
            return false;
        --m_openingsInFlight;
        return true;
    };

    // 5. The onboarding's own text stands in for a selection.
    std::optional<ContentActionSourceRepresentation> candidate;
    const bool selfSelection = SelectedTextReader::allowsSelfSelection;
    if (selfSelection) {
        if (const std::optional<QString> supplied = SelectedTextReader::suppliedSelectionSnapshot();
            supplied && !supplied->trimmed().isEmpty())
            candidate = ContentActionSourceRepresentation::fromText(*supplied);
    }
    std::optional<RunningApplication> sourceApp;
    if (DesktopSession* session = m_hub->desktopSession()) {
        QCoro::Task<std::optional<RunningApplication>> front = session->frontmostApplication();
        sourceApp = co_await std::move(front);
        if (!self || !m_hub)
            co_return;
        if (closedWhileOpening())
            co_return;
    }
    // 7. Current permission states.
    {
        QCoro::Task<void> refresh
            = m_hub->refreshPermissions(false, QStringLiteral("status_refresh"), false);
        co_await std::move(refresh);
        if (!self || !m_hub)
            co_return;
        if (closedWhileOpening())
            co_return;
    }
    bool trusted = false;
    if (m_dependencies.isAccessibilityTrusted) {
        QCoro::Task<bool> asking = m_dependencies.isAccessibilityTrusted();
        trusted = co_await std::move(asking);
    } else if (PermissionsManager* permissions = m_hub->permissionsManager()) {
        QCoro::Task<bool> asking = permissions->isAccessibilityTrusted();
        trusted = co_await std::move(asking);
    }
    if (!self || !m_hub || closedWhileOpening())
        co_return;
    --m_openingsInFlight;
    const bool canRead = prefetchedSelection.has_value() || trusted || SelectedTextReader::hasSuppliedSelfSelection();

    // 9. Clear the stage. Whether the draft's panel was still on screen is read first: another
    // HUD (a failed start's, a recording's) may have taken its place.
    const bool draftOnScreen = m_dependencies.panel && m_dependencies.panel->displayedPresentation()
        && m_dependencies.panel->displayedPresentation()->mode == SmartTranslateHUDPresentation::Mode::draft;
    cancelDismissTask();
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    panels.setSmartTranslateResult(std::nullopt);
    uninstallSmartTranslateSubmitHotkeysIfNeeded();
    if (m_dependencies.panel)
        m_dependencies.panel->hide();
    m_hub->recording().setVoiceInsertFallbackState(std::nullopt);
    m_hub->voiceInsertFallbackHUD().hide();

    // 10. The same assistant's second press runs what its panel has selected, while the panel
    // shows it. A draft whose panel another HUD took away is no longer in front of the person:
    // this press runs nothing on it. What they typed there is theirs, whatever took the panel
    // (a failed instruction's HUD, a failed start's): the press brings it back as they left it.
    // A draft of a selection is closed, and this press opens a new one on what is selected now.
    // (The panel's own file dialog hides it too: that draft is still the person's.)
    if (panels.smartTranslateDraft() && !draftOnScreen && !panels.isSmartProcessingFilePickerPresented()) {
        const SmartTranslateDraftState& hidden = *panels.smartTranslateDraft();
        if (hidden.agentID == agent.id && hidden.textSource == AgentDraftTextSource::manual
            && !hidden.sourceText.trimmed().isEmpty() && !hidden.isInVoiceInstructionFlow()) {
            presentSmartTranslateDraftHUD(hidden.warningMessage.has_value(), std::nullopt, hidden.warningMessage);
            co_return;
        }
        dismissSmartTranslateDraft(true);
    }
    if (panels.smartTranslateDraft() && panels.smartTranslateDraft()->agentID == agent.id) {
        QCoro::Task<void> submitting = submitSelectedContentAction(agent);
        co_await std::move(submitting);
        co_return;
    }
    cancelSelectionTask();

    // 12. The new draft.
    const ContentActionConfiguration configuration = contentActionConfiguration();
    const DiscoverState& discover = m_hub->userData().workspace().discover;
    SmartTranslateDraftState draft = draft_ops::opened(agent.id);
    const QUuid openedSnapshot = draft.sourceSnapshotID;
    if (const std::optional<ContentActionDefinition> preferred = configuration.preferredHUDAction(discover)) {
        draft.selectedActionID = preferred->id;
        draft_ops::setAction(draft, draft_ops::actionForKind(preferred->kind).value_or(SmartProcessingAction::translate));
    }
    for (const ContentActionDefinition& definition : configuration.hudOrderedActions(discover))
        draft.frozenActionOrder << definition.id;
    draft.isResolvingSelection = canRead;
    cancelSmartProcessingFileImport();
    panels.setSmartTranslateDraft(draft);
    const QDateTime startedAt = m_clock->now();
    m_openedAt = startedAt;

    // 14. The first showing.
    if (canRead) {
        setStatusMessage(smart_actions_texts::readingSelectedText(lang));
        presentSmartTranslateDraftHUD(
            false, smart_actions_texts::readingSelectedText(lang), smart_actions_texts::keepSelectionHint(lang));
    } else {
        setStatusMessage(smart_actions_texts::typeOrImportStatus(lang));
        presentSmartTranslateDraftHUD(false, smart_actions_texts::typeContentPlaceholder(lang),
            smart_actions_texts::noAssistiveTechnologiesHint(lang));
    }
    SelectedTextReader::logSelfSelection([&] {
        return QStringLiteral("intake: prefetched=%1 accessibility=%2 supplied=%3 sourceApp=%4")
            .arg(prefetchedSelection ? QStringLiteral("true") : QStringLiteral("false"),
                trusted ? QStringLiteral("true") : QStringLiteral("false"),
                SelectedTextReader::hasSuppliedSelfSelection() ? QStringLiteral("true") : QStringLiteral("false"),
                sourceApp ? sourceApp->bundleIdentifier.value_or(sourceApp->localizedName.value_or(QStringLiteral("nil")))
                          : QStringLiteral("nil"));
    });

    // 15. The source.
    std::optional<ContentActionSourceRepresentation> source;
    if (selfSelection) {
        source = candidate;
    } else if (prefetchedSelection) {
        if (!prefetchedSelection->trimmed().isEmpty())
            source = ContentActionSourceRepresentation::fromText(*prefetchedSelection);
    } else if ((trusted || SelectedTextReader::hasSuppliedSelfSelection()) && m_hub->selectedTextReader()) {
        const std::optional<QString> frontBundle = sourceApp ? sourceApp->bundleIdentifier : std::nullopt;
        const bool fallback = SelectedTextReader::shouldUseClipboardFallback(
            true, frontBundle, InfoDictionary::main().bundleIdentifier());
        const bool preferClipboard = SelectedTextReader::prefersClipboardSelection(
            frontBundle, sourceApp ? sourceApp->localizedName : std::nullopt);
        QCoro::Task<std::optional<ContentActionSourceRepresentation>> reading
            = m_hub->selectedTextReader()->readSourceRepresentation(fallback, preferClipboard, std::nullopt, true);
        source = co_await std::move(reading);
        if (!self || !m_hub)
            co_return;
    }
    SelectedTextReader::logSelfSelection([&] {
        const std::optional<SmartTranslateDraftState>& open = m_hub->panels().smartTranslateDraft();
        return QStringLiteral("resolved: length=%1 draft=%2 textSource=%3 phase=%4")
            .arg(source ? source->rawText.size() : -1)
            .arg(open ? QStringLiteral("true") : QStringLiteral("false"),
                open ? (open->textSource == AgentDraftTextSource::manual ? QStringLiteral("manual")
                                                                         : QStringLiteral("automatic"))
                     : QStringLiteral("nil"),
                open ? (open->isPhaseReady ? QStringLiteral("ready") : QStringLiteral("busy")) : QStringLiteral("nil"));
    });

    // 17. Resolution: only into the draft this opening made, still untouched by the user.
    std::optional<SmartTranslateDraftState> open = panels.smartTranslateDraft();
    if (!open || open->sourceSnapshotID != openedSnapshot || open->agentID != agent.id
        || open->textSource == AgentDraftTextSource::manual || !open->isPhaseReady || open->isRecordingCommand) {
        SelectedTextReader::logSelfSelection([] { return QStringLiteral("resolved: dropped by draft guard"); });
        co_return;
    }
    ContentActionSourceRepresentation representation;
    if (source) {
        representation = *source;
    } else {
        representation.rawText = QString();
        representation.sourceKind = ContentActionSourceKind::manualText;
    }
    draft_ops::applySourceRepresentation(*open, representation, representation.rawText);
    open->textSource = AgentDraftTextSource::automatic;
    open->isResolvingSelection = false;
    open->warningMessage.reset();
    panels.setSmartTranslateDraft(*open);

    const bool present = !open->sourceText.isEmpty();
    if (canRead)
        m_hub->analytics().logEvent(QStringLiteral("content_source_prepared"),
            smartActionsAnalyticsParameters(
                SelectionCaptureTelemetry::parameters(open->sourceText, startedAt, m_clock->now())));
    AnalyticsParameters opened = m_hub->analyticsAgentParameters(agent);
    opened[QStringLiteral("selection_present")] = AnalyticsValue(present);
    opened[QStringLiteral("text_source")]
        = AnalyticsValue(present ? QStringLiteral("selected_text") : QStringLiteral("empty"));
    opened[QStringLiteral("target_lang")] = AnalyticsValue(rawValue(resolvedTranslationTarget(agent)));
    opened[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("smart_translate_hud"));
    m_hub->analytics().logEvent(QStringLiteral("smart_translate_draft_open"), opened);

    setStatusMessage(present ? smart_actions_texts::textCaptured(lang) : smart_actions_texts::noSelectionFound(lang));
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
    if (!selfSelection && trusted)
        startSmartTranslateSelectionMonitoring(agent.id);
}

bool SmartActionsFlow::closePanelForEscape()
{
    if (m_openingsInFlight > 0) {
        m_openingsClosedThrough = m_openingPresses;
        return true;
    }
    if (m_hub && m_hub->panels().smartTranslateDraft()) {
        dismissSmartTranslateDraft(false);
        return true;
    }
    return false;
}

void SmartActionsFlow::dismissSmartTranslateDraft(bool preservingHUD)
{
    if (!m_hub)
        return;
    HubPanelState& panels = m_hub->panels();
    panels.replaceCastSourceCaptureGeneration();
    cancelSmartProcessingFileImport();
    const std::optional<QUuid> voiceDraftAgent = panels.smartTranslateDraft() && panels.smartTranslateDraft()->isInVoiceInstructionFlow()
        ? std::optional(panels.smartTranslateDraft()->agentID)
        : std::nullopt;
    cancelActionClickTask();
    cancelDismissTask();
    cancelSelectionTask();
    uninstallSmartTranslateSubmitHotkeysIfNeeded();
    panels.setSmartTranslateDraft(std::nullopt);
    if (!preservingHUD && m_dependencies.panel)
        m_dependencies.panel->hide();
    if (voiceDraftAgent)
        cancelSmartProcessingVoiceCommandRecordingIfStarted(*voiceDraftAgent);
}

void SmartActionsFlow::cancelSmartProcessingVoiceCommandRecordingIfStarted(const QUuid& agentID)
{
    if (!m_hub || !m_hub->isRecording() || !m_dependencies.recordingControl)
        return;
    const std::optional<RecordingSession>& session = m_hub->recording().session();
    if (!session || session->agentID != agentID || session->operation.kind() != VoiceCaptureOperation::Kind::voiceWorkflow)
        return;
    m_dependencies.recordingControl->cancelRecording();
}

ContentActionConfiguration SmartActionsFlow::contentActionConfiguration() const
{
    return ContentActionConfiguration::of(m_hub->userData().workspace());
}

void SmartActionsFlow::saveContentActionConfiguration(const ContentActionConfiguration& configuration)
{
    m_hub->userData().setWorkspace(configuration.storedIn(m_hub->userData().workspace()));
}

} // namespace venkal

#include "moc_smart_actions_flow.cpp"
