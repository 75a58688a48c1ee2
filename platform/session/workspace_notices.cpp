#include "platform/session/workspace_notices.h"

#include "platform/linux/x11/windows/x11_workspace_notices.h"

#include <QCoreApplication>
#include <QPointer>

namespace venkal {

WorkspaceNotices::~WorkspaceNotices() = default;

WorkspaceNotices* WorkspaceNotices::system()
{
    static QPointer<WorkspaceNotices> instance;
    if (!instance)
        instance = new X11WorkspaceNotices({}, QCoreApplication::instance());
    return instance;
}

} // namespace venkal

#include "moc_workspace_notices.cpp"
