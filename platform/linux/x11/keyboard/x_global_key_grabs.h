#pragma once

#include "platform/input/global_key_grabs.h"

#include <QSet>

#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace venkal {

// Root-window key grabs on a connection of our own, read on the GUI thread through a socket
// notifier. Detectable auto-repeat is asked for on this connection, so a held key sends one
// release only when it is let go; together with the held-key set, a held key presses once.
class XGlobalKeyGrabs final : public GlobalKeyGrabs {
    Q_OBJECT

public:
    // Opens `displayName` (the DISPLAY variable's when empty).
    explicit XGlobalKeyGrabs(const QByteArray& displayName = {}, QObject* parent = nullptr);

    // The display's connection and the server's first answers (the keyboard extension's
    // detectable auto-repeat), made on any thread: a start opens it ahead of the grabs, off the
    // GUI thread (PreparedForDisplay), and the grabs of that display made next take it.
    struct Connection {
        static std::shared_ptr<Connection> open(const QByteArray& displayName = {});
        ~Connection();
        xcb_connection_t* connection = nullptr;
        int error = 0;
        quint32 root = 0;
        bool detectableAutoRepeat = false;
    };
    ~XGlobalKeyGrabs() override;

    int connectionError() const override;
    Result<Done, qint32> grab(quint32 keycode, quint32 modifiers, quint32 lockModifiers) override;
    void ungrab(quint32 keycode, quint32 modifiers, quint32 lockModifiers) override;
    std::optional<QSet<quint32>> queryKeysDown() override;

    // Whether the server agreed to report held keys without fake releases.
    bool hasDetectableAutoRepeat() const { return m_detectableAutoRepeat; }

private:
    void readEvents();
    // Asks the server to send no repeated presses of a held key; false when it would not.
    static bool enableDetectableAutoRepeat(xcb_connection_t* connection);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    int m_connectionError = 0;
    bool m_detectableAutoRepeat = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QSet<quint32> m_heldGrabbedKeys;
};

} // namespace venkal
