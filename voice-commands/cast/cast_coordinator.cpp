#include "voice-commands/cast/cast_coordinator.h"

#include "voice-commands/backend/voice_command_preview_servicing.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QPointer>

#include <utility>

namespace venkal {

CastCoordinator::CastCoordinator(StoreParts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
}

CastCoordinator::~CastCoordinator() = default;

std::shared_ptr<VoiceCommandPreviewStore> CastCoordinator::makeStore()
{
    QObject::disconnect(m_observing);
    auto store = std::make_shared<VoiceCommandPreviewStore>(m_parts.recoveryStore);
    store->setService(m_parts.service);
    if (m_parts.idTokenProvider)
        store->setIDTokenProvider(m_parts.idTokenProvider);
    m_store = store;
    m_observing = connect(store.get(), &VoiceCommandPreviewStore::changed, this, &CastCoordinator::observeBusy);
    observeBusy();
    return store;
}

void CastCoordinator::observeBusy()
{
    const bool busy = m_store
        && (m_store->isConfirming() || m_store->isRequalifying() || m_store->isCorrectingRequest()
            || m_store->isRetryingDraftPersistence());
    if (busy == m_isBusy)
        return;
    m_isBusy = busy;
    emit busyChanged();
}

QCoro::Task<std::optional<VoiceCommandPreviewStore::RecoveredState>> CastCoordinator::resume(
    QString accountScope, QString environment, QDateTime now, CancellationToken task)
{
    const std::shared_ptr<VoiceCommandPreviewStore> store = m_store;
    if (!store)
        co_return std::nullopt;
    auto recovering = store->recover(std::move(accountScope), std::move(environment), std::nullopt, std::move(now), std::move(task));
    co_return co_await std::move(recovering);
}

QCoro::Task<VoiceCommandPreviewStore::RequalificationResult> CastCoordinator::requalifyIfNeeded(CapabilityProvider capabilities)
{
    const std::shared_ptr<VoiceCommandPreviewStore> store = m_store;
    if (!store || !store->plan() || !store->canEdit() || !store->accountScope() || !store->environment() || !capabilities)
        co_return Done {};
    QPointer<CastCoordinator> self(this);
    const QUuid session = store->sessionGeneration();
    const QString accountScope = *store->accountScope();
    const QString environment = *store->environment();
    auto reading = capabilities(store->agentID(), accountScope, environment);
    const Capabilities read = co_await std::move(reading);
    // A cast that moved on while the connections were read is no longer this one's to change.
    if (!self || m_store != store || store->sessionGeneration() != session || !store->plan() || !store->canEdit()
        || store->accountScope() != accountScope || store->environment() != environment)
        co_return Unexpected { VoiceCommandPreviewStore::RequestCorrectionFailure {
            VoiceCommandPreviewBackendFailure { VoiceCommandPreviewBackendFailure::Cancelled {} } } };
    auto requalifying = store->requalify(read.snapshot, read.preferences, read.targetLabels);
    co_return co_await std::move(requalifying);
}

} // namespace venkal
