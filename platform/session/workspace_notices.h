#pragma once

#include <QObject>

namespace venkal {

// Notices of the user's workspace: the current desktop (workspace) changed; an application was
// hidden (its every window minimized) or went away (its last window closed). Delivered on the
// GUI thread. A desktop that cannot tell one of them never sends it.
class WorkspaceNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WorkspaceNotices() override;

    // The desktop's notices for the process, made on first use as a child of the application
    // object (so it ends with it).
    static WorkspaceNotices* system();

signals:
    void activeSpaceDidChange();
    void applicationBecameUnavailable(qint64 processId);
};

} // namespace venkal
