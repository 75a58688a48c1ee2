#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

namespace venkal {

// Follows what the window manager says on the root window, on an X connection and a thread of
// its own, and tells it on the thread the watcher lives on (the GUI thread):
// - the active window (_NET_ACTIVE_WINDOW): `activeApplicationChanged` with the process of the
//   newly active window, or -1 when no process could be told;
// - the current desktop (_NET_CURRENT_DESKTOP): `currentDesktopChanged` with its number;
// - the managed windows (_NET_CLIENT_LIST and each one's _NET_WM_STATE):
//   `applicationBecameUnavailable` with a process whose last managed window went away or
//   whose every window is now hidden (iconified).
// The lookups take round trips: they run on the watcher's thread, never on the receiver's.
class XActiveWindowWatcher final : public QObject {
    Q_OBJECT
public:
    // `displayName` empty: $DISPLAY.
    explicit XActiveWindowWatcher(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~XActiveWindowWatcher() override;

    // The one watcher of the display in this process, made on first use and shared by every
    // caller that holds it (GUI thread).
    static std::shared_ptr<XActiveWindowWatcher> shared(const QByteArray& displayName = {});

    bool isAvailable() const;

signals:
    void activeApplicationChanged(qint64 processId);
    void currentDesktopChanged(qint64 desktop);
    void applicationBecameUnavailable(qint64 processId);

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace venkal
