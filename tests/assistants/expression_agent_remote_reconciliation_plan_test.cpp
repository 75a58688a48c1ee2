#include "assistants/sync/expression_agent_remote_reconciliation_plan.h"

#include "account/backend/exchange/backend_value_readers.h"
#include "app/assistants/agents/expression_agent_remote_sync_state.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using State = ExpressionAgentRemoteSyncState;
using Disposition = FirebaseAgentDeleteFailureDisposition;

FirebaseRemoteAgentRecord remoteRecord(const QUuid& id, const QString& status, const QString& name = {})
{
    FirebaseRemoteAgentRecord record;
    record.agentID = firebase_agent_wire::agentID(id);
    record.status = status;
    record.name = name;
    return record;
}

ExpressionAgent localAgentIn(State state, ExpressionAgentOrigin origin = ExpressionAgentOrigin::custom, bool builtIn = false)
{
    ExpressionAgent agent;
    agent.id = QUuid::createUuid();
    agent.remoteSyncState = state;
    agent.origin = origin;
    agent.isBuiltIn = builtIn;
    return agent;
}

QList<QUuid> idsOf(const QList<ExpressionAgent>& agents)
{
    QList<QUuid> ids;
    for (const ExpressionAgent& agent : agents)
        ids.append(agent.id);
    return ids;
}

TEST(ExpressionAgentRemoteReconciliation, StatusesAcrossTheTwoListings)
{
    const QUuid spaced = QUuid::createUuid();
    const QUuid deletedInActiveListing = QUuid::createUuid();
    const QUuid laterDeleted = QUuid::createUuid();
    const QUuid archived = QUuid::createUuid();
    const QUuid revived = QUuid::createUuid();
    FirebaseRemoteAgentRecord hyphenated = remoteRecord(QUuid::createUuid(), QStringLiteral("active"));
    const QUuid hyphenatedID = *firebaseUUID(hyphenated.agentID);
    hyphenated.agentID = hyphenatedID.toString(QUuid::WithoutBraces);
    FirebaseRemoteAgentRecord unreadable = remoteRecord(QUuid::createUuid(), QStringLiteral("active"));
    unreadable.agentID = QStringLiteral("not-an-id");

    const auto plan = ExpressionAgentRemoteReconciliationPlan::make({},
        { remoteRecord(spaced, QStringLiteral(" Active ")), remoteRecord(deletedInActiveListing, QStringLiteral("deleted")),
            remoteRecord(laterDeleted, QStringLiteral("active")), hyphenated, unreadable },
        { remoteRecord(laterDeleted, QStringLiteral("deleted")), remoteRecord(archived, QStringLiteral("archived")),
            remoteRecord(revived, QStringLiteral("deleted"), QStringLiteral("first")),
            remoteRecord(revived, QStringLiteral("active"), QStringLiteral("second")) },
        false);

    EXPECT_EQ(plan.knownRemoteAgentIDs, (QSet<QUuid> { spaced, deletedInActiveListing, laterDeleted, hyphenatedID, archived, revived }));
    EXPECT_EQ(plan.activeRemoteAgentIDs, (QSet<QUuid> { spaced, hyphenatedID, revived }));
    // Only a record that says deleted makes an assistant unavailable; "archived" is not a word
    // this client knows, so it changes nothing.
    EXPECT_EQ(plan.unavailableRemoteAgentIDs, (QSet<QUuid> { laterDeleted }));
    EXPECT_EQ(plan.terminalRemoteAgentIDs, (QSet<QUuid> { laterDeleted }));
    QStringList merged;
    for (const FirebaseRemoteAgentRecord& record : plan.mergedActiveRemoteAgents)
        merged.append(record.agentID);
    EXPECT_EQ(merged,
        (QStringList { firebase_agent_wire::agentID(spaced), hyphenated.agentID, firebase_agent_wire::agentID(revived) }));
    ASSERT_EQ(plan.remoteAgentsForDeleteRetry.size(), 6);
    // The revived id keeps its first place with its last record.
    EXPECT_EQ(plan.remoteAgentsForDeleteRetry.last().name, QStringLiteral("second"));
    EXPECT_EQ(plan.mergedActiveRemoteAgents.last().name, QStringLiteral("second"));

    // A pending delete of an id the backend holds in another state than deleted stays owed.
    EXPECT_EQ(plan.resolvedPendingRemoteDeleteAgentIDs({ laterDeleted, archived, QUuid::createUuid() }),
        QSet<QUuid> { laterDeleted });
}

TEST(ExpressionAgentRemoteReconciliation, LocalAssistantsByStateAndCompleteness)
{
    const QUuid goneRemotely = QUuid::createUuid();
    const QUuid activeRemotely = QUuid::createUuid();
    struct Case {
        const char* what;
        ExpressionAgent agent;
        bool complete;
        bool removed;
        bool confirmed;
        bool bootstrapped;
    };
    const auto with = [](ExpressionAgent agent, const QUuid& id) {
        agent.id = id;
        return agent;
    };
    const Case cases[] = {
        { "synced, deleted remotely, incomplete", with(localAgentIn(State::synced), goneRemotely), false, true, false, false },
        { "synced, unknown, incomplete: kept", localAgentIn(State::synced), false, false, false, false },
        { "synced, unknown, complete: removed", localAgentIn(State::synced), true, true, false, false },
        // A change not yet on the backend outlives the other device's delete: its upload makes it again.
        { "pending update, unknown, complete: kept", localAgentIn(State::pendingUpdate), true, false, false, false },
        { "failed update, unknown, complete: kept", localAgentIn(State::failedUpdate), true, false, false, false },
        { "pending update, deleted remotely: kept", with(localAgentIn(State::pendingUpdate), goneRemotely), false, false, false,
            false },
        { "failed update, deleted remotely: kept", with(localAgentIn(State::failedUpdate), goneRemotely), true, false, false,
            false },
        { "pending create, deleted remotely: kept", with(localAgentIn(State::pendingCreate), goneRemotely), true, false, false,
            false },
        { "failed create, deleted remotely: kept", with(localAgentIn(State::failedCreate), goneRemotely), false, false, false,
            false },
        { "local only, unknown, incomplete: waits", localAgentIn(State::localOnly), false, false, false, false },
        { "local only, unknown, complete: uploaded", localAgentIn(State::localOnly), true, false, false, true },
        { "market copy, unknown, complete: uploaded", localAgentIn(State::localOnly, ExpressionAgentOrigin::officialMarket), true,
            false, false, true },
        { "official agent is never uploaded", localAgentIn(State::localOnly, ExpressionAgentOrigin::officialAgent), true, false,
            false, false },
        { "pending create, unknown, complete: neither", localAgentIn(State::pendingCreate), true, false, false, false },
        { "failed create, unknown, complete: neither", localAgentIn(State::failedCreate), true, false, false, false },
        { "pending create, active remotely: confirmed", with(localAgentIn(State::pendingCreate), activeRemotely), false, false,
            true, false },
        { "built in with that id: nothing", with(localAgentIn(State::pendingCreate, ExpressionAgentOrigin::custom, true), activeRemotely),
            true, false, false, false },
        { "core built-in origin, deleted remotely: nothing",
            with(localAgentIn(State::synced, ExpressionAgentOrigin::coreBuiltin), goneRemotely), true, false, false, false },
    };
    for (const Case& c : cases) {
        const auto plan = ExpressionAgentRemoteReconciliationPlan::make({ c.agent },
            { remoteRecord(activeRemotely, QStringLiteral("active")) }, { remoteRecord(goneRemotely, QStringLiteral("deleted")) },
            c.complete);
        EXPECT_EQ(plan.localAgentIDsToRemove.contains(c.agent.id), c.removed) << c.what;
        EXPECT_EQ(idsOf(plan.localAgentsConfirmedRemoteActive).contains(c.agent.id), c.confirmed) << c.what;
        EXPECT_EQ(idsOf(plan.localAgentsToBootstrap).contains(c.agent.id), c.bootstrapped) << c.what;
    }

    const QUuid neverSeen = QUuid::createUuid();
    const auto complete = ExpressionAgentRemoteReconciliationPlan::make({}, {}, {}, true);
    EXPECT_EQ(complete.resolvedPendingRemoteDeleteAgentIDs({ neverSeen }), QSet<QUuid> { neverSeen });
    const auto incomplete = ExpressionAgentRemoteReconciliationPlan::make({}, {}, {}, false);
    EXPECT_TRUE(incomplete.resolvedPendingRemoteDeleteAgentIDs({ neverSeen }).isEmpty());
}

// A listing this client does not fully understand never deletes the person's assistants: a
// status it does not know, or none, keeps the local copy; only "deleted" (or absence from a
// complete listing) removes it.
TEST(ExpressionAgentRemoteReconciliation, AnUnknownOrMissingStatusNeverRemovesALocalAssistant)
{
    struct Case {
        const char* status;
        bool removed;
    };
    const Case cases[] { { "archived", false }, { "", false }, { "Disabled", false }, { "active", false }, { "deleted", true },
        { " DELETED ", true } };
    for (const Case& c : cases) {
        ExpressionAgent agent = localAgentIn(State::synced);
        const FirebaseRemoteAgentRecord record = remoteRecord(agent.id, QString::fromLatin1(c.status));
        for (const bool complete : { false, true }) {
            const auto listedBoth = ExpressionAgentRemoteReconciliationPlan::make({ agent }, { record }, { record }, complete);
            EXPECT_EQ(listedBoth.localAgentIDsToRemove.contains(agent.id), c.removed) << c.status << " complete " << complete;
            const auto lifecycleOnly = ExpressionAgentRemoteReconciliationPlan::make({ agent }, {}, { record }, complete);
            EXPECT_EQ(lifecycleOnly.localAgentIDsToRemove.contains(agent.id), c.removed) << c.status << " complete " << complete;
        }
    }
}

TEST(ExpressionAgentDeleteFailure, PermanentOnlyForManualInterventionOrAPermanentCode)
{
    const auto serverFailure = [](std::optional<QString> detail) {
        return FirebaseAgentServiceFailure { FirebaseAuthenticatedServiceError::serverError(
            FirebaseAuthenticatedServiceKind::agentDelete, 503, QStringLiteral("m"), std::move(detail)) };
    };
    struct Case {
        const char* what;
        FirebaseAgentServiceFailure failure;
        Disposition expected;
    };
    const Case cases[] = {
        { "manual intervention true", serverFailure(R"({"manual_intervention_required":true})"), Disposition::permanent },
        { "manual intervention 1", serverFailure(R"({"manual_intervention_required":1})"), Disposition::permanent },
        { "manual intervention Yes", serverFailure(R"({"manual_intervention_required":"  Yes "})"), Disposition::permanent },
        { "manual intervention No", serverFailure(R"({"manual_intervention_required":"No"})"), Disposition::transient },
        { "last hard delete code", serverFailure(R"({"hard_delete_last_error_code":"pending_authorization_cleanup_failed"})"),
            Disposition::permanent },
        { "a code in capitals", serverFailure(R"({"error_code":"STORAGE_IDENTITY_MISMATCH"})"), Disposition::permanent },
        { "a retryable code", serverFailure(R"({"error_code":"storage_delete_failed"})"), Disposition::transient },
        { "a storage code", serverFailure(R"({"storage_delete_errors":[{"error_code":"storage_bucket_not_configured"}]})"),
            Disposition::permanent },
        { "a storage list with a text in it",
            serverFailure(R"({"storage_delete_errors":[{"error_code":"storage_bucket_not_configured"},"x"]})"),
            Disposition::transient },
        { "plain text", serverFailure(QStringLiteral("manual_intervention_required")), Disposition::transient },
        { "empty detail", serverFailure(QStringLiteral("  ")), Disposition::transient },
        { "no detail", serverFailure(std::nullopt), Disposition::transient },
        { "transport", FirebaseAgentServiceFailure { BackendTransportError {} }, Disposition::transient },
        { "invalid response",
            FirebaseAgentServiceFailure { FirebaseAuthenticatedServiceError::invalidResponse(
                FirebaseAuthenticatedServiceKind::agentDelete) },
            Disposition::transient },
    };
    for (const Case& c : cases)
        EXPECT_EQ(deleteFailureDisposition(c.failure), c.expected) << c.what;
}

} // namespace
} // namespace venkal
