#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace venkal {

// Whether the start has read the ledger's kept History records of earlier runs yet. Until it
// has (the ledger's lock may be held for seconds by the start's own settlement), History may
// still lack the entry of a take an earlier run kept: sent again meanwhile, its words would be
// in History twice. What sends or offers such a take waits for this. One for each hub, a child
// of it and gone with it; settled until a recovery begins. GUI thread.
class EarlierRunsHistoryRecovery final : public QObject {
    Q_OBJECT
public:
    // The hub's own, made on the first ask.
    static EarlierRunsHistoryRecovery& of(QObject& hub);

    void begin();
    // The records were read and their entries are in History, or the ledger stayed unavailable
    // and they wait for a later start (where History's entries of this run are found first).
    void settle();
    bool settled() const { return !m_pending; }
    // Whether a take recorded at `recordedAt` (the wall clock) waits for it: only one recorded
    // before the recovery began can have words among the records it reads.
    bool holds(const QDateTime& recordedAt) const
    {
        return m_pending && (!recordedAt.isValid() || recordedAt < m_begunAt);
    }
    // `then` runs now when settled, else once settled, unless `context` is gone by then.
    void whenSettled(QObject* context, std::function<void()> then);

private:
    explicit EarlierRunsHistoryRecovery(QObject* hub);

    struct Waiter {
        QPointer<QObject> context;
        std::function<void()> then;
    };
    bool m_pending = false;
    QDateTime m_begunAt;
    QList<Waiter> m_waiters;
};

} // namespace venkal
