#pragma once

#include "platform/session/workspace_notices.h"

namespace venkal {

// Workspace notices that a test sends by hand.
class ScriptedWorkspaceNotices final : public WorkspaceNotices {
    Q_OBJECT
public:
    using WorkspaceNotices::WorkspaceNotices;

    void postActiveSpaceDidChange() { emit activeSpaceDidChange(); }
    void postApplicationBecameUnavailable(qint64 processId) { emit applicationBecameUnavailable(processId); }
};

} // namespace venkal
