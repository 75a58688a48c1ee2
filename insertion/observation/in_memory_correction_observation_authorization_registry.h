#pragma once

#include "insertion/observation/correction_observation_authorization.h"

#include <QHash>

namespace venkal {

// The registry of this program: one entry per delivery key, in memory only, never persisted.
// GUI thread only.
class InMemoryCorrectionObservationAuthorizationRegistry final : public CorrectionObservationAuthorizationRegistry {
public:
    // A key that already has an entry keeps it, and the newcomer is revoked; so is a token
    // that does not belong to the key or is already revoked.
    CorrectionObservationAuthorizationRegistrationResult registerToken(
        const std::shared_ptr<CorrectionObservationAuthorizationToken>& token, const WritebackEffectKey& key) override;
    // Once per entry.
    std::shared_ptr<CorrectionObservationAuthorizationToken> claim(
        const WritebackEffectKey& key, const QUuid& requestID) override;
    bool revoke(const WritebackEffectKey& key) override;
    void revokeAll() override;

    int entryCount() const { return int(m_entries.size()); }

private:
    struct Entry {
        std::shared_ptr<CorrectionObservationAuthorizationToken> token;
        bool isClaimed = false;
    };
    QHash<WritebackEffectKey, Entry> m_entries;
};

} // namespace venkal
