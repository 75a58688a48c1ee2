#include "platform/linux/x11/windows/x11_all_desktops_keeper.h"
#include "platform/linux/x11/events/xcb_basics.h"

#include "platform/linux/x11/windows/x11_window_states.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace venkal {

namespace {

constexpr std::uint32_t kKeeperAllDesktops = 0xFFFFFFFFU;
// The source indication of a request from an ordinary application.
constexpr std::uint32_t kKeeperSourceApplication = 1;
constexpr std::uint32_t kKeeperStateAdd = 1;
constexpr int kKeeperRequestsPerShow = 8;

xcb_connection_t* keeperConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// One per application: sees Qt's X events before Qt does and leaves every event to Qt.
class KeeperWatch : public QObject, public QAbstractNativeEventFilter {
public:
    struct Kept {
        QPointer<QWindow> window;
        xcb_window_t root = XCB_WINDOW_NONE;
        int requests = 0;
    };

    static KeeperWatch* instance(xcb_connection_t* connection)
    {
        if (!s_instance) {
            s_instance = new KeeperWatch(connection);
            qGuiApp->installNativeEventFilter(s_instance);
        }
        return s_instance;
    }
    static KeeperWatch* existing() { return s_instance; }

    ~KeeperWatch() override
    {
        if (s_instance == this)
            s_instance = nullptr;
    }

    bool atomsKnown() const { return m_desktop != XCB_ATOM_NONE && m_state != XCB_ATOM_NONE && m_sticky != XCB_ATOM_NONE; }

    void keep(QWindow& window)
    {
        const auto id = xcb_window_t(window.winId());
        xcb_window_t root = XCB_WINDOW_NONE;
        const xcb_query_tree_cookie_t cookie = xcb_query_tree(m_connection, id);
        if (xcb_query_tree_reply_t* reply = xcb_query_tree_reply(m_connection, cookie, nullptr)) {
            root = reply->root;
            std::free(reply);
        }
        if (root == XCB_WINDOW_NONE)
            return;
        m_kept.insert(id, Kept { &window, root, 0 });
    }
    void release(const QWindow& window) { m_kept.remove(xcb_window_t(window.winId())); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (m_kept.isEmpty() || eventType != QByteArrayLiteral("xcb_generic_event_t"))
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->atom != m_wmState && notify->atom != m_frameExtents && notify->atom != m_desktop)
            return false;
        const auto found = m_kept.find(notify->window);
        if (found == m_kept.end())
            return false;
        if (!found->window || xcb_window_t(found->window->winId()) != notify->window) {
            // The window went away without a hide: a new window may get its id later.
            m_kept.remove(notify->window);
            return false;
        }
        // A manager that answers the request by setting another desktop again would otherwise
        // be asked for ever: a few requests per show are all a withdrawal race needs.
        if (found->requests < kKeeperRequestsPerShow && !onAllDesktops(notify->window)) {
            ++found->requests;
            askToKeep(notify->window, found->root);
        }
        return false;
    }

private:
    explicit KeeperWatch(xcb_connection_t* connection) : QObject(qGuiApp), m_connection(connection)
    {
        m_wmState = xcbAtom(connection, "WM_STATE");
        m_frameExtents = xcbAtom(connection, "_NET_FRAME_EXTENTS");
        m_desktop = xcbAtom(connection, "_NET_WM_DESKTOP");
        m_state = xcbAtom(connection, "_NET_WM_STATE");
        m_sticky = xcbAtom(connection, "_NET_WM_STATE_STICKY");
    }

    bool onAllDesktops(xcb_window_t window) const
    {
        bool all = false;
        const xcb_get_property_cookie_t cookie = xcb_get_property(m_connection, 0, window, m_desktop, XCB_ATOM_CARDINAL, 0, 1);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr)) {
            if (reply->format == 32 && xcb_get_property_value_length(reply) >= int(sizeof(std::uint32_t)))
                all = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) == kKeeperAllDesktops;
            std::free(reply);
        }
        return all;
    }

    // The requests a managed window sends to move itself: its desktop, then its sticky state.
    void askToKeep(xcb_window_t window, xcb_window_t root) const
    {
        X11WindowStates::askTheWindowManager(m_connection, root, window, m_desktop, { kKeeperAllDesktops, kKeeperSourceApplication, 0, 0 });
        X11WindowStates::askTheWindowManager(
            m_connection, root, window, m_state, { kKeeperStateAdd, m_sticky, XCB_ATOM_NONE, kKeeperSourceApplication });
    }

    static inline KeeperWatch* s_instance = nullptr;
    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
    xcb_atom_t m_frameExtents = XCB_ATOM_NONE;
    xcb_atom_t m_desktop = XCB_ATOM_NONE;
    xcb_atom_t m_state = XCB_ATOM_NONE;
    xcb_atom_t m_sticky = XCB_ATOM_NONE;
    QHash<xcb_window_t, Kept> m_kept;
};

} // namespace

void X11AllDesktopsKeeper::keep(QWindow& window)
{
    X11WindowStates::keepOnAllDesktopsBeforeMap(window);
    xcb_connection_t* connection = keeperConnection();
    if (!connection)
        return;
    KeeperWatch* watch = KeeperWatch::instance(connection);
    if (watch->atomsKnown())
        watch->keep(window);
}

void X11AllDesktopsKeeper::release(QWindow& window)
{
    if (KeeperWatch* watch = KeeperWatch::existing())
        watch->release(window);
}

} // namespace venkal
