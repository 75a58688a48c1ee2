#include "voice-commands/preview/voice_command_preview_store.h"

#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QPointer>

namespace venkal {

void VoiceCommandPreviewStore::setIDTokenProvider(IDTokenProvider provider)
{
    m_idTokenProvider = std::move(provider);
}

QCoro::Task<VoiceCommandPreviewStore::IDTokenResult> VoiceCommandPreviewStore::currentIDTokenOrInvalidate(QUuid generation)
{
    const IDTokenResult cancelled = Unexpected { VoiceCommandPreviewBackendFailure { VoiceCommandPreviewBackendFailure::Cancelled {} } };
    if (!m_idTokenProvider)
        co_return Unexpected { VoiceCommandPreviewBackendFailure { VoiceCommandPreviewUIError::confirmationFailed } };
    const QPointer<VoiceCommandPreviewStore> self(this);
    auto fetching = m_idTokenProvider();
    const IDTokenResult token = co_await fetching;
    // A token or a failure of a session that is gone never touches the one after it.
    if (!self || self->m_sessionGeneration != generation)
        co_return cancelled;
    if (!token)
        self->invalidateIfAuthenticationFailure(token.error());
    co_return token;
}

bool VoiceCommandPreviewStore::invalidateIfAuthenticationFailure(const VoiceCommandPreviewBackendFailure& failure)
{
    if (!failure.isAuthenticationFailure())
        return false;
    invalidateAuthentication();
    return true;
}

void VoiceCommandPreviewStore::invalidateAuthentication()
{
    dropPendingWork();
    m_isRequalifying = false;
    // The session's draft or confirmed plan must not come back after a restart.
    if (m_recoveryStore)
        m_recoveryStore->deleteCurrent();
    resetSessionState();
    m_confirmState = ConfirmState::failed;
    if (m_activityRunID && m_onActivity)
        m_onActivity(*m_activityRunID, { Activity::Kind::confirmation, ConfirmState::failed });
    m_error = VoiceCommandPreviewUIError::authorizationFailed;
    m_activityRunID.reset();
    emit changed();
}

} // namespace venkal
