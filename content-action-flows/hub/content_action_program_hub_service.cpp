#include "content-action-flows/hub/content_action_program_hub_service.h"

#include "content-action-flows/cast/content_action_cast_wiring.h"
#include "content-action-flows/flow/content_action_voice_plans.h"

#include "app/actions/content_action_create_request.h"
#include "app/home/home_workflow_destination.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "content-actions/ledger/content_action_effect_ledger.h"
#include "content-actions/ledger/content_action_unknown_outcome_markers.h"
#include "content-actions/review/content_action_execution_gate.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-workflows/runs/voice_workflow_run_store.h"

#include <QPointer>
#include <QTimer>

namespace venkal {

namespace {

InterfaceLanguage languageOf(const AppState& hub)
{
    return hub.settingsModel().value().interfaceLanguage;
}

// Who the question names: the connector as it was when the write ran, else the kind's place.
QString destinationName(const AppState& hub, const ContentActionEffectMetadata& metadata)
{
    for (const VoiceWorkflowConnectorConfig& connector : hub.panels().voiceWorkflowConnectors()) {
        if (connector.id == metadata.connectorID && connector.kind == metadata.connectorKind
            && connector.updatedAt == metadata.connectorUpdatedAt)
            return connector.effectiveDisplayName();
    }
    // The destinations follow the connector kinds case for case.
    return home_workflow_destination::title(HomeWorkflowDestination(int(metadata.connectorKind)), languageOf(hub));
}

} // namespace

ContentActionProgramHubService::ContentActionProgramHubService(std::unique_ptr<ContentActionHubService> voiceCommands,
    std::shared_ptr<ContentActionEffectLedger> ledger, std::shared_ptr<UserDefaults> defaults, LegacyWriteInDoubt legacyWriteInDoubt)
    : m_voiceCommands(std::move(voiceCommands))
    , m_ledger(std::move(ledger))
    , m_gate(std::make_shared<ContentActionExecutionGate>())
    , m_defaults(std::move(defaults))
    , m_legacyWriteInDoubt(std::move(legacyWriteInDoubt))
{
}

ContentActionProgramHubService::~ContentActionProgramHubService()
{
    *m_alive = nullptr;
}

QString ContentActionProgramHubService::environment()
{
    return contentActionEffectEnvironment();
}

ContentActionProgramHubService::LegacyWriteInDoubt ContentActionProgramHubService::runStoreWriteInDoubt(const VoiceWorkflowRunStore& runs)
{
    return [&runs](const QUuid& runID) {
        const std::optional<VoiceWorkflowPlanStepLedgerEntry> step = runs.stepLedgerEntry(runID, QStringLiteral("content_action_write"));
        const std::optional<VoiceWorkflowRunEntry> run = runs.entry(runID);
        return step && run && run->status == VoiceWorkflowRunStatus::outcomeUnknown
            && step->status == VoiceWorkflowPlanStepLedgerStatus::outcomeUnknown;
    };
}

void ContentActionProgramHubService::attach(AppState& hub)
{
    m_hub = &hub;
    if (m_castParts.recovery) {
        m_cast = std::make_unique<ContentActionCastWiring>(
            hub, std::move(m_castParts.makePanel), std::move(m_castParts.recovery), m_flowDependencies.smartActions);
        // A content-action plan handed over to the cast goes through the same submission.
        if (!m_flowDependencies.submitCast) {
            ContentActionCastWiring* cast = m_cast.get();
            m_flowDependencies.submitCast = [cast](ExpressionAgent agent, QString instruction) {
                return cast->submitCast(std::move(agent), std::move(instruction));
            };
        }
    }
    m_flow = std::make_unique<ContentActionFlow>(hub, m_ledger, m_gate, std::move(m_flowDependencies));
    if (m_castListings.takeDeferred())
        refreshPendingCastTasks();
    if (m_migrateWhenAttached) {
        m_migrateWhenAttached = false;
        migrateLegacyUnknownOutcomes(hub.firebaseDataNamespace());
    }
    if (m_restoreWhenAttached) {
        m_restoreWhenAttached = false;
        restoreRestartedUnknownOutcomeIfNeeded();
    }
}

void ContentActionProgramHubService::migrateLegacyUnknownOutcomesForCurrentScope()
{
    if (!m_hub) {
        m_migrateWhenAttached = true;
        return;
    }
    migrateLegacyUnknownOutcomes(m_hub->firebaseDataNamespace());
}

void ContentActionProgramHubService::migrateLegacyUnknownOutcomes(const std::optional<QString>& accountNamespace)
{
    if (!m_defaults)
        return;
    ContentActionUnknownOutcomeMarkerStore markers(*m_defaults);
    const QString env = environment();
    for (const ContentActionUnknownOutcomeMarker& marker : markers.pending(accountNamespace)) {
        if (m_legacyWriteInDoubt && !m_legacyWriteInDoubt(marker.runID)) {
            markers.remove(marker.runID);
            continue;
        }
        const QString connector = marker.connectorID.toString(QUuid::WithoutBraces).toLower();
        const std::optional<ContentActionEffectKey> key = ContentActionEffectKey::make(marker.accountNamespace, env, marker.runID,
            connector, QStringLiteral("legacy:") + rawValue(marker.connectorKind) + QLatin1Char(':') + connector,
            marker.reviewFingerprint);
        // A marker that forms no key stays for the next migration.
        if (!key)
            continue;
        const ContentActionEffectMetadata metadata { marker.connectorID, marker.connectorKind, marker.connectorUpdatedAt,
            marker.agentID, marker.startedAt };
        if (m_ledger->importLegacyUnknown(*key, metadata, QStringLiteral("legacy_request_outcome_unknown")))
            markers.remove(marker.runID);
    }
}

void ContentActionProgramHubService::reconcileInterrupted(const std::optional<QString>& accountScope, const QString& errorCode)
{
    m_ledger->reconcileInterrupted(accountScope, errorCode);
}

void ContentActionProgramHubService::restoreRestartedUnknownOutcomeIfNeeded()
{
    if (!m_hub) {
        m_restoreWhenAttached = true;
        return;
    }
    HubPanelState& panels = m_hub->panels();
    migrateLegacyUnknownOutcomes(m_hub->firebaseDataNamespace());
    if (panels.pendingContentActionUnknownOutcomeRecovery() || panels.pendingRestartedContentActionUnknownOutcome())
        return;
    const QList<ContentActionEffectSnapshot> pending = m_ledger->pendingUnknown(m_hub->firebaseDataNamespace());
    if (pending.isEmpty())
        return;
    panels.setPendingRestartedContentActionUnknownOutcome(pending.first());
    presentRestartedUnknownOutcome(pending.first());
}

void ContentActionProgramHubService::presentRestartedUnknownOutcome(const ContentActionEffectSnapshot& snapshot)
{
    AppState& hub = *m_hub;
    const QString name = destinationName(hub, snapshot.metadata);
    StatusHUDController::Presentation presentation
        = ContentActionFlow::restartedUnknownOutcomePresentation(name, snapshot.key.runID, languageOf(hub));
    hub.runtimeStatus().setStatusMessage(presentation.detail);
    const QUuid runID = snapshot.key.runID;
    const std::weak_ptr<ContentActionProgramHubService*> alive = m_alive;
    const auto answer = [alive, runID](bool wasCreated) {
        // The button may outlive the service; the answer runs as its own step, after the click.
        QTimer::singleShot(0, [alive, runID, wasCreated] {
            if (const auto held = alive.lock(); held && *held)
                (*held)->resolveRestartedUnknownOutcome(runID, wasCreated);
        });
    };
    presentation.actions[0].handler = [answer] { answer(true); };
    presentation.actions[1].handler = [answer] { answer(false); };
    hub.statusHUD().show(std::move(presentation), std::nullopt, true);
}

void ContentActionProgramHubService::resolveRestartedUnknownOutcome(const QUuid& expectedRunID, bool wasCreated)
{
    if (!m_hub)
        return;
    AppState& hub = *m_hub;
    HubPanelState& panels = hub.panels();
    const std::optional<ContentActionEffectSnapshot> pending = panels.pendingRestartedContentActionUnknownOutcome();
    if (!pending || pending->key.runID != expectedRunID)
        return;
    // An answer given for another account stays unanswered until the account change clears it.
    if (ContentActionEffectKey::digest(ContentActionEffectKey::normalizedAccountScope(hub.firebaseDataNamespace()))
        != pending->key.accountScopeDigest)
        return;
    panels.setPendingRestartedContentActionUnknownOutcome(std::nullopt);
    if (!m_ledger->resolveUnknown(expectedRunID, hub.firebaseDataNamespace(), wasCreated)) {
        hub.statusHUD().hide(StatusHUDController::DismissReason::manual);
        restoreRestartedUnknownOutcomeIfNeeded();
        return;
    }
    const VenkalCopy copy(languageOf(hub));
    StatusHUDController::Presentation presentation;
    double autoHide = 1.6;
    if (wasCreated) {
        // Counted under the current account; the content itself was not kept, so no preview.
        ContentActionFlow::ConfirmedCreation creation;
        creation.runID = expectedRunID;
        creation.agentID = pending->metadata.agentID;
        creation.startedAt = pending->metadata.startedAt;
        creation.connectorKind = pending->metadata.connectorKind;
        creation.isCalendarEvent = pending->metadata.connectorKind == VoiceWorkflowConnectorKind::appleCalendar;
        m_flow->recordConfirmedCreation(creation, std::nullopt);
        presentation.kind = StatusHUDController::Kind::success;
        presentation.title = copy.text(QStringLiteral("已确认创建，不会再次写入。"), QStringLiteral("Creation confirmed. Venkal will not write it again."));
    } else {
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = copy.text(QStringLiteral("已标记为未创建。为保护隐私，重启后不会保存或自动重放原内容；请重新发起此动作。"),
            QStringLiteral("Marked as not created. To protect your privacy, Venkal does not retain or replay the original content "
                           "after restart. Start the action again."));
        autoHide = 3.2;
    }
    hub.runtimeStatus().setStatusMessage(presentation.title);
    hub.statusHUD().show(std::move(presentation), autoHide, true);
    restoreRestartedUnknownOutcomeIfNeeded();
}

QCoro::Task<void> ContentActionProgramHubService::startContentActionCreate(std::shared_ptr<const ContentActionCreateRequest> request)
{
    if (!m_flow || !request)
        co_return;
    QCoro::Task<void> creating = m_flow->startCreate(*request);
    co_await std::move(creating);
}

QCoro::Task<bool> ContentActionProgramHubService::planVoiceInstruction(
    std::shared_ptr<const ContentActionVoiceInstructionRequest> request)
{
    if (!m_flow || !request)
        co_return false;
    QCoro::Task<bool> planning = m_flow->voicePlans().runVoiceInstruction(*request);
    co_return co_await std::move(planning);
}

bool ContentActionProgramHubService::presentPendingUnknownOutcomeIfNeeded()
{
    if (!m_hub)
        return false;
    restoreRestartedUnknownOutcomeIfNeeded();
    HubPanelState& panels = m_hub->panels();
    if (const auto& live = panels.pendingContentActionUnknownOutcomeRecovery()) {
        m_flow->presentUnknownOutcome(*live);
        return true;
    }
    if (const auto& restarted = panels.pendingRestartedContentActionUnknownOutcome()) {
        presentRestartedUnknownOutcome(*restarted);
        return true;
    }
    return false;
}

void ContentActionProgramHubService::invalidatePendingContentActionsForSessionChange()
{
    if (!m_hub)
        return;
    AppState& hub = *m_hub;
    HubPanelState& panels = hub.panels();
    if (panels.pendingRestartedContentActionUnknownOutcome()) {
        panels.setPendingRestartedContentActionUnknownOutcome(std::nullopt);
        hub.statusHUD().hide(StatusHUDController::DismissReason::manual);
    }
    if (const std::optional<ContentActionUnknownOutcomeRecovery> recovery = panels.pendingContentActionUnknownOutcomeRecovery()) {
        panels.setPendingContentActionUnknownOutcomeRecovery(std::nullopt);
        hub.statusHUD().hide(StatusHUDController::DismissReason::manual);
        m_gate->invalidate(recovery->review);
    }
    if (const std::optional<ContentActionPreparedReview> review = panels.pendingContentActionReview()) {
        panels.setPendingContentActionReview(std::nullopt);
        if (hub.services().panels)
            hub.services().panels->hideSmartTranslateHUD();
        m_gate->invalidate(*review);
    }
}

void ContentActionProgramHubService::refreshPendingVoiceCommandTasks()
{
    if (m_voiceCommands)
        m_voiceCommands->refreshPendingVoiceCommandTasks();
}

void ContentActionProgramHubService::refreshPendingCastTasks()
{
    // The hub's start-up asks before the cast exists.
    if (!m_hub) {
        m_castListings.defer();
        return;
    }
    if (!m_cast) {
        m_castListings.end();
        return;
    }
    m_castListings.begin();
    QCoro::connect(m_cast->refreshPendingCastTasks(), &m_cast->coordinator(), [alive = m_alive] {
        if (*alive)
            (*alive)->m_castListings.end();
    });
}

void ContentActionProgramHubService::whenPendingTasksListed(std::function<void()> listed)
{
    // The parked voice commands and the casts are listed side by side: told once both are.
    auto castsListed = [alive = m_alive, listed = std::move(listed)]() mutable {
        if (*alive)
            (*alive)->m_castListings.whenListed(std::move(listed));
    };
    if (m_voiceCommands)
        m_voiceCommands->whenPendingTasksListed(std::move(castsListed));
    else
        castsListed();
}

void ContentActionProgramHubService::stopVoiceCommandPreviewExecution()
{
    if (m_voiceCommands)
        m_voiceCommands->stopVoiceCommandPreviewExecution();
}

void ContentActionProgramHubService::resetCastCoordinator()
{
    if (m_cast)
        m_cast->coordinator().reset();
}

void ContentActionProgramHubService::cancelVoiceCommandPreviewStore()
{
    if (m_voiceCommands)
        m_voiceCommands->cancelVoiceCommandPreviewStore();
}

void ContentActionProgramHubService::deletePendingVoiceCommandPreviewTasks()
{
    if (m_voiceCommands)
        m_voiceCommands->deletePendingVoiceCommandPreviewTasks();
}

void ContentActionProgramHubService::dismissVoiceCommandPreviewHUD()
{
    if (m_voiceCommands)
        m_voiceCommands->dismissVoiceCommandPreviewHUD();
}

void ContentActionProgramHubService::resumePendingVoiceCommandTask(const QUuid& entryID)
{
    if (m_voiceCommands)
        m_voiceCommands->resumePendingVoiceCommandTask(entryID);
}

bool ContentActionProgramHubService::canResumePendingVoiceCommandTask() const
{
    return !m_voiceCommands || m_voiceCommands->canResumePendingVoiceCommandTask();
}

void ContentActionProgramHubService::resumePendingCastTask(const QUuid& entryID)
{
    if (m_cast)
        QCoro::connect(m_cast->coordinator().resume(entryID), &m_cast->coordinator(), [] { });
}

CastCoordinator* ContentActionProgramHubService::castCoordinator() const { return m_cast ? &m_cast->coordinator() : nullptr; }

QList<VoiceCommandPreviewPendingEntry> ContentActionProgramHubService::pendingCastTasks() const
{
    QList<VoiceCommandPreviewPendingEntry> entries;
    if (m_cast) {
        for (const FileVoiceCommandPreviewRecoveryStore::PendingEntry& entry : m_cast->coordinator().pending())
            entries.append({ entry.id, entry.createdAt, entry.headlines, entry.waiting });
    }
    return entries;
}

bool ContentActionProgramHubService::castRecoveryReadFailed() const
{
    return m_cast && m_cast->coordinator().recoveryReadFailed();
}

bool ContentActionProgramHubService::canResumePendingCastTask() const { return m_cast && m_cast->coordinator().canResume(); }

QCoro::Task<void> ContentActionProgramHubService::submitCast(QUuid agentID, std::optional<QString> instruction)
{
    const std::optional<ExpressionAgent> agent = m_hub && m_cast ? m_hub->expressionAgent(agentID) : std::nullopt;
    if (!agent)
        co_return;
    auto submitting = m_cast->submitCast(*agent, std::move(instruction));
    co_await std::move(submitting);
}

} // namespace venkal
