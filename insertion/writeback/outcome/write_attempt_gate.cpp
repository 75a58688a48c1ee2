#include "insertion/writeback/outcome/write_attempt_gate.h"

#include <ctime>

namespace venkal {

quint64 writebackMonotonicUptimeNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint64(now.tv_sec) * 1'000'000'000ull + quint64(now.tv_nsec);
}

WriteAttemptGate::WriteAttemptGate(Authorization issueAuthorization, Authorization preparationAuthorization,
    ProvenZeroEffect provenZeroEffect, EffectPerformed effectPerformed, UptimeSource uptime)
    : m_preparationAuthorization(std::move(preparationAuthorization))
    , m_issueAuthorization(std::move(issueAuthorization))
    , m_provenZeroEffect(std::move(provenZeroEffect))
    , m_effectPerformed(std::move(effectPerformed))
    , m_uptime(uptime ? std::move(uptime) : UptimeSource(&writebackMonotonicUptimeNanoseconds))
{
}

std::optional<WriteEffectCommitState> WriteAttemptGate::issueAndPerformClassified(WriteStrategy strategy,
    const QDateTime& at, const std::function<bool()>& effectPrecondition,
    const std::function<std::optional<WriteEffectCommitState>()>& operation)
{
    // The precondition is the writer's last read of the field and may tell the gate of it
    // (fieldChecked), which moves the commit lease to that read: the authorizations are asked
    // after it, so a lease lapsed only by a stall of the program before the read is no refusal.
    // A read is no effect; nothing is written unless every authorization then holds.
    if (effectPrecondition && !effectPrecondition())
        return std::nullopt;
    if (m_preparationAuthorization && !m_preparationAuthorization())
        return std::nullopt;
    if (m_issueAuthorization && !m_issueAuthorization())
        return std::nullopt;
    const quint64 candidateIssueTime = m_uptime();
    {
        std::lock_guard guard(m_lock);
        if (m_stateStorage.kind != WriteAttemptState::Kind::notIssued || m_pendingExternalStrategyStorage)
            return std::nullopt;
    }
    const std::optional<WriteEffectCommitState> classification = operation ? operation() : std::nullopt;
    if (classification == WriteEffectCommitState::notCommitted) {
        if (m_provenZeroEffect)
            m_provenZeroEffect();
        return WriteEffectCommitState::notCommitted;
    }
    if (classification == WriteEffectCommitState::committed) {
        {
            std::lock_guard guard(m_lock);
            if (m_stateStorage.kind != WriteAttemptState::Kind::notIssued || m_pendingExternalStrategyStorage)
                return WriteEffectCommitState::provenanceUnknown;
            m_stateStorage = { WriteAttemptState::Kind::issued, strategy, at };
            m_issuedAtUptimeNanosecondsStorage = candidateIssueTime;
        }
        if (m_effectPerformed)
            m_effectPerformed(strategy);
        return WriteEffectCommitState::committed;
    }
    std::lock_guard guard(m_lock);
    if (m_stateStorage.kind == WriteAttemptState::Kind::notIssued && !m_pendingExternalStrategyStorage)
        m_pendingExternalStrategyStorage = strategy;
    return WriteEffectCommitState::provenanceUnknown;
}

bool WriteAttemptGate::markTerminal()
{
    std::lock_guard guard(m_lock);
    if (m_stateStorage.kind != WriteAttemptState::Kind::issued)
        return false;
    m_stateStorage.kind = WriteAttemptState::Kind::terminal;
    return true;
}

bool WriteAttemptGate::issueExternally(WriteStrategy strategy, const QDateTime& at, quint64 issuedAtUptimeNanoseconds)
{
    std::lock_guard guard(m_lock);
    if (m_stateStorage.kind != WriteAttemptState::Kind::notIssued || m_pendingExternalStrategyStorage)
        return false;
    m_stateStorage = { WriteAttemptState::Kind::issued, strategy, at };
    m_issuedAtUptimeNanosecondsStorage = issuedAtUptimeNanoseconds;
    return true;
}

void WriteAttemptGate::announceEffectPerformed(WriteStrategy strategy)
{
    if (m_effectPerformed)
        m_effectPerformed(strategy);
}

WriteAttemptState WriteAttemptGate::state() const
{
    std::lock_guard guard(m_lock);
    return m_stateStorage;
}

std::optional<WriteStrategy> WriteAttemptGate::pendingExternalStrategy() const
{
    std::lock_guard guard(m_lock);
    return m_pendingExternalStrategyStorage;
}

std::optional<quint64> WriteAttemptGate::issuedAtUptimeNanoseconds() const
{
    std::lock_guard guard(m_lock);
    return m_issuedAtUptimeNanosecondsStorage;
}

} // namespace venkal
