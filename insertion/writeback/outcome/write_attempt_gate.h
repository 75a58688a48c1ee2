#pragma once

#include "insertion/writeback/outcome/capability_descriptor.h"
#include "insertion/writeback/coordinator/delivery_transport_state.h"

#include <QDateTime>

#include <functional>
#include <mutex>
#include <optional>

namespace venkal {

// The gate's state: nothing issued yet, one effect issued, or that effect finished.
struct WriteAttemptState {
    enum class Kind { notIssued, issued, terminal };

    Kind kind = Kind::notIssued;
    WriteStrategy strategy = WriteStrategy::nativePaste;
    QDateTime at;

    bool operator==(const WriteAttemptState& other) const
    {
        return kind == other.kind && (kind == Kind::notIssued || (strategy == other.strategy && at == other.at));
    }
};

// Lets at most one write effect happen for one delivery attempt. Shared by the coordinator and
// the writer; the lock guards only the stored states, the callbacks and the effect run
// outside it on the GUI thread.
class WriteAttemptGate {
public:
    using Authorization = std::function<bool()>;
    using ProvenZeroEffect = std::function<void()>;
    using EffectPerformed = std::function<void(WriteStrategy)>;
    using UptimeSource = std::function<quint64()>;
    using FieldChecked = std::function<void(quint64)>;

    WriteAttemptGate(Authorization issueAuthorization, Authorization preparationAuthorization,
        ProvenZeroEffect provenZeroEffect, EffectPerformed effectPerformed, UptimeSource uptime = {});

    WriteAttemptGate(const WriteAttemptGate&) = delete;
    WriteAttemptGate& operator=(const WriteAttemptGate&) = delete;

    // Runs the effect when every authorization holds and nothing was issued or left pending.
    // Absent: the effect was not attempted. A committed effect is announced exactly once; one
    // of unknown commitment blocks every later issue; one proven not to have happened leaves
    // the gate open for another strategy.
    std::optional<WriteEffectCommitState> issueAndPerformClassified(WriteStrategy strategy, const QDateTime& at,
        const std::function<bool()>& effectPrecondition,
        const std::function<std::optional<WriteEffectCommitState>()>& operation);

    // issued → terminal; false otherwise.
    bool markTerminal();

    // For a writer whose effect runs outside the gate's call (typing, whose keys are posted
    // from a worker): the two authorizations as the gate would ask them, the issue itself
    // (notIssued with nothing pending → issued; false otherwise) and the announcement once
    // the effect was performed.
    bool preparationAuthorized() const { return !m_preparationAuthorization || m_preparationAuthorization(); }
    bool issueAuthorized() const { return !m_issueAuthorization || m_issueAuthorization(); }
    bool issueExternally(WriteStrategy strategy, const QDateTime& at, quint64 issuedAtUptimeNanoseconds);
    void announceEffectPerformed(WriteStrategy strategy);

    // The writer read the field right before the effect and found the target the write is for:
    // the commit lease, which bounds the time from the field's last check to the write, runs
    // from the end of that read. Told to whoever issued the gate (nothing without a listener).
    void setFieldCheckedListener(FieldChecked listener) { m_fieldChecked = std::move(listener); }
    void fieldChecked(quint64 readEndedAtUptimeNanoseconds) const
    {
        if (m_fieldChecked)
            m_fieldChecked(readEndedAtUptimeNanoseconds);
    }

    WriteAttemptState state() const;
    std::optional<WriteStrategy> pendingExternalStrategy() const;
    std::optional<quint64> issuedAtUptimeNanoseconds() const;

private:
    mutable std::mutex m_lock;
    Authorization m_preparationAuthorization;
    Authorization m_issueAuthorization;
    ProvenZeroEffect m_provenZeroEffect;
    EffectPerformed m_effectPerformed;
    UptimeSource m_uptime;
    FieldChecked m_fieldChecked;
    WriteAttemptState m_stateStorage;
    std::optional<WriteStrategy> m_pendingExternalStrategyStorage;
    std::optional<quint64> m_issuedAtUptimeNanosecondsStorage;
};

// CLOCK_MONOTONIC in nanoseconds.
quint64 writebackMonotonicUptimeNanoseconds();

} // namespace venkal
