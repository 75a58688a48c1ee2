#pragma once

#include "tests/support/services/venkal_fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace venkal::testing {

// The test backend's custom-assistant functions (each also as "<name>_test"):
//   "agent_list"                       {"include_deleted", "page_size"} -> {"agents": [...], "complete"}
//   "agent_create_with_pending_files"  the assistant -> {"agent_id", "name", "agent_type", ...}
//   "agent_update"                     the assistant -> {"agent": {...}}; 404 for one it does not hold
//   "agent_delete"                     {"agent_id", "hard_delete"} -> {"deleted": true}
// Records are kept per account (the bearer's), with the id the client sent, in creation order;
// every write stamps "updated_at" (milliseconds, later than the write before);
// a soft delete marks a record "deleted", a hard delete removes it. A listing sends at most
// the page size asked (at most 200) and says whether that was all. A request without an
// accepted bearer is refused with 401.
class FakeAgentFunctions {
public:
    // How the next answer of an operation goes instead of the normal one; each is used once.
    enum class Fault {
        notFound, // 404 {"error": "agent_not_found"}
        emptyBadGateway, // 502 with an empty body
        deferredDelete, // 503, a hard delete held pending with a code the backend settles later
        notJson, // 200 with a body that is no JSON
        held, // done as usual, the answer held until the backend's releaseHeld()
        closedUnanswered, // done as usual, then the connection closes without an answer
    };
    static const QStringList& operations(); // the four function names
    static std::optional<Fault> faultNamed(const QString& name);

    explicit FakeAgentFunctions(VenkalFakeBackend& backend);

    void scriptNext(const QString& operation, Fault fault);
    // Records every account starts with (an account's list is made on its first request).
    void seed(const QList<QJsonObject>& records);
    // Puts a record into an account's list as the backend holds it, in place of the record of
    // the same "agent_id" or after the others.
    void store(const QString& account, const QJsonObject& record);

    // Another device's save: the fields given (with "agent_id") change the record of that id in
    // every account that holds it, and its "updated_at" moves on; false when none holds it.
    bool changeElsewhere(const QJsonObject& fields);
    // Another device's removal of the assistant in every account that holds it: a soft delete
    // marks it "deleted", a hard one takes the record away; false when none holds it.
    bool deleteElsewhere(const QString& agentID, bool hard);

    // While the outage lasts, every call is cut off unanswered (the connection closes) and
    // changes nothing, as with the network gone; logged "<operation> -> outage".
    void setOutage(bool cut) { m_outage = cut ? Outage::cut : Outage::none; }
    // While this outage lasts, every call is held unanswered and changes nothing, as behind a
    // proxy or a router that keeps a connection open while the network past it is gone; logged
    // "<operation> -> outage held". Such a call stays held after the outage ends, until the
    // backend's releaseHeld() closes it unanswered.
    void setHeldOutage(bool held) { m_outage = held ? Outage::held : Outage::none; }

    // The account's records as stored, in creation order; soft-deleted ones included.
    QList<QJsonObject> records(const QString& account) const;
    // How many creates arrived for the assistant id, over all accounts.
    int createCount(const QString& agentID) const { return m_creates.value(agentID); }
    const QHash<QString, int>& creates() const { return m_creates; }
    // One line per call: "<operation> <agent id or page size> -> <status>".
    const QStringList& log() const { return m_log; }

    // {"creates": {id: count}, "accounts": {account: [records]}, "log": [lines]}
    QJsonObject snapshot() const;

private:
    LoopbackHttpResponse answer(const QString& operation, const LoopbackHttpRequest& request);
    QList<QJsonObject>& accountRecords(const QString& account);
    // The time of a write: to the millisecond, each later than the one before, as a backend's
    // own record of a change is.
    QString nextChangeTime();
    // Another device's act on the record of `agentID` in every account that holds it, logged as
    // "<what> <id> -> 200", or 404 when none holds it.
    bool actElsewhere(const QString& what, const QString& agentID,
        const std::function<void(QList<QJsonObject>& records, qsizetype index, const QString& stamp)>& act);

    VenkalFakeBackend& m_backend;
    QHash<QString, std::deque<Fault>> m_faults;
    QList<QJsonObject> m_seed;
    QHash<QString, QList<QJsonObject>> m_records;
    QHash<QString, int> m_creates;
    QStringList m_log;
    QDateTime m_lastChange;
    enum class Outage { none, cut, held };
    Outage m_outage = Outage::none;
};

} // namespace venkal::testing
