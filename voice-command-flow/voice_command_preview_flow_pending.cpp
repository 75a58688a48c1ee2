#include "voice-command-flow/voice_command_preview_flow.h"

#include "app/hub/hub_panel_state.h"
#include "app/workflows/voice_command_preview_records.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimeZone>

#include <variant>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcVozudiRidiRecovery, "com.venkal.VozudiRidiRecovery")

QString newRunToken() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

} // namespace

void VoiceCommandPreviewFlow::publishPendingVozudiRidiTasks(const QList<FileVoiceCommandPreviewRecoveryStore::PendingEntry>& entries)
{
    QList<VoiceCommandPreviewPendingEntry> listed;
    listed.reserve(entries.size());
    for (const FileVoiceCommandPreviewRecoveryStore::PendingEntry& entry : entries)
        listed.append({ entry.id, entry.createdAt, entry.headlines, entry.waiting });
    qCInfo(lcVozudiRidiRecovery, "pending tasks listed count=%lld", static_cast<long long>(listed.size()));
    m_host.panels().setPendingVozudiRidiTasks(std::move(listed));
}

bool VoiceCommandPreviewFlow::canResumePendingVozudiRidi() const
{
    if (m_host.isVoiceTaskActive())
        return false;
    HubPanelState& panels = m_host.panels();
    if (panels.isRestoringVoiceCommandPreview() || panels.activeVoiceCommandPreviewExecutionGeneration())
        return false;
    return !(m_dependencies.store && m_dependencies.store->plan());
}

QCoro::Task<void> VoiceCommandPreviewFlow::refreshPendingVozudiRidiTasks()
{
    const std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recoveryStore = m_dependencies.recoveryStore;
    if (!recoveryStore)
        co_return;
    HubPanelState& panels = m_host.panels();
    const std::optional<QString> uid = m_host.signedInUID();
    if (!uid || uid->isEmpty()) {
        // Nobody's tasks may outlive the sign-out.
        recoveryStore->deleteCurrent();
        recoveryStore->deletePending();
        panels.setPendingVozudiRidiTasks({});
        co_return;
    }
    // A preview on screen, an execution or a restore owns the current snapshot: it is not
    // parked from under them.
    if (!canResumePendingVozudiRidi())
        co_return;
    QPointer<VoiceCommandPreviewFlow> self(this);
    const QString accountScope = *uid;
    const QString environment = currentEnvironment();

    // A run that the ledger holds settled whole is counted (once: the count knows its run) and
    // dropped, never listed as still to be done.
    auto checking = settledCurrentRun(recoveryStore, m_dependencies.effectLedger, { accountScope, environment, now() });
    const std::optional<SettledRun> settled = co_await std::move(checking);
    if (!self)
        co_return;
    const auto count = [this](const SettledRun& run) {
        QList<VoiceCommandEffectState> states;
        for (const VoiceCommandEffectReceipt& receipt : run.result.receipts)
            states.append(receipt.state);
        m_host.recordPreviewCompletion(run.plan.runID, states, run.agentID, now());
    };
    if (settled && isCurrentVoiceCommandPreviewExecutionScope(accountScope, environment) && canResumePendingVozudiRidi()) {
        count(*settled);
        recoveryStore->deleteCurrent();
    }
    // Runs an earlier build parked after their last write are settled the same way, so that the
    // start leaves nothing listed that has nothing left to do.
    auto checkingParked = settledParkedRuns(recoveryStore, m_dependencies.effectLedger, { accountScope, environment, now() });
    const QList<SettledParkedRun> settledParked = co_await std::move(checkingParked);
    if (!self)
        co_return;
    if (isCurrentVoiceCommandPreviewExecutionScope(accountScope, environment) && canResumePendingVozudiRidi()) {
        for (const SettledParkedRun& parkedRun : settledParked) {
            count(parkedRun.run);
            recoveryStore->deletePending(parkedRun.id);
        }
    }
    auto parking = recoveryStore->suspendCurrent({ accountScope, environment, now() });
    const FileVoiceCommandPreviewRecoveryStore::Outcome<Done> parked = co_await std::move(parking);
    if (!self)
        co_return;
    std::optional<FileVoiceCommandPreviewRecoveryStore::Outcome<QList<FileVoiceCommandPreviewRecoveryStore::PendingEntry>>> listed;
    if (parked) {
        auto listing = recoveryStore->pendingEntries({ accountScope, environment, now() });
        listed = co_await std::move(listing);
        if (!self)
            co_return;
    }
    // Another account's or environment's list is not published over this one.
    if (!isCurrentVoiceCommandPreviewExecutionScope(accountScope, environment))
        co_return;
    if (!parked || !listed || !listed->hasValue()) {
        m_host.panels().setPendingVozudiRidiRecoveryReadFailed(true);
        m_host.setStatusMessage(
            VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::recoveryFailedToOpen, m_host.interfaceLanguage()));
        co_return;
    }
    publishPendingVozudiRidiTasks(listed->value());
    m_host.panels().setPendingVozudiRidiRecoveryReadFailed(false);
}

QCoro::Task<void> VoiceCommandPreviewFlow::resumePendingVozudiRidi(QUuid id, CancellationToken task)
{
    // 1-2.
    if (!canResumePendingVozudiRidi())
        co_return;
    const std::optional<QString> uid = m_host.signedInUID();
    const std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recoveryStore = m_dependencies.recoveryStore;
    if (!uid || uid->isEmpty() || !recoveryStore)
        co_return;
    QPointer<VoiceCommandPreviewFlow> self(this);
    const QString accountScope = *uid;
    const QString environment = currentEnvironment();
    const auto reportFailure = [this] {
        m_host.setStatusMessage(
            VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::recoveryFailedToOpen, m_host.interfaceLanguage()));
    };

    // 3-5. The pick becomes the current snapshot and the list is read again.
    auto activating = recoveryStore->activatePending(id, { accountScope, environment, now() });
    const FileVoiceCommandPreviewRecoveryStore::Outcome<Done> activated = co_await std::move(activating);
    if (!self)
        co_return;
    std::optional<FileVoiceCommandPreviewRecoveryStore::Outcome<QList<FileVoiceCommandPreviewRecoveryStore::PendingEntry>>> listed;
    if (activated) {
        auto listing = recoveryStore->pendingEntries({ accountScope, environment, now() });
        listed = co_await std::move(listing);
        if (!self)
            co_return;
    }
    if (!isCurrentVoiceCommandPreviewExecutionScope(accountScope, environment))
        co_return;
    if (!activated || !listed || !listed->hasValue()) {
        m_host.panels().setPendingVozudiRidiRecoveryReadFailed(true);
        reportFailure();
        co_return;
    }
    publishPendingVozudiRidiTasks(listed->value());

    // 6-7. A restore that showed and started nothing parks the task again and says so, unless
    // something newer took over meanwhile.
    const QUuid lifecycle = m_host.panels().voiceCommandPreviewLifecycleGeneration();
    auto restoring = restoreVoiceCommandPreviewV1IfNeeded(task);
    co_await std::move(restoring);
    if (!self)
        co_return;
    const auto untouched = [&] {
        return self->m_host.panels().voiceCommandPreviewLifecycleGeneration() == lifecycle
            && self->isCurrentVoiceCommandPreviewExecutionScope(accountScope, environment)
            && !(self->m_dependencies.store && self->m_dependencies.store->plan())
            && !self->m_host.panels().activeVoiceCommandPreviewExecutionGeneration();
    };
    if (!untouched())
        co_return;
    auto refreshing = refreshPendingVozudiRidiTasks();
    co_await std::move(refreshing);
    if (!self || !untouched())
        co_return;
    reportFailure();
}

QCoro::Task<void> VoiceCommandPreviewFlow::restoreVoiceCommandPreviewV1IfNeeded(CancellationToken task)
{
    // 1-4.
    HubPanelState& panels = m_host.panels();
    if (panels.isRestoringVoiceCommandPreview() || panels.activeVoiceCommandPreviewExecutionGeneration())
        co_return;
    if (!m_dependencies.store || m_dependencies.store->plan())
        co_return;
    QPointer<VoiceCommandPreviewFlow> self(this);
    const QUuid lifecycle = panels.voiceCommandPreviewLifecycleGeneration();
    panels.setIsRestoringVoiceCommandPreview(true);
    // Every way out of the restore clears the flag again.
    auto restoring = restoreCurrentSnapshot(lifecycle, std::move(task));
    co_await std::move(restoring);
    if (self)
        m_host.panels().setIsRestoringVoiceCommandPreview(false);
}

QCoro::Task<void> VoiceCommandPreviewFlow::restoreCurrentSnapshot(QUuid lifecycle, CancellationToken task)
{
    const std::shared_ptr<VoiceCommandPreviewStore> store = m_dependencies.store;
    QPointer<VoiceCommandPreviewFlow> self(this);

    // 5.
    const std::optional<QString> uid = m_host.signedInUID();
    if (!uid || uid->isEmpty()) {
        if (m_dependencies.recoveryStore)
            m_dependencies.recoveryStore->deleteCurrent();
        co_return;
    }
    const QString accountScope = *uid;

    // 6-8.
    const QString environment = currentEnvironment();
    VoiceCommandPreviewFormattingContext formatting;
    formatting.interfaceLanguage = m_host.interfaceLanguage();
    formatting.timeZoneIdentifier = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    auto recovering = store->recover(accountScope, environment, formatting, now(), task);
    const std::optional<VoiceCommandPreviewStore::RecoveredState> recovered = co_await std::move(recovering);
    if (!self || !recovered)
        co_return;

    // 9-10.
    HubPanelState& panels = m_host.panels();
    const QUuid session = store->sessionGeneration();
    if (panels.voiceCommandPreviewLifecycleGeneration() != lifecycle
        || !isCurrentVoiceCommandPreviewExecutionScope(accountScope, environment))
        co_return;
    const QString runToken = newRunToken();
    panels.setActiveVoiceCommandPreviewAnalyticsRunToken(runToken);
    panels.setActiveVoiceCommandPreviewAnalyticsOutcomeTokens({});

    // A confirmed plan: its items are created again under a new execution generation; the
    // start re-checks the task, the lifecycle, the account, the environment and the run token.
    if (const auto* confirmed = std::get_if<VoiceCommandRecoveredPreview::Confirmed>(&*recovered)) {
        const VoiceCommandPreviewRecoveryContext& context = confirmed->context;
        ExecutionContent content;
        content.formattingContext = context.formattingContext;
        content.notCreatedOutcomes = context.notCreatedOutcomes;
        content.notCreatedAttentionItems = context.notCreatedAttentionItems;
        content.sourceInputs = context.sourceInputs;
        content.canonicalOutcomes = context.canonicalOutcomes;
        // Only the person's pick restores a snapshot, so the run may show again even though its
        // panel was closed while items waited.
        if (m_dependencies.panel)
            m_dependencies.panel->reopenRun(confirmed->plan.runID);
        startVoiceCommandPreviewV1Execution(
            confirmed->plan, accountScope, environment, context.agentID, content, runToken, lifecycle, task);
        co_return;
    }

    // A draft: shown again for editing, as a fresh preview is; an empty one is dropped.
    const auto& draft = std::get<VoiceCommandRecoveredPreview::Preview>(*recovered);
    if (draft.plan.outcomes.isEmpty() && draft.plan.attentionItems.isEmpty() && draft.plan.sourceInputs.isEmpty()) {
        store->cancel();
        co_return;
    }
    VoiceCommandCapabilityPresentation presentation;
    if (m_dependencies.capabilityPresentation) {
        auto presenting = m_dependencies.capabilityPresentation(voiceWorkflowConnectors(draft.context.agentID), accountScope, environment);
        presentation = co_await std::move(presenting);
        if (!self)
            co_return;
    }
    if (task.isCancelled() || m_host.panels().voiceCommandPreviewLifecycleGeneration() != lifecycle
        || !isCurrentVoiceCommandPreviewExecutionScope(accountScope, environment) || store->sessionGeneration() != session
        || !store->plan() || *store->plan() != draft.plan || store->isConfirming()
        || store->confirmState() == VoiceCommandPreviewStore::ConfirmState::confirmed)
        co_return;
    presentVoiceCommandPreviewV1(draft.plan, accountScope, environment, draft.context.agentID, runToken, presentation.targetLabels);
}

} // namespace venkal
