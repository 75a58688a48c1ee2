#include "assistants/sync/expression_agent_remote_reconciliation_plan.h"

#include "account/backend/exchange/backend_value_readers.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "app/assistants/agents/expression_agent_remote_sync_state.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcAgentReconciliation, "venkal.assistants.reconciliation")

using SyncState = ExpressionAgentRemoteSyncState;

// Records by id, each id at the place it was first given (again at the end once it was
// removed and given anew).
class RemoteAgentMap {
public:
    void note(const QUuid& id, const FirebaseRemoteAgentRecord& record)
    {
        if (!m_records.contains(id))
            m_order.append(id);
        m_records.insert(id, record);
    }
    void remove(const QUuid& id) { m_records.remove(id); }
    QSet<QUuid> ids() const
    {
        QSet<QUuid> ids;
        ids.reserve(m_records.size());
        for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
            ids.insert(it.key());
        return ids;
    }
    QList<FirebaseRemoteAgentRecord> ordered() const
    {
        QList<FirebaseRemoteAgentRecord> records;
        QSet<QUuid> taken;
        for (const QUuid& id : m_order) {
            const auto found = m_records.constFind(id);
            if (found != m_records.constEnd() && !taken.contains(id)) {
                taken.insert(id);
                records.append(*found);
            }
        }
        return records;
    }

private:
    QHash<QUuid, FirebaseRemoteAgentRecord> m_records;
    QList<QUuid> m_order;
};

QString remoteStatusWord(const FirebaseRemoteAgentRecord& record)
{
    return record.status.trimmed().toLower();
}

// A server's word as a log line may hold it: a short word of letters, else what kind it is.
QString loggedStatus(const QString& status)
{
    if (status.isEmpty())
        return QStringLiteral("none");
    static const QRegularExpression word(QStringLiteral("^[a-z_]{1,32}$"));
    return word.match(status).hasMatch() ? status : QStringLiteral("other");
}

bool isEligibleLocalAgent(const ExpressionAgent& agent)
{
    return !agent.isBuiltIn && agent.origin != ExpressionAgentOrigin::coreBuiltin;
}

bool reconciliationBool(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString word = value.toString().trimmed().toLower();
        return word == QLatin1String("1") || word == QLatin1String("true") || word == QLatin1String("yes");
    }
    return false;
}

const QSet<QString>& permanentDeleteErrorCodes()
{
    static const QSet<QString> codes { QStringLiteral("manual_intervention_required"),
        QStringLiteral("agent_hard_delete_manual_intervention_required"), QStringLiteral("storage_identity_mismatch"),
        QStringLiteral("storage_bucket_not_configured"), QStringLiteral("pending_authorization_cleanup_failed"),
        QStringLiteral("quota_reservation_identity_invalid") };
    return codes;
}

std::optional<QString> reconciliationCode(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return firebaseEnumSafeErrorCode(value.toString());
}

} // namespace

ExpressionAgentRemoteReconciliationPlan ExpressionAgentRemoteReconciliationPlan::make(const QList<ExpressionAgent>& localAgents,
    const QList<FirebaseRemoteAgentRecord>& activeRemoteAgents,
    const QList<FirebaseRemoteAgentRecord>& lifecycleRemoteAgents, bool lifecycleSnapshotIsComplete)
{
    RemoteAgentMap known;
    RemoteAgentMap active;
    QSet<QUuid> unavailable;
    QSet<QUuid> terminal;

    for (const FirebaseRemoteAgentRecord& record : activeRemoteAgents) {
        const std::optional<QUuid> id = firebaseUUID(record.agentID);
        if (!id)
            continue;
        // Listed, so the backend holds it, whatever its status says.
        known.note(*id, record);
        if (remoteStatusWord(record) == QLatin1String("active"))
            active.note(*id, record);
    }
    for (const FirebaseRemoteAgentRecord& record : lifecycleRemoteAgents) {
        const std::optional<QUuid> id = firebaseUUID(record.agentID);
        if (!id)
            continue;
        known.note(*id, record);
        const QString status = remoteStatusWord(record);
        if (status == QLatin1String("active")) {
            unavailable.remove(*id);
            terminal.remove(*id);
            active.note(*id, record);
            continue;
        }
        // Only a record that says it was deleted takes the assistant away here: a status this
        // client does not know, or none, may be a server's new word for one that is still in
        // use, and reading it as gone would delete what the person made.
        if (status != QLatin1String("deleted")) {
            qCInfo(lcAgentReconciliation).noquote() << QStringLiteral("agent_lifecycle_status_unknown status=%1 kept").arg(loggedStatus(status));
            continue;
        }
        unavailable.insert(*id);
        active.remove(*id);
        terminal.insert(*id);
    }

    ExpressionAgentRemoteReconciliationPlan plan;
    plan.lifecycleSnapshotIsComplete = lifecycleSnapshotIsComplete;
    plan.knownRemoteAgentIDs = known.ids();
    plan.activeRemoteAgentIDs = active.ids();
    plan.unavailableRemoteAgentIDs = unavailable;
    plan.terminalRemoteAgentIDs = terminal;
    plan.mergedActiveRemoteAgents = active.ordered();
    plan.remoteAgentsForDeleteRetry = known.ordered();

    for (const ExpressionAgent& agent : localAgents) {
        const SyncState state = agent.remoteSyncState;
        const bool knownRemotely = plan.knownRemoteAgentIDs.contains(agent.id);
        if (isEligibleLocalAgent(agent)) {
            // A change saved here and not yet on the backend is the person's newest text: a
            // listing that no longer holds the assistant (another device deleted it) must not
            // take it away with that text. Its owed upload makes it again there.
            const bool owesChange = state == SyncState::pendingCreate || state == SyncState::pendingUpdate
                || state == SyncState::failedCreate || state == SyncState::failedUpdate;
            const bool goneRemotely = unavailable.contains(agent.id)
                || (lifecycleSnapshotIsComplete && state == SyncState::synced && !knownRemotely);
            if (goneRemotely && !owesChange)
                plan.localAgentIDsToRemove.insert(agent.id);
            const bool notYetUploaded
                = state == SyncState::localOnly || state == SyncState::pendingCreate || state == SyncState::failedCreate;
            if (notYetUploaded && plan.activeRemoteAgentIDs.contains(agent.id))
                plan.localAgentsConfirmedRemoteActive.append(agent);
        }
        const bool bootstrapOrigin
            = agent.origin == ExpressionAgentOrigin::custom || agent.origin == ExpressionAgentOrigin::officialMarket;
        if (lifecycleSnapshotIsComplete && !agent.isBuiltIn && bootstrapOrigin && state == SyncState::localOnly
            && !knownRemotely)
            plan.localAgentsToBootstrap.append(agent);
    }
    return plan;
}

QSet<QUuid> ExpressionAgentRemoteReconciliationPlan::resolvedPendingRemoteDeleteAgentIDs(const QSet<QUuid>& pending) const
{
    QSet<QUuid> resolved;
    for (const QUuid& id : pending) {
        if (terminalRemoteAgentIDs.contains(id) || (lifecycleSnapshotIsComplete && !knownRemoteAgentIDs.contains(id)))
            resolved.insert(id);
    }
    return resolved;
}

FirebaseAgentDeleteFailureDisposition deleteFailureDisposition(const FirebaseAgentServiceFailure& failure)
{
    using Disposition = FirebaseAgentDeleteFailureDisposition;
    const auto* error = std::get_if<FirebaseAuthenticatedServiceError>(&failure);
    if (!error || error->errorCase() != FirebaseAuthenticatedServiceError::Case::serverError || !error->server()
        || !error->server()->detail)
        return Disposition::transient;
    const QString detail = error->server()->detail->trimmed();
    if (detail.isEmpty())
        return Disposition::transient;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(detail.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Disposition::transient;
    const QJsonObject answer = document.object();
    if (reconciliationBool(answer.value(QLatin1String("manual_intervention_required"))))
        return Disposition::permanent;

    QStringList codes;
    for (const char* key : { "error_code", "deletion_error_code", "hard_delete_error_code", "hard_delete_last_error_code" }) {
        if (const std::optional<QString> code = reconciliationCode(answer.value(QLatin1String(key))))
            codes.append(*code);
    }
    const QJsonValue storage = answer.value(QLatin1String("storage_delete_errors"));
    if (storage.isArray()) {
        const QJsonArray elements = storage.toArray();
        if (std::all_of(elements.begin(), elements.end(), [](const QJsonValue& element) { return element.isObject(); })) {
            for (const QJsonValue& element : elements) {
                if (const auto code = reconciliationCode(element.toObject().value(QLatin1String("error_code"))))
                    codes.append(*code);
            }
        }
    }
    const QSet<QString>& permanent = permanentDeleteErrorCodes();
    return std::any_of(codes.cbegin(), codes.cend(), [&](const QString& code) { return permanent.contains(code); })
        ? Disposition::permanent
        : Disposition::transient;
}

} // namespace venkal
