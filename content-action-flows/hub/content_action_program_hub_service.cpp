#include "content-action-flows/hub/content_action_program_hub_service.h"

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
    return VenkalRuntimeFeatures::internalTestMode() ? QStringLiteral("test") : QStringLiteral("live");
}

void ContentActionProgramHubService::attach(AppState& hub)
{
    m_hub = &hub;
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
    const VenkalCopy copy(languageOf(hub));
    const QString name = destinationName(hub, snapshot.metadata);
    const QString message = copy.templateText(QStringLiteral("Venkal 在收到结果前退出了。请先在 {0} 中检查，然后告诉我们是否已经创建。"),
        QStringLiteral("Venkal exited before receiving the result. Check {0}, then tell us whether it was created."), { name });
    hub.runtimeStatus().setStatusMessage(message);

    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = copy.text(QStringLiteral("上次写入结果待确认"), QStringLiteral("Previous write needs confirmation"));
    presentation.detail = message;
    presentation.showsDetail = true;
    presentation.appIconFallbackText = name;
    presentation.lifecycleID
        = QStringLiteral("content_action_restarted_outcome_unknown_") + snapshot.key.runID.toString(QUuid::WithoutBraces).toUpper();
    const QUuid runID = snapshot.key.runID;
    const std::weak_ptr<ContentActionProgramHubService*> alive = m_alive;
    const auto answer = [alive, runID](bool wasCreated) {
        // The button may outlive the service; the answer runs as its own step, after the click.
        QTimer::singleShot(0, [alive, runID, wasCreated] {
            if (const auto held = alive.lock(); held && *held)
                (*held)->resolveRestartedUnknownOutcome(runID, wasCreated);
        });
    };
    presentation.actions = {
        { QUuid::createUuid(), copy.text(QStringLiteral("已创建"), QStringLiteral("It was created")),
            StatusHUDController::Action::Role::secondary, [answer] { answer(true); } },
        { QUuid::createUuid(), copy.text(QStringLiteral("未创建"), QStringLiteral("Not created")),
            StatusHUDController::Action::Role::primary, [answer] { answer(false); } },
    };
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
    if (m_voiceCommands)
        m_voiceCommands->refreshPendingCastTasks();
}

void ContentActionProgramHubService::stopVoiceCommandPreviewExecution()
{
    if (m_voiceCommands)
        m_voiceCommands->stopVoiceCommandPreviewExecution();
}

void ContentActionProgramHubService::resetCastCoordinator()
{
    if (m_voiceCommands)
        m_voiceCommands->resetCastCoordinator();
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
    if (m_voiceCommands)
        m_voiceCommands->resumePendingCastTask(entryID);
}

} // namespace venkal
