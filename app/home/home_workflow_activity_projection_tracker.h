#pragma once

#include "app/home/home_workflow_activity_projection_scope.h"

#include <QHash>
#include <QUuid>

namespace venkal {

// Per running workflow, the accounting scope captured when it started, so that a late result is
// counted for the account and assistant it started under. A run's scope is removed when the
// run ends.
struct HomeWorkflowActivityProjectionTracker {
    QHash<QUuid, HomeWorkflowActivityProjectionScope> scopesByRunID;

    // The run ended (recorded, failed, cancelled or invalidated); a run never entered is ignored.
    void finish(const QUuid& runID) { scopesByRunID.remove(runID); }

    bool operator==(const HomeWorkflowActivityProjectionTracker&) const = default;
};

} // namespace venkal
