#include "voice-command-flow/voice_command_preview_flow.h"

#include "app/hub/hub_panel_state.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QPointer>

#include <variant>

namespace venkal {

namespace {

using Failure = VoiceCommandPreviewFlow::Failure;

Failure cancelled() { return Failure { Failure::Cancelled {} }; }

// A draft that could not be saved, as the preview's failure.
Failure draftFailure(const VoiceCommandPreviewStore::DraftPersistenceFailure& failure)
{
    switch (failure.kind) {
    case VoiceCommandPreviewStore::DraftPersistenceFailure::Kind::cancelled:
        return cancelled();
    case VoiceCommandPreviewStore::DraftPersistenceFailure::Kind::session:
        return Failure { failure.sessionError };
    case VoiceCommandPreviewStore::DraftPersistenceFailure::Kind::storage:
        break;
    }
    return Failure { VoiceCommandPreviewUIError::draftPersistenceFailed };
}

} // namespace

QCoro::Task<Result<Done, VoiceCommandPreviewFlow::Failure>> VoiceCommandPreviewFlow::suspendVoiceCommandPreviewForNewTask(
    CancellationToken task)
{
    const std::optional<QString> uid = m_host.signedInUID();
    const std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recoveryStore = m_dependencies.recoveryStore;
    const std::shared_ptr<VoiceCommandPreviewStore> store = m_dependencies.store;
    if (!uid || uid->isEmpty() || !recoveryStore || !store)
        co_return Done {};
    QPointer<VoiceCommandPreviewFlow> self(this);
    const QUuid lifecycle = m_host.panels().voiceCommandPreviewLifecycleGeneration();
    const QString accountScope = *uid;
    const QString environment = currentEnvironment();

    // The draft as it stands is saved first, so that the parked snapshot holds every edit.
    auto preparing = store->prepareForSuspension();
    const VoiceCommandPreviewStore::DraftPersistenceResult prepared = co_await std::move(preparing);
    if (!self)
        co_return Unexpected { cancelled() };
    if (!prepared)
        co_return Unexpected { draftFailure(prepared.error()) };
    const auto isCurrent = [&] {
        return self && !task.isCancelled() && self->m_host.panels().voiceCommandPreviewLifecycleGeneration() == lifecycle
            && self->isCurrentVoiceCommandPreviewExecutionScope(accountScope, environment);
    };
    if (!isCurrent())
        co_return Unexpected { cancelled() };

    const VoiceCommandPreviewRecoveryScope scope { accountScope, environment, now() };
    auto parking = recoveryStore->suspendCurrent(scope);
    const FileVoiceCommandPreviewRecoveryStore::Outcome<Done> parked = co_await std::move(parking);
    if (!self)
        co_return Unexpected { cancelled() };
    if (!parked)
        co_return Unexpected { Failure { VoiceCommandPreviewUIError::recoveryFailed } };

    // The menu's list of parked tasks, read again.
    auto listing = recoveryStore->pendingEntries(scope);
    const FileVoiceCommandPreviewRecoveryStore::Outcome<QList<FileVoiceCommandPreviewRecoveryStore::PendingEntry>> listed
        = co_await std::move(listing);
    if (!self)
        co_return Unexpected { cancelled() };
    if (!isCurrent())
        co_return Unexpected { cancelled() };
    HubPanelState& panels = m_host.panels();
    if (!listed) {
        panels.setPendingVozudiRidiRecoveryReadFailed(true);
        co_return Done {};
    }
    publishPendingVozudiRidiTasks(*listed);
    panels.setPendingVozudiRidiRecoveryReadFailed(false);
    co_return Done {};
}

} // namespace venkal
