#pragma once

#include "insertion/writeback/outcome/delivery_outcome.h"
#include "insertion/writeback/identity/writeback_effect_key.h"

#include <QDateTime>
#include <QHash>
#include <QFuture>
#include <QJsonObject>

namespace venkal {

struct WritebackEffectLedgerLookup {
    enum class Kind {
        absent,
        // the effect was started and no terminal outcome recorded: it may have happened
        effectStarted,
        // the ledger could not be locked, read, decoded or written
        unavailable,
        terminal,
    };

    Kind kind = Kind::absent;
    // terminal only.
    DeliveryOutcome outcome;

    bool operator==(const WritebackEffectLedgerLookup& other) const
    {
        return kind == other.kind && (kind != Kind::terminal || outcome == other.outcome);
    }
};

struct WritebackEffectStartResult {
    enum class Kind {
        // an effect-started record is now durable; the caller may perform its effect
        started,
        alreadyStarted,
        unavailable,
        alreadyTerminal,
    };

    Kind kind = Kind::unavailable;
    // alreadyTerminal only.
    DeliveryOutcome outcome;

    bool operator==(const WritebackEffectStartResult& other) const
    {
        return kind == other.kind && (kind != Kind::alreadyTerminal || outcome == other.outcome);
    }
};

// What a delivery tells the ledger of itself beside its key.
struct WritebackEffectFacts {
    // When the delivery's result was ready; invalid when not known. A ledger that had to
    // start again (its file was damaged) cannot know what it held of deliveries before that,
    // and answers them as started: never written a second time.
    QDateTime requestedAt;
    // Kept with the effect's record from its start until its caller claims it: what the
    // caller's own bookkeeping after the effect needs, when the run ends between the two.
    QJsonObject keptRecord;
};

// Makes result-time delivery exactly-once across retries and restarts: the effect is recorded
// as started before it is performed and its terminal outcome after. Called from the GUI thread;
// a ledger may make the start record durable on a worker of its own (beginEffectDurably).
class WritebackEffectLedger {
public:
    virtual ~WritebackEffectLedger() = default;

    virtual WritebackEffectLedgerLookup lookup(const WritebackEffectKey& key, const WritebackEffectFacts& facts = {}) = 0;
    virtual WritebackEffectStartResult beginEffect(const WritebackEffectKey& key, const WritebackEffectFacts& facts = {}) = 0;
    // The same record, made durable away from the calling thread where the ledger can (its sync
    // waits on the disk): the caller goes on with what needs no record meanwhile and takes the
    // answer, on its own thread, before its effect. Answered like beginEffect; this one writes
    // the record at once and answers with a finished future.
    virtual QFuture<WritebackEffectStartResult> beginEffectDurably(const WritebackEffectKey& key, const WritebackEffectFacts& facts = {})
    {
        return QtFuture::makeReadyFuture(beginEffect(key, facts));
    }
    // False when the terminal record could not be stored.
    virtual bool markTerminal(const DeliveryOutcome& outcome, const WritebackEffectKey& key) = 0;
};

// The same contract over memory; never unavailable. Keeps the full outcome.
class InMemoryWritebackEffectLedger : public WritebackEffectLedger {
public:
    struct State {
        bool terminal = false;
        DeliveryOutcome outcome;

        bool operator==(const State&) const = default;
    };

    WritebackEffectLedgerLookup lookup(const WritebackEffectKey& key, const WritebackEffectFacts& facts = {}) override;
    WritebackEffectStartResult beginEffect(const WritebackEffectKey& key, const WritebackEffectFacts& facts = {}) override;
    bool markTerminal(const DeliveryOutcome& outcome, const WritebackEffectKey& key) override;

    const QHash<WritebackEffectKey, State>& records() const { return m_records; }

private:
    QHash<WritebackEffectKey, State> m_records;
};

} // namespace venkal
