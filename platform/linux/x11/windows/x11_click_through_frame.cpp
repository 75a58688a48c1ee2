#include "platform/linux/x11/windows/x11_click_through_frame.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace venkal {

namespace {

xcb_connection_t* clickThroughConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// One per application: follows the frames of the windows it was told about, sees Qt's X
// events before Qt does and leaves every event to Qt.
class ClickThroughWatch : public QObject, public QAbstractNativeEventFilter {
public:
    struct Watched {
        QPointer<QWindow> window;
        xcb_window_t root = XCB_WINDOW_NONE;
        xcb_window_t frame = XCB_WINDOW_NONE;
        bool passes = false;
    };

    static ClickThroughWatch* instance(xcb_connection_t* connection)
    {
        if (!s_instance) {
            s_instance = new ClickThroughWatch(connection);
            qGuiApp->installNativeEventFilter(s_instance);
        }
        return s_instance;
    }

    ~ClickThroughWatch() override
    {
        if (s_instance == this)
            s_instance = nullptr;
    }

    bool usable() const { return m_shapeEvent != 0; }

    void setPasses(QWindow& window, bool passes)
    {
        const auto id = xcb_window_t(window.winId());
        auto found = m_watched.find(id);
        if (found == m_watched.end() || found->window != &window) {
            if (!passes)
                return;
            found = m_watched.insert(id, Watched { &window, XCB_WINDOW_NONE, XCB_WINDOW_NONE, false });
        }
        // Where the window sits now: it may be framed already.
        const xcb_window_t before = found->frame;
        const xcb_query_tree_cookie_t cookie = xcb_query_tree(m_connection, id);
        if (xcb_query_tree_reply_t* reply = xcb_query_tree_reply(m_connection, cookie, nullptr)) {
            found->root = reply->root;
            adoptParent(*found, reply->parent);
            std::free(reply);
        }
        const bool changed = found->passes != passes;
        found->passes = passes;
        if (found->frame != XCB_WINDOW_NONE && (changed || found->frame != before))
            shapeFrame(found->frame, passes);
        xcb_flush(m_connection);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (m_watched.isEmpty() || eventType != QByteArrayLiteral("xcb_generic_event_t"))
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int type = event->response_type & 0x7F;
        if (type == XCB_REPARENT_NOTIFY) {
            const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            // Delivered to the window itself (its structure events); the parents' copies are
            // not asked for.
            if (reparent->event != reparent->window)
                return false;
            Watched* watched = live(reparent->window);
            if (!watched)
                return false;
            adoptParent(*watched, reparent->parent);
            if (watched->passes && watched->frame != XCB_WINDOW_NONE)
                shapeFrame(watched->frame, true);
            xcb_flush(m_connection);
        } else if (type == m_shapeEvent) {
            const auto* shape = reinterpret_cast<const xcb_shape_notify_event_t*>(event);
            if (shape->shape_kind != XCB_SHAPE_SK_INPUT)
                return false;
            for (Watched& watched : m_watched) {
                if (watched.frame != shape->affected_window || !watched.passes)
                    continue;
                // The manager gave the frame its input back (it reshapes frames on a resize);
                // the empty shape set here comes back as shaped with no extent and stays.
                if (!shape->shaped || shape->extents_width != 0 || shape->extents_height != 0) {
                    shapeFrame(watched.frame, true);
                    xcb_flush(m_connection);
                }
            }
        }
        return false;
    }

private:
    explicit ClickThroughWatch(xcb_connection_t* connection) : QObject(qGuiApp), m_connection(connection)
    {
        const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
        if (shape && shape->present)
            m_shapeEvent = shape->first_event + XCB_SHAPE_NOTIFY;
    }

    Watched* live(xcb_window_t id)
    {
        const auto found = m_watched.find(id);
        if (found == m_watched.end())
            return nullptr;
        if (!found->window || xcb_window_t(found->window->winId()) != id) {
            // The window went away: a new window may get its id later.
            m_watched.erase(found);
            return nullptr;
        }
        return &*found;
    }

    void adoptParent(Watched& watched, xcb_window_t parent)
    {
        const xcb_window_t frame = parent == watched.root ? xcb_window_t(XCB_WINDOW_NONE) : parent;
        if (frame == watched.frame)
            return;
        watched.frame = frame;
        // Told of every later reshape of the frame by the manager.
        if (frame != XCB_WINDOW_NONE)
            xcb_shape_select_input(m_connection, frame, 1);
    }

    void shapeFrame(xcb_window_t frame, bool passes) const
    {
        if (passes)
            xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, frame, 0, 0, 0, nullptr);
        else
            xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, frame, 0, 0, XCB_PIXMAP_NONE);
    }

    static inline ClickThroughWatch* s_instance = nullptr;
    xcb_connection_t* m_connection = nullptr;
    int m_shapeEvent = 0;
    QHash<xcb_window_t, Watched> m_watched;
};

} // namespace

void X11ClickThroughFrame::setPassesClicks(QWindow& window, bool passes)
{
    xcb_connection_t* connection = clickThroughConnection();
    if (!connection)
        return;
    ClickThroughWatch* watch = ClickThroughWatch::instance(connection);
    if (!watch->usable())
        return;
    watch->setPasses(window, passes);
    // Qt gives a window that takes clicks again an input shape of the size it has at that
    // moment, which stays as the window grows (a panel turned into a larger card took no click
    // on its answers below the old edge): the window gets its default shape, its whole self.
    if (!passes && window.handle()) {
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, xcb_window_t(window.winId()), 0, 0, XCB_PIXMAP_NONE);
        xcb_flush(connection);
    }
}

} // namespace venkal
