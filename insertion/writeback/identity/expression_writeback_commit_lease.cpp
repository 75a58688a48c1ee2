#include "insertion/writeback/identity/expression_writeback_commit_lease.h"

namespace venkal {

bool ExpressionWritebackCommitLease::permits(const WritebackEffectKey& key, const TargetToken& token,
    quint64 nowUptimeNanoseconds, std::optional<quint64> currentInteractionRevision, bool enforceInteractionRevision,
    const std::optional<ExpressionWritebackPhysicalInputSnapshot>& currentPhysicalInputSnapshot,
    bool enforcePhysicalInputSnapshot) const
{
    // An enforced check needs both sides: two missing values prove nothing.
    if (enforceInteractionRevision
        && (!resultReadyInteractionRevision || !currentInteractionRevision
            || *resultReadyInteractionRevision != *currentInteractionRevision))
        return false;
    if (enforcePhysicalInputSnapshot
        && (!resultReadyPhysicalInputSnapshot || !currentPhysicalInputSnapshot
            || *resultReadyPhysicalInputSnapshot != *currentPhysicalInputSnapshot))
        return false;
    if (requestKey != key || targetToken != token)
        return false;
    if (!permitsWrite(protection))
        return false;
    return issuedAtUptimeNanoseconds <= nowUptimeNanoseconds && nowUptimeNanoseconds < expiresAtUptimeNanoseconds;
}

} // namespace venkal
