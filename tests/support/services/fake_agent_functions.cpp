#include "tests/support/services/fake_agent_functions.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace venkal::testing {

namespace {

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

LoopbackHttpResponse agentError(int status, const char* code)
{
    return LoopbackHttpResponse::json(status, compactJson({ { QStringLiteral("error"), QString::fromLatin1(code) } }));
}

qsizetype indexOfAgent(const QList<QJsonObject>& records, const QString& id)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].value(QStringLiteral("agent_id")).toString() == id)
            return i;
    }
    return -1;
}

} // namespace

const QStringList& FakeAgentFunctions::operations()
{
    static const QStringList names { QStringLiteral("agent_list"), QStringLiteral("agent_create_with_pending_files"),
        QStringLiteral("agent_update"), QStringLiteral("agent_delete") };
    return names;
}

std::optional<FakeAgentFunctions::Fault> FakeAgentFunctions::faultNamed(const QString& name)
{
    static const QHash<QString, Fault> faults { { QStringLiteral("not_found"), Fault::notFound },
        { QStringLiteral("empty_502"), Fault::emptyBadGateway }, { QStringLiteral("deferred_delete"), Fault::deferredDelete },
        { QStringLiteral("not_json"), Fault::notJson }, { QStringLiteral("held"), Fault::held },
        { QStringLiteral("closed_unanswered"), Fault::closedUnanswered } };
    if (const auto found = faults.constFind(name); found != faults.constEnd())
        return *found;
    return std::nullopt;
}

FakeAgentFunctions::FakeAgentFunctions(VenkalFakeBackend& backend) : m_backend(backend)
{
    for (const QString& operation : operations()) {
        for (const QString& name : { operation, operation + QStringLiteral("_test") }) {
            backend.server().route("POST", QByteArray("/") + name.toLatin1(),
                [this, operation](const LoopbackHttpRequest& request) { return answer(operation, request); });
        }
    }
}

void FakeAgentFunctions::scriptNext(const QString& operation, Fault fault)
{
    m_faults[operation].push_back(fault);
}

void FakeAgentFunctions::seed(const QList<QJsonObject>& records)
{
    m_seed = records;
}

void FakeAgentFunctions::store(const QString& account, const QJsonObject& record)
{
    QList<QJsonObject>& records = accountRecords(account);
    if (const qsizetype index = indexOfAgent(records, record.value(QStringLiteral("agent_id")).toString()); index >= 0)
        records[index] = record;
    else
        records.append(record);
}

QString FakeAgentFunctions::nextChangeTime()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_lastChange.isValid() && now <= m_lastChange)
        now = m_lastChange.addMSecs(1);
    m_lastChange = now;
    return now.toString(Qt::ISODateWithMs);
}

bool FakeAgentFunctions::actElsewhere(const QString& what, const QString& agentID,
    const std::function<void(QList<QJsonObject>& records, qsizetype index, const QString& stamp)>& act)
{
    bool acted = false;
    const QString stamp = nextChangeTime();
    for (auto account = m_records.begin(); account != m_records.end(); ++account) {
        const qsizetype index = indexOfAgent(account.value(), agentID);
        if (agentID.isEmpty() || index < 0)
            continue;
        act(account.value(), index, stamp);
        acted = true;
    }
    m_log.append(what + QLatin1Char(' ') + agentID + (acted ? QStringLiteral(" -> 200") : QStringLiteral(" -> 404")));
    return acted;
}

bool FakeAgentFunctions::changeElsewhere(const QJsonObject& fields)
{
    return actElsewhere(QStringLiteral("changed elsewhere"), fields.value(QStringLiteral("agent_id")).toString(),
        [&fields](QList<QJsonObject>& records, qsizetype index, const QString& stamp) {
            QJsonObject& record = records[index];
            for (auto field = fields.begin(); field != fields.end(); ++field)
                record.insert(field.key(), field.value());
            record.insert(QStringLiteral("updated_at"), stamp);
        });
}

bool FakeAgentFunctions::deleteElsewhere(const QString& agentID, bool hard)
{
    return actElsewhere(QStringLiteral("deleted elsewhere"), agentID,
        [hard](QList<QJsonObject>& records, qsizetype index, const QString& stamp) {
            if (hard) {
                records.removeAt(index);
                return;
            }
            records[index].insert(QStringLiteral("status"), QStringLiteral("deleted"));
            records[index].insert(QStringLiteral("updated_at"), stamp);
        });
}

QList<QJsonObject> FakeAgentFunctions::records(const QString& account) const
{
    return m_records.value(account, m_seed);
}

QList<QJsonObject>& FakeAgentFunctions::accountRecords(const QString& account)
{
    if (!m_records.contains(account))
        m_records.insert(account, m_seed);
    return m_records[account];
}

QJsonObject FakeAgentFunctions::snapshot() const
{
    QJsonObject creates;
    for (auto it = m_creates.cbegin(); it != m_creates.cend(); ++it)
        creates.insert(it.key(), it.value());
    QJsonObject accounts;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        QJsonArray list;
        for (const QJsonObject& record : it.value())
            list.append(record);
        accounts.insert(it.key(), list);
    }
    return { { QStringLiteral("creates"), creates }, { QStringLiteral("accounts"), accounts },
        { QStringLiteral("log"), QJsonArray::fromStringList(m_log) } };
}

LoopbackHttpResponse FakeAgentFunctions::answer(const QString& operation, const LoopbackHttpRequest& request)
{
    if (m_outage != Outage::none) {
        const bool held = m_outage == Outage::held;
        m_log.append(operation + (held ? QStringLiteral(" -> outage held") : QStringLiteral(" -> outage")));
        const auto cutOff = [] {
            LoopbackHttpResponse cut;
            cut.raw = QByteArray();
            return cut;
        };
        return held ? m_backend.holdFunctionAnswer(cutOff) : cutOff();
    }
    const std::optional<QString> account = m_backend.accountForRequest(request);
    if (!account) {
        m_log.append(operation + QStringLiteral(" -> 401"));
        return LoopbackHttpResponse::json(401, R"({"error":"The ID token was refused.","error_code":"unauthorized"})");
    }
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString id = body.value(QStringLiteral("agent_id")).toString();
    const QString subject = operation == QLatin1String("agent_list")
        ? QString::number(body.value(QStringLiteral("page_size")).toInt())
        : id;

    std::optional<Fault> fault;
    if (auto queued = m_faults.find(operation); queued != m_faults.end() && !queued->empty()) {
        fault = queued->front();
        queued->pop_front();
    }
    const auto logged = [&](LoopbackHttpResponse response) {
        m_log.append(operation + QLatin1Char(' ') + subject + QStringLiteral(" -> ") + QString::number(response.status));
        return response;
    };
    if (fault == Fault::notFound)
        return logged(agentError(404, "agent_not_found"));
    if (fault == Fault::emptyBadGateway)
        return logged(LoopbackHttpResponse::json(502, QByteArray()));
    if (fault == Fault::notJson)
        return logged(LoopbackHttpResponse::text(200, "<html>not json</html>"));
    if (fault == Fault::deferredDelete) {
        return logged(LoopbackHttpResponse::json(503,
            compactJson({ { QStringLiteral("deleted"), false }, { QStringLiteral("deletion_pending"), true },
                { QStringLiteral("retryable"), true }, { QStringLiteral("error_code"), QStringLiteral("delete_agent_failed") },
                { QStringLiteral("hard_delete_error_code"), QStringLiteral("agent_hard_delete_quiescing") } })));
    }

    QList<QJsonObject>& records = accountRecords(*account);
    const QString now = operation == QLatin1String("agent_list") ? QString() : nextChangeTime();
    LoopbackHttpResponse response;
    if (operation == QLatin1String("agent_list")) {
        const bool includeDeleted = body.value(QStringLiteral("include_deleted")).toBool();
        const int pageSize = std::clamp(body.value(QStringLiteral("page_size")).toInt(), 1, 200);
        QJsonArray listed;
        qsizetype matching = 0;
        for (const QJsonObject& record : records) {
            if (!includeDeleted && record.value(QStringLiteral("status")).toString() == QLatin1String("deleted"))
                continue;
            ++matching;
            if (listed.size() < pageSize)
                listed.append(record);
        }
        response = LoopbackHttpResponse::json(200,
            compactJson({ { QStringLiteral("agents"), listed }, { QStringLiteral("complete"), matching <= pageSize } }));
    } else if (operation == QLatin1String("agent_create_with_pending_files")) {
        if (id.isEmpty())
            return logged(agentError(400, "agent_id_required"));
        m_creates[id] += 1;
        QJsonObject record = body;
        record.insert(QStringLiteral("status"), QStringLiteral("active"));
        record.insert(QStringLiteral("created_at"), now);
        record.insert(QStringLiteral("updated_at"), now);
        if (const qsizetype index = indexOfAgent(records, id); index >= 0)
            records[index] = record;
        else
            records.append(record);
        response = LoopbackHttpResponse::json(200,
            compactJson({ { QStringLiteral("agent_id"), id }, { QStringLiteral("name"), record.value(QStringLiteral("name")) },
                { QStringLiteral("agent_type"), record.value(QStringLiteral("agent_type")) },
                { QStringLiteral("input_language"), record.value(QStringLiteral("input_language")) },
                { QStringLiteral("output_language"), record.value(QStringLiteral("output_language")) } }));
    } else if (operation == QLatin1String("agent_update")) {
        const qsizetype index = indexOfAgent(records, id);
        if (index < 0 || records[index].value(QStringLiteral("status")).toString() == QLatin1String("deleted"))
            return logged(agentError(404, "agent_not_found"));
        QJsonObject record = records[index];
        for (auto it = body.begin(); it != body.end(); ++it)
            record.insert(it.key(), it.value());
        record.insert(QStringLiteral("updated_at"), now);
        records[index] = record;
        response = LoopbackHttpResponse::json(200, compactJson({ { QStringLiteral("agent"), record } }));
    } else {
        const qsizetype index = indexOfAgent(records, id);
        if (index < 0)
            return logged(agentError(404, "agent_not_found"));
        if (body.value(QStringLiteral("hard_delete")).toBool()) {
            records.removeAt(index);
        } else {
            records[index].insert(QStringLiteral("status"), QStringLiteral("deleted"));
            records[index].insert(QStringLiteral("updated_at"), now);
        }
        response = LoopbackHttpResponse::json(200, R"({"deleted":true})");
    }
    if (fault == Fault::closedUnanswered) {
        m_log.append(operation + QLatin1Char(' ') + subject + QStringLiteral(" -> closed"));
        LoopbackHttpResponse closed;
        closed.raw = QByteArray();
        return closed;
    }
    if (fault == Fault::held) {
        m_log.append(operation + QLatin1Char(' ') + subject + QStringLiteral(" -> held"));
        return m_backend.holdFunctionAnswer([response] { return response; });
    }
    return logged(response);
}

} // namespace venkal::testing
