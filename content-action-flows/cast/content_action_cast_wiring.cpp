#include "content-action-flows/cast/content_action_cast_wiring.h"

#include "account/signin/identity_operation_error.h"
#include "app/actions/smart_panel_states.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/held_confirmed_runs.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_command_preview_flow_host.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "connectors/executor/connected_app_write_adapter_catalog.h"
#include "connectors/executor/connector_capability_presentation.h"
#include "connectors/executor/mcp_client_manager.h"
#include "dictation/recording/voice_connector_availability.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/selection/selected_text_reader.h"
#include "smart-actions/flow/smart_actions_flow.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/models/capability/voice_command_capability_profile_scope.h"
#include "voice-commands/models/voice_command_coding.h"
#include "voice-commands/targets/voice_command_app_preference_store.h"
#include "voice-commands/targets/voice_command_target_preference_store.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUuid>

namespace venkal {

namespace {

using CastWiringFailure = VoiceCommandPreviewBackendFailure;
using CastWiringAnswer = CastCoordinator::DispatchAnswer;

CastWiringFailure castWiringCancelled() { return CastWiringFailure { CastWiringFailure::Cancelled {} }; }

CastWiringAnswer castWiringRefused(const char* detail)
{
    return Unexpected { VoiceCommandConnectorAdapter::Failure(VoiceCommandEffectAdapterError {
        VoiceCommandEffectAdapterError::Case::failedBeforeWrite, QString::fromLatin1(detail) }) };
}

// A token failure as the planning request reads it: a cancellation stays one, the sign-in
// service's own error is kept, anything else is a sign-in that could not be used.
CastWiringFailure castTokenFailure(const IdentityOperationError& error)
{
    if (error.isCancellation())
        return castWiringCancelled();
    if (const std::optional<FirebaseAuthServiceError>& service = error.serviceError())
        return CastWiringFailure { *service };
    return CastWiringFailure { VoiceCommandPreviewUIError::authorizationFailed };
}

QCoro::Task<Result<CastCapabilities, CastWiringFailure>> castCapabilitiesOf(QPointer<AppState> hub,
    QList<VoiceWorkflowConnectorConfig> connectors, std::shared_ptr<VoiceCommandAppPreferenceStore> preferences)
{
    if (!hub)
        co_return Unexpected { castWiringCancelled() };
    const std::optional<VoiceCommandCapabilityProfileScope> scope = hub->vozudiRidiCapabilityProfileScope();
    if (!scope)
        co_return Unexpected { CastWiringFailure { VoiceCommandPreviewUIError::authorizationFailed } };
    auto presenting = hub->mcpClientManager().voiceCommandPreviewCapabilityPresentation(
        std::move(connectors), hub->connectedAppPreferredTransports(*scope), hub->settingsModel().value().interfaceLanguage);
    const VoiceCommandCapabilityPresentation presentation = co_await std::move(presenting);
    if (!hub)
        co_return Unexpected { castWiringCancelled() };
    CastCapabilities capabilities { presentation.snapshot, presentation.targetLabels, {} };
    if (preferences)
        capabilities.preferences = preferences->requestPreferences(scope->accountScope, scope->environment, presentation.snapshot);
    co_return capabilities;
}

QCoro::Task<VoiceCommandPreviewStore::IDTokenResult> castIDToken(QPointer<AppState> hub)
{
    if (!hub)
        co_return Unexpected { castWiringCancelled() };
    auto asking = hub->currentFirebaseIDToken(false);
    const Result<QString, IdentityOperationError> token = co_await std::move(asking);
    if (!token)
        co_return Unexpected { castTokenFailure(token.error()) };
    co_return *token;
}

QCoro::Task<Result<VoiceCommandPreviewPlan, CastWiringFailure>> castPlanRequest(
    QPointer<AppState> hub, PreviewEndpointPayload payload, QString idToken, CancellationToken task)
{
    const std::shared_ptr<FirebaseVoiceWorkflowService> planner = hub ? hub->firebaseCastPlanningService() : nullptr;
    if (!planner)
        co_return Unexpected { castWiringCancelled() };
    auto sending = planner->performPreviewRequest<VoiceCommandPreviewPlan>(std::move(payload), std::move(idToken), std::move(task));
    co_return co_await std::move(sending);
}

// The frontmost application's selection, the pasteboard's copy allowed.
QCoro::Task<std::optional<QString>> castSelection(SelectedTextReader* reader)
{
    if (!reader)
        co_return std::nullopt;
    auto reading = reader->readSelectedText(true, false);
    co_return co_await std::move(reading);
}

} // namespace

ContentActionCastWiring::ContentActionCastWiring(AppState& hub, MakePanel makePanel,
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery, SmartActionsFlow* smartActions)
    : m_hub(&hub)
    , m_host(makeVoiceCommandPreviewFlowHost(hub))
    , m_smartActions(smartActions)
    , m_preferences(std::make_shared<UserDefaultsVoiceCommandAppPreferenceStore>(hub.standardDefaults()))
{
    QPointer<AppState> alive(&hub);
    VoiceCommandPreviewFlowHost* host = m_host.get();
    CastCoordinator::Parts parts;
    parts.recovery = std::move(recovery);
    parts.ledger = hub.castEffectLedger();
    parts.makeHUD = std::move(makePanel);
    parts.service = hub.firebaseCastPlanningService();
    parts.localAppDisplayName = [alive](const std::optional<QString>& identifier) -> std::optional<QString> {
        return alive ? alive->voiceCommandPreviewLocalAppDisplayName(identifier) : std::nullopt;
    };
    parts.plan = [alive](PreviewEndpointPayload payload, QString idToken, CancellationToken task) {
        return castPlanRequest(alive, std::move(payload), std::move(idToken), std::move(task));
    };
    parts.scope = [alive]() -> std::optional<CastScope> {
        if (!alive)
            return std::nullopt;
        const std::optional<VoiceCommandCapabilityProfileScope> scope = alive->vozudiRidiCapabilityProfileScope();
        if (!scope)
            return std::nullopt;
        return CastScope { scope->accountScope, scope->environment, alive->settingsModel().value().interfaceLanguage };
    };
    parts.capabilities = [this](std::optional<QUuid> agentID) {
        return castCapabilitiesOf(m_hub, enabledConnectors(agentID), m_preferences);
    };
    parts.dispatch = [this](VoiceCommandConfirmedOutcome outcome, QString confirmedAt, CastCoordinator::FormattingContext formatting,
                         CastCoordinator::AuthorizeWrite authorize, CancellationToken cancellation) {
        return dispatchOutcome(std::move(outcome), std::move(confirmedAt), std::move(formatting), std::move(authorize),
            std::move(cancellation));
    };
    parts.reconcile = [this](VoiceCommandConfirmedOutcome outcome, QString reference, QString confirmedAt,
                          CastCoordinator::FormattingContext formatting, CancellationToken cancellation) {
        return reconcileOutcome(
            std::move(outcome), std::move(reference), std::move(confirmedAt), std::move(formatting), std::move(cancellation));
    };
    // Without it no unknown write is ever read back or looked for.
    parts.readBackOffered = &ConnectedAppWriteAdapterCatalog::readBack;
    parts.preferences = m_preferences;
    parts.targets = std::make_shared<VoiceCommandTargetPreferenceStore>(hub.standardDefaults());
    parts.token = [alive] { return castIDToken(alive); };
    parts.onRecovery = [this](const VoiceCommandPreviewOutcome& outcome) { startRecovery(outcome); };
    parts.changed = [alive] {
        if (alive)
            alive->noteCastChanged();
    };
    parts.analytics = [host](const QString& event, const AnalyticsParameters& parameters) { host->logEvent(event, parameters); };
    parts.planning = [this](bool shown, std::function<void()> cancel) { showPlanning(shown, std::move(cancel)); };
    parts.resultObserved = [alive, host](const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result,
                               const std::optional<QUuid>& agentID) {
        if (!alive)
            return;
        QList<VoiceCommandEffectState> states;
        for (const VoiceCommandEffectReceipt& receipt : result.receipts)
            states.append(receipt.state);
        // Only a run that created something, and only once.
        if (!host->recordPreviewCompletion(plan.runID, states, agentID, QDateTime::currentDateTimeUtc()))
            return;
        alive->incrementExpressionAgentUsageCount(agentID);
        host->logEvent(QStringLiteral("content_action_completed"),
            { { QStringLiteral("action_kind"), AnalyticsValue(QStringLiteral("cast_workflow")) },
                { QStringLiteral("output_mode"), AnalyticsValue(QStringLiteral("create")) },
                { QStringLiteral("status"), AnalyticsValue(QStringLiteral("succeeded")) },
                { QStringLiteral("value_delivery_id"), AnalyticsValue(plan.runID) } });
    };
    parts.failureObserved = [this](const CastCoordinator::Failure& failure, const QString& stage) { recordFailure(failure, stage); };
    parts.keptAside = [this](const QStringList& keptAside) { tellKeptAside(keptAside); };
    m_coordinator = std::make_unique<CastCoordinator>(std::move(parts));
    m_heldRun = HeldConfirmedRuns::of(hub).hold(HeldConfirmedRuns::Ledger::casts, [cast = m_coordinator.get()] {
        return cast->confirmed() ? waitingItems(*cast->confirmed()) : QList<VoiceCommandWaitingItem> {};
    });
}

ContentActionCastWiring::~ContentActionCastWiring() = default;

InterfaceLanguage ContentActionCastWiring::language() const
{
    return m_hub ? m_hub->settingsModel().value().interfaceLanguage : InterfaceLanguage::english;
}

QList<VoiceWorkflowConnectorConfig> ContentActionCastWiring::enabledConnectors(const std::optional<QUuid>& agentID) const
{
    return voice_connector_availability::enabledVoiceWorkflowConnectors(
        m_host->savedVoiceWorkflowConnectors(), agentID.has_value(), m_host->expressionAgent(agentID));
}

QCoro::Task<CastCoordinator::DispatchAnswer> ContentActionCastWiring::dispatchOutcome(VoiceCommandConfirmedOutcome outcome,
    QString confirmedAt, CastCoordinator::FormattingContext formatting, CastCoordinator::AuthorizeWrite authorize,
    CancellationToken cancellation)
{
    if (!m_hub)
        co_return castWiringRefused("The hub is gone.");
    const std::optional<QUuid> agentID = m_coordinator->store()->agentID();
    const QList<VoiceWorkflowConnectorConfig> connectors = enabledConnectors(agentID);
    bool refusedHere = false;
    // The gate runs inside the executor's call, while this frame holds what it reads.
    const ContentActionCastWiring* wiring = this;
    const VoiceCommandConfirmedOutcome* gated = &outcome;
    const QList<VoiceWorkflowConnectorConfig>* snapshot = &connectors;
    bool* refused = &refusedHere;
    CastCoordinator::AuthorizeWrite gate = [wiring, gated, snapshot, refused, authorize]() -> std::optional<ConnectorFailure> {
        if (std::optional<ConnectorFailure> refusal = authorize ? authorize() : std::nullopt)
            return refusal;
        // The connector the outcome names, still enabled for the cast's assistant exactly as it
        // was when the write began: one disabled, removed, edited or withdrawn meanwhile stops it.
        const VoiceWorkflowConnectorConfig* named = nullptr;
        if (gated->connectorInstanceID) {
            for (const VoiceWorkflowConnectorConfig& connector : *snapshot) {
                if (connector.id.toString(QUuid::WithoutBraces).toLower() == gated->connectorInstanceID->toLower()) {
                    named = &connector;
                    break;
                }
            }
        }
        if (!named || !wiring->enabledConnectors(wiring->m_coordinator->store()->agentID()).contains(*named)) {
            *refused = true;
            return ConnectorFailure(MCPClientManagerError::plain(MCPClientManagerError::Case::missingConnector));
        }
        return std::nullopt;
    };
    auto writing = m_hub->mcpClientManager().dispatchVoiceCommandPreviewOutcome(outcome, connectors, language(),
        confirmedAt.isEmpty() ? std::nullopt : std::optional<QString>(confirmedAt), std::move(formatting),
        VoiceWorkflowPresentationSurface::contentActions, std::move(gate), std::move(cancellation));
    CastCoordinator::DispatchAnswer answer = co_await std::move(writing);
    if (refusedHere)
        co_return castWiringRefused("The connector changed before the write.");
    co_return answer;
}

QCoro::Task<CastCoordinator::DispatchAnswer> ContentActionCastWiring::reconcileOutcome(VoiceCommandConfirmedOutcome outcome,
    QString reference, QString confirmedAt, CastCoordinator::FormattingContext formatting, CancellationToken cancellation)
{
    if (!m_hub)
        co_return Unexpected { VoiceCommandConnectorAdapter::Failure(ConnectorCancelled {}) };
    auto reading = m_hub->mcpClientManager().reconcileVoiceCommandPreviewOutcome(std::move(outcome), std::move(reference),
        enabledConnectors(m_coordinator->store()->agentID()), language(), std::move(confirmedAt), std::move(formatting),
        VoiceWorkflowPresentationSurface::contentActions, std::move(cancellation));
    MCPClientManager::Outcome<MCPDispatchResult> read = co_await std::move(reading);
    if (!read)
        co_return Unexpected { VoiceCommandConnectorAdapter::Failure(read.error()) };
    co_return std::move(read).value();
}

void ContentActionCastWiring::showPlanning(bool shown, std::function<void()> cancel)
{
    if (!m_hub)
        return;
    HubPanelState& panels = m_hub->panels();
    StatusHUDController& hud = m_hub->statusHUD();
    if (!shown) {
        const std::optional<QString> owned = panels.castPlanningHUDLifecycleID();
        if (!owned)
            return;
        panels.setCastPlanningHUDLifecycleID(std::nullopt);
        const std::optional<StatusHUDController::Presentation>& current = hud.currentPresentation();
        if (current && current->lifecycleID == owned)
            hud.hide(StatusHUDController::DismissReason::manual);
        return;
    }
    m_host->setStatusMessage(CastCopy::text(CastCopy::Key::findingActions, language()));
    panels.setCastPlanningYielded(false);
    const QString lifecycle = QStringLiteral("cast-planning:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    panels.setCastPlanningHUDLifecycleID(lifecycle);
    StatusHUDController::Presentation presentation = planningPresentation(language(), lifecycle, std::move(cancel));
    // Closing the progress while planning runs steps the cast aside: planning is cancelled and
    // its failure is said nowhere.
    QPointer<AppState> alive = m_hub;
    CastCoordinator* cast = m_coordinator.get();
    presentation.onDismiss = [alive, cast, lifecycle](StatusHUDController::DismissReason) {
        if (!alive || alive->panels().castPlanningHUDLifecycleID() != lifecycle || !cast->isPlanning())
            return;
        alive->panels().setCastPlanningYielded(true);
        cast->cancelPlanning();
    };
    hud.show(std::move(presentation), std::nullopt, true);
}

StatusHUDController::Presentation ContentActionCastWiring::planningPresentation(
    InterfaceLanguage language, QString lifecycleID, std::function<void()> cancel)
{
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::polishing;
    presentation.title = CastCopy::text(CastCopy::Key::findingActions, language);
    presentation.level = 0;
    presentation.progressStartedAt = QDateTime::currentDateTimeUtc();
    presentation.onCancel = std::move(cancel);
    presentation.symbolName = QStringLiteral("arrow.up.forward.app");
    presentation.lifecycleID = std::move(lifecycleID);
    presentation.entrance = StatusHUDController::Entrance::animated;
    return presentation;
}

void ContentActionCastWiring::recordFailure(const CastCoordinator::Failure& failure, const QString& stage)
{
    if (!m_hub)
        return;
    const QString text = CastCopy::text(CastCopy::planningFailureKey(failure), language());
    m_hub->errorCenter().recordAppError(
        text, text, QStringLiteral("cast"), std::nullopt, { { QStringLiteral("operation"), QStringLiteral("cast_") + stage } });
}

void ContentActionCastWiring::tellKeptAside(const QStringList& keptAside)
{
    if (!m_hub)
        return;
    // The entry names the copies, never their content.
    QStringList names;
    for (const QString& path : keptAside)
        names.append(QFileInfo(path).fileName());
    m_hub->errorCenter().recordAppError(QStringLiteral("A saved cast was damaged and kept aside"),
        QStringLiteral("%1: the saved cast no longer opens, so it cannot be resumed; its bytes are kept as they were, and "
                       "nothing of it is written again.")
            .arg(names.join(QStringLiteral(", "))),
        QStringLiteral("cast"), std::nullopt, { { QStringLiteral("operation"), QStringLiteral("cast_resume") } });
    // Said where the user looks after choosing it in the tray, without needing the tray.
    const VenkalCopy copy(language());
    StatusHUDController::Presentation notice;
    notice.kind = StatusHUDController::Kind::error;
    notice.title = copy.text(QStringLiteral("无法打开已保存的 Zoze"), QStringLiteral("A saved Zoze could not be opened"));
    notice.detail = copy.text(QStringLiteral("它已损坏，无法继续，已另存一份副本。之前已创建的项目保持不变；其余项目请重新开始这次 Zoze。"),
        QStringLiteral("It was damaged and cannot be resumed, so a copy was kept. Items created before stay as they are; "
                       "start the Zoze again for the rest."));
    notice.showsDetail = true;
    m_hub->statusHUD().show(std::move(notice), 6.0);
}

void ContentActionCastWiring::startRecovery(const VoiceCommandPreviewOutcome& outcome)
{
    if (!m_hub)
        return;
    const QString action = outcome.availability.action.value_or(QString());
    QPointer<AppState> alive = m_hub;
    VoiceCommandPreviewFlowHost* host = m_host.get();
    const InterfaceLanguage lang = language();
    if (action == QLatin1String("retry_check") || action == QLatin1String("refresh")) {
        QCoro::connect(m_coordinator->requalifyIfNeeded(), m_coordinator.get(),
            [alive, host, lang](const Result<Done, CastCoordinator::Failure>& requalified) {
                if (alive && !requalified && !requalified.error().isCancelled())
                    host->setStatusMessage(CastCopy::text(CastCopy::planningFailureKey(requalified.error()), lang));
            });
        return;
    }
    const Result<VozudiRidiConnectionRecoveryRequest, VoiceCommandPreviewUIError> begun
        = m_coordinator->store()->beginConnectionRecovery(outcome.outcomeID);
    if (!begun) {
        host->setStatusMessage(CastCopy::text(CastCopy::planningFailureKey(CastCoordinator::Failure { begun.error() }), lang));
        return;
    }
    m_hub->panels().setVozudiRidiConnectionRecoveryRequest(*begun);
}

std::optional<CastSourceCaptureIdentity> ContentActionCastWiring::castSourceCaptureIdentity() const
{
    if (!m_hub)
        return std::nullopt;
    const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft();
    if (!draft)
        return std::nullopt;
    return CastSourceCaptureIdentity { draft->agentID, draft->sourceSnapshotID, draft->selectedActionID, m_host->signedInUID(),
        m_host->isInternalTestMode() ? QStringLiteral("test") : QStringLiteral("live"),
        m_hub->panels().castSourceCaptureGeneration() };
}

std::optional<CastCopy::Key> ContentActionCastWiring::inputRefusal(const SmartTranslateDraftState& draft, const QString& instruction)
{
    if (draft.sourceKind != ContentActionSourceKind::selectedText && draft.sourceKind != ContentActionSourceKind::manualText)
        return CastCopy::Key::inputUnsupported;
    if (draft.sourceText.trimmed().isEmpty())
        return CastCopy::Key::inputEmpty;
    if (voice_command_coding::unicodeScalarCount(draft.sourceText) > CastCoordinator::sourceLimit
        || voice_command_coding::unicodeScalarCount(instruction) > CastCoordinator::instructionLimit)
        return CastCopy::Key::inputTooLong;
    return std::nullopt;
}

QCoro::Task<void> ContentActionCastWiring::submitCast(ExpressionAgent agent, std::optional<QString> instruction)
{
    QPointer<AppState> alive = m_hub;
    if (!alive)
        co_return;
    HubPanelState& panels = alive->panels();
    std::optional<SmartTranslateDraftState> draft = panels.smartTranslateDraft();
    if (!draft || draft->agentID != agent.id || m_coordinator->isPlanning())
        co_return;
    if (LearningHubService* learning = alive->services().learning.get())
        learning->stopLearningCardSpeech();
    panels.cancelSmartReplyIntent();
    panels.replaceCastSourceCaptureGeneration();
    const std::optional<CastSourceCaptureIdentity> identity = castSourceCaptureIdentity();
    if (!identity)
        co_return;
    if (draft->sourceText.trimmed().isEmpty() && draft->textSource != AgentDraftTextSource::manual) {
        SelectedTextReader* reader = alive->selectedTextReader();
        auto capturing = identity->capture([reader] { return castSelection(reader); }, [this] { return castSourceCaptureIdentity(); });
        const Result<std::optional<QString>, CastCoordinator::Failure> captured = co_await std::move(capturing);
        if (!alive || !captured)
            co_return;
        draft = alive->panels().smartTranslateDraft();
        if (!draft)
            co_return;
        if (*captured) {
            if (draft->sourceText != **captured) {
                draft->sourceText = **captured;
                draft->sourceRepresentation.reset();
                draft->representedText.reset();
            }
            draft->sourceSnapshotID = QUuid::createUuid();
            draft->sourceKind = ContentActionSourceKind::selectedText;
            alive->panels().setSmartTranslateDraft(draft);
        }
    }
    const QString castInstruction = instruction.value_or(draft->castInstruction);
    const InterfaceLanguage lang = language();
    if (const std::optional<CastCopy::Key> refusal = inputRefusal(*draft, castInstruction)) {
        const QString message = CastCopy::text(*refusal, lang);
        m_host->setStatusMessage(message);
        if (m_smartActions)
            m_smartActions->presentSmartTranslateDraftHUD(true, std::nullopt, message);
        co_return;
    }
    if (m_smartActions)
        m_smartActions->rememberContentActionUse(QStringLiteral("builtin.cast"));
    m_host->logEvent(QStringLiteral("content_action_invoked"),
        { { QStringLiteral("action_kind"), AnalyticsValue(QStringLiteral("cast_workflow")) },
            { QStringLiteral("action_origin"), AnalyticsValue(QStringLiteral("built_in")) },
            { QStringLiteral("source_kind"),
                AnalyticsValue(draft->sourceKind == ContentActionSourceKind::selectedText ? QStringLiteral("selected_text")
                                                                                          : QStringLiteral("manual_text")) },
            { QStringLiteral("output_mode"), AnalyticsValue(QStringLiteral("create")) },
            { QStringLiteral("input_length"), AnalyticsValue(qint64(voice_command_coding::characterCount(draft->sourceText))) } });
    const QUuid submitted = draft->sourceSnapshotID;
    auto starting = m_coordinator->start(
        draft->sourceText, castInstruction, submitted.toString(QUuid::WithoutBraces), agent.id, false);
    const Result<Done, CastCoordinator::Failure> started = co_await std::move(starting);
    if (!alive)
        co_return;
    const std::optional<SmartTranslateDraftState>& now = alive->panels().smartTranslateDraft();
    if (!now || now->sourceSnapshotID != submitted)
        co_return;
    if (started) {
        if (m_smartActions)
            m_smartActions->dismissSmartTranslateDraft(true);
        co_return;
    }
    if (alive->panels().castPlanningYielded())
        co_return;
    const QString message = CastCopy::text(CastCopy::planningFailureKey(started.error()), lang);
    m_host->setStatusMessage(message);
    if (m_smartActions)
        m_smartActions->presentSmartTranslateDraftHUD(true, std::nullopt, message);
}

QCoro::Task<void> ContentActionCastWiring::refreshPendingCastTasks()
{
    if (!m_hub)
        co_return;
    const std::optional<VoiceCommandCapabilityProfileScope> signedIn = m_hub->vozudiRidiCapabilityProfileScope();
    if (!signedIn)
        co_return;
    auto parking = m_coordinator->parkLeftOver({ signedIn->accountScope, signedIn->environment, language() });
    co_await std::move(parking);
}

} // namespace venkal
