#pragma once

#include "platform/session/workspace_notices.h"

#include <QByteArray>

#include <memory>

namespace venkal {

class XActiveWindowWatcher;

// The workspace notices of an X display, from the process's one watcher of the root window
// (XActiveWindowWatcher::shared): _NET_CURRENT_DESKTOP changing is a desktop switch; a
// process whose last managed window was closed or whose every window is hidden is unavailable.
class X11WorkspaceNotices final : public WorkspaceNotices {
    Q_OBJECT
public:
    // `displayName` empty: $DISPLAY.
    explicit X11WorkspaceNotices(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~X11WorkspaceNotices() override;

    bool isAvailable() const;

private:
    std::shared_ptr<XActiveWindowWatcher> m_watcher;
};

} // namespace venkal
