#include "app/hub/held_confirmed_runs.h"

#include <utility>

namespace venkal {

namespace {

// Found again by name among the hub's own children, never among its descendants' (a panel's).
const QString registryName = QStringLiteral("venkal-held-confirmed-runs");

} // namespace

HeldConfirmedRuns::HeldConfirmedRuns(QObject* hub)
    : QObject(hub)
{
    setObjectName(registryName);
}

HeldConfirmedRuns& HeldConfirmedRuns::of(QObject& hub)
{
    if (auto* made = hub.findChild<HeldConfirmedRuns*>(registryName, Qt::FindDirectChildrenOnly))
        return *made;
    return *new HeldConfirmedRuns(&hub);
}

HeldConfirmedRuns::Registration HeldConfirmedRuns::hold(Ledger ledger, Items items)
{
    const quint64 id = m_nextID++;
    m_holders.append({ id, ledger, std::move(items) });
    return Registration(this, id);
}

QList<VoiceCommandWaitingItem> HeldConfirmedRuns::items(Ledger ledger) const
{
    QList<VoiceCommandWaitingItem> held;
    // A copy: an answer may end a registration (its flow gone meanwhile) while the list is read.
    const QList<Holder> holders = m_holders;
    for (const Holder& holder : holders)
        if (holder.ledger == ledger && holder.items)
            held += holder.items();
    return held;
}

HeldConfirmedRuns::Registration::Registration(HeldConfirmedRuns* runs, quint64 id)
    : m_runs(runs)
    , m_id(id)
{
}

HeldConfirmedRuns::Registration::Registration(Registration&& other) noexcept
    : m_runs(std::exchange(other.m_runs, nullptr))
    , m_id(std::exchange(other.m_id, 0))
{
}

HeldConfirmedRuns::Registration& HeldConfirmedRuns::Registration::operator=(Registration&& other) noexcept
{
    if (this != &other) {
        end();
        m_runs = std::exchange(other.m_runs, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

HeldConfirmedRuns::Registration::~Registration() { end(); }

void HeldConfirmedRuns::Registration::end()
{
    if (m_runs)
        m_runs->m_holders.removeIf([id = m_id](const Holder& holder) { return holder.id == id; });
    m_runs = nullptr;
    m_id = 0;
}

} // namespace venkal
