#pragma once

#include "insertion/writeback/identity/writeback_effect_key.h"

#include <QUuid>
#include <QtGlobal>

#include <memory>

namespace venkal {

// The permission to read back the field one delivery wrote into. One object is shared by the
// registry, the write-back pipeline and the lease's read capability, so that revoking it is
// seen by all of them at once.
class CorrectionObservationAuthorizationToken {
public:
    virtual ~CorrectionObservationAuthorizationToken() = default;
    // The delivery's session identifier.
    virtual QUuid requestID() const = 0;
    // The delivery's generation.
    virtual quint64 generation() const = 0;
    virtual bool isRevoked() const = 0;
    // For good: a revoked token never becomes valid again.
    virtual void revoke() = 0;
};

// The token of this program. GUI thread only.
class RuntimeCorrectionObservationAuthorizationToken final : public CorrectionObservationAuthorizationToken {
public:
    RuntimeCorrectionObservationAuthorizationToken(const QUuid& requestID, quint64 generation)
        : m_requestID(requestID)
        , m_generation(generation)
    {
    }
    QUuid requestID() const override { return m_requestID; }
    quint64 generation() const override { return m_generation; }
    bool isRevoked() const override { return m_isRevoked; }
    void revoke() override { m_isRevoked = true; }

private:
    QUuid m_requestID;
    quint64 m_generation = 0;
    bool m_isRevoked = false;
};

enum class CorrectionObservationAuthorizationRegistrationResult { registered, rejected };

// The per-delivery permissions: registered by the dictation pipeline before a write, claimed
// once by the write-back coordinator when it issues the write, revoked when the delivery or
// its observation ends, all revoked when the user withdraws consent.
class CorrectionObservationAuthorizationRegistry {
public:
    virtual ~CorrectionObservationAuthorizationRegistry() = default;
    virtual CorrectionObservationAuthorizationRegistrationResult registerToken(
        const std::shared_ptr<CorrectionObservationAuthorizationToken>& token, const WritebackEffectKey& key) = 0;
    // The registered token when the key's entry exists, is untaken, matches and is not revoked.
    virtual std::shared_ptr<CorrectionObservationAuthorizationToken> claim(
        const WritebackEffectKey& key, const QUuid& requestID) = 0;
    // Removes the key's entry and marks its token revoked; whether an entry existed.
    virtual bool revoke(const WritebackEffectKey& key) = 0;
    virtual void revokeAll() = 0;
};

} // namespace venkal
