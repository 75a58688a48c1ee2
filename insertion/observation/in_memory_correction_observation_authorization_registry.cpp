#include "insertion/observation/in_memory_correction_observation_authorization_registry.h"

namespace venkal {

CorrectionObservationAuthorizationRegistrationResult InMemoryCorrectionObservationAuthorizationRegistry::registerToken(
    const std::shared_ptr<CorrectionObservationAuthorizationToken>& token, const WritebackEffectKey& key)
{
    if (!token)
        return CorrectionObservationAuthorizationRegistrationResult::rejected;
    const bool belongsToKey = token->requestID() == key.sessionID && token->generation() == key.generation;
    if (m_entries.contains(key) || !belongsToKey || token->isRevoked()) {
        token->revoke();
        return CorrectionObservationAuthorizationRegistrationResult::rejected;
    }
    m_entries.insert(key, Entry { token, false });
    return CorrectionObservationAuthorizationRegistrationResult::registered;
}

std::shared_ptr<CorrectionObservationAuthorizationToken> InMemoryCorrectionObservationAuthorizationRegistry::claim(
    const WritebackEffectKey& key, const QUuid& requestID)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->isClaimed)
        return nullptr;
    const auto& token = found->token;
    if (requestID != key.sessionID || token->requestID() != requestID || token->isRevoked()
        || token->generation() != key.generation)
        return nullptr;
    found->isClaimed = true;
    return token;
}

bool InMemoryCorrectionObservationAuthorizationRegistry::revoke(const WritebackEffectKey& key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return false;
    found->token->revoke();
    m_entries.erase(found);
    return true;
}

void InMemoryCorrectionObservationAuthorizationRegistry::revokeAll()
{
    const QHash<WritebackEffectKey, Entry> entries = std::exchange(m_entries, {});
    for (const Entry& entry : entries)
        entry.token->revoke();
}

} // namespace venkal
