#pragma once

#include "assistants/sync/firebase_agent_service.h"

#include <QList>
#include <QSet>
#include <QUuid>

namespace venkal {

// What one sync pass learns from the backend's two listings (the active one, and the
// lifecycle one that also holds deleted assistants with their status) about the user's local
// custom assistants. Pure: it reads nothing else and cannot fail. Records whose id is neither
// a UUID nor 32 hexadecimal digits are passed over.
struct ExpressionAgentRemoteReconciliationPlan {
    bool lifecycleSnapshotIsComplete = false;
    QSet<QUuid> knownRemoteAgentIDs;
    QSet<QUuid> activeRemoteAgentIDs;
    // Last seen in the lifecycle listing with a status other than active; terminal: "deleted".
    QSet<QUuid> unavailableRemoteAgentIDs;
    QSet<QUuid> terminalRemoteAgentIDs;
    // One record per id in the order the id was first seen: the active ones, and every known one.
    QList<FirebaseRemoteAgentRecord> mergedActiveRemoteAgents;
    QList<FirebaseRemoteAgentRecord> remoteAgentsForDeleteRetry;
    // The backend no longer has these (an unavailable id; with a complete lifecycle listing also
    // a synced one it never listed). One with a change still owed to the backend is never among
    // them: its upload makes it again there.
    QSet<QUuid> localAgentIDsToRemove;
    // Not yet marked as uploaded, but the backend holds them as active.
    QList<ExpressionAgent> localAgentsConfirmedRemoteActive;
    // Local-only assistants the backend has never seen (a complete listing only).
    QList<ExpressionAgent> localAgentsToBootstrap;

    static ExpressionAgentRemoteReconciliationPlan make(const QList<ExpressionAgent>& localAgents,
        const QList<FirebaseRemoteAgentRecord>& activeRemoteAgents,
        const QList<FirebaseRemoteAgentRecord>& lifecycleRemoteAgents, bool lifecycleSnapshotIsComplete);

    // The pending backend removals that need not be sent any more: the backend has the
    // assistant as deleted, or (a complete listing) does not know it at all.
    QSet<QUuid> resolvedPendingRemoteDeleteAgentIDs(const QSet<QUuid>& pending) const;
};

// Whether a failed backend removal is worth trying again.
enum class FirebaseAgentDeleteFailureDisposition { transient, permanent };

// Permanent when the server's answer asks for manual intervention or names a code that no
// retry mends; every other failure (transport, unreadable answers included) is transient.
FirebaseAgentDeleteFailureDisposition deleteFailureDisposition(const FirebaseAgentServiceFailure& failure);

} // namespace venkal
