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

} // namespace venkal
