#include "platform/linux/x11/windows/x11_workspace_notices.h"

#include "platform/linux/x11/windows/x_active_window_watcher.h"

namespace venkal {

X11WorkspaceNotices::X11WorkspaceNotices(const QByteArray& displayName, QObject* parent)
    : WorkspaceNotices(parent)
    , m_watcher(XActiveWindowWatcher::shared(displayName))
{
    connect(m_watcher.get(), &XActiveWindowWatcher::currentDesktopChanged, this, [this] { emit activeSpaceDidChange(); });
    connect(m_watcher.get(), &XActiveWindowWatcher::applicationBecameUnavailable, this,
        &WorkspaceNotices::applicationBecameUnavailable);
}

X11WorkspaceNotices::~X11WorkspaceNotices() = default;

bool X11WorkspaceNotices::isAvailable() const
{
    return m_watcher->isAvailable();
}

} // namespace venkal

#include "moc_x11_workspace_notices.cpp"
