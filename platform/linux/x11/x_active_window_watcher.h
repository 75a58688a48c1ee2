#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

namespace venkal {

// Follows the window manager's active window (_NET_ACTIVE_WINDOW on the root window) on an X
// connection and a thread of its own, and emits `activeApplicationChanged` on the thread the
// watcher lives on (the GUI thread) with the process of the newly active window, or -1 when
// no process could be told. The process lookup takes round trips: it runs on the watcher's
// thread, never on the receiver's.
class XActiveWindowWatcher final : public QObject {
    Q_OBJECT
public:
    // `displayName` empty: $DISPLAY.
    explicit XActiveWindowWatcher(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~XActiveWindowWatcher() override;

    bool isAvailable() const;

signals:
    void activeApplicationChanged(qint64 processId);

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace venkal
