#include "app/hub/earlier_runs_history_recovery.h"

#include <utility>

namespace venkal {

namespace {

// Found again by name among the hub's own children, never among its descendants' (a panel's).
const QString recoveryName = QStringLiteral("venkal-earlier-runs-history-recovery");

} // namespace

EarlierRunsHistoryRecovery::EarlierRunsHistoryRecovery(QObject* hub)
    : QObject(hub)
{
    setObjectName(recoveryName);
}

EarlierRunsHistoryRecovery& EarlierRunsHistoryRecovery::of(QObject& hub)
{
    if (auto* made = hub.findChild<EarlierRunsHistoryRecovery*>(recoveryName, Qt::FindDirectChildrenOnly))
        return *made;
    return *new EarlierRunsHistoryRecovery(&hub);
}

void EarlierRunsHistoryRecovery::begin()
{
    // A retry goes on with the recovery it began.
    if (!m_pending)
        m_begunAt = QDateTime::currentDateTimeUtc();
    m_pending = true;
}

void EarlierRunsHistoryRecovery::settle()
{
    m_pending = false;
    // A waiter may begin another wait (or a recovery) as it runs: the list is taken first.
    const QList<Waiter> waiters = std::exchange(m_waiters, {});
    for (const Waiter& waiter : waiters) {
        if (waiter.context && waiter.then)
            waiter.then();
    }
}

void EarlierRunsHistoryRecovery::whenSettled(QObject* context, std::function<void()> then)
{
    if (!m_pending) {
        then();
        return;
    }
    m_waiters.append({ context, std::move(then) });
}

} // namespace venkal
