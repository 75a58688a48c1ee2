#include "platform/linux/x11/windows/x_frontmost_application_lookup.h"
#include "platform/linux/x11/events/xcb_basics.h"

#include "platform/linux/process_launch_date.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <deque>

namespace venkal {

namespace {

// A focus window is never deeper than this below its top-level window in practice; the bound
// keeps a hostile window tree from making the lookup walk for long.
constexpr int kFrontmostTreeDepthLimit = 32;
constexpr int kFrontmostClientSearchLimit = 256;

template <class Reply> struct FreeingReply {
    Reply* reply;
    ~FreeingReply() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

} // namespace

XFrontmostApplicationLookup::XFrontmostApplicationLookup(const QByteArray& displayName)
{
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (name.isEmpty()) {
        m_reason = QStringLiteral("no X display (DISPLAY is not set)");
        return;
    }
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_reason = QStringLiteral("cannot connect to the X display %1").arg(QString::fromLocal8Bit(name));
        return;
    }
    m_connection = connection;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    m_hasResourceExtension = xcbServerNamesClientProcesses(connection);
}

XFrontmostApplicationLookup::~XFrontmostApplicationLookup()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::uint32_t XFrontmostApplicationLookup::atom(const char* name)
{
    // An atom keeps its number for the server's lifetime.
    const QByteArray key(name);
    if (const auto known = m_atoms.constFind(key); known != m_atoms.cend())
        return *known;
    ++m_roundTrips;
    const std::uint32_t interned = xcbAtom(m_connection, name);
    if (interned != XCB_ATOM_NONE)
        m_atoms.insert(key, interned);
    return interned;
}

QByteArray XFrontmostApplicationLookup::property(
    std::uint32_t window, std::uint32_t property, std::uint32_t type, std::uint32_t maxBytes)
{
    if (property == XCB_ATOM_NONE)
        return {};
    ++m_roundTrips;
    FreeingReply<xcb_get_property_reply_t> reply { xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, (maxBytes + 3) / 4), nullptr) };
    if (!reply || reply->type == XCB_ATOM_NONE || (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type))
        return {};
    const int length = xcb_get_property_value_length(reply.reply);
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.reply)), length);
}

bool XFrontmostApplicationLookup::hasWmState(std::uint32_t window)
{
    if (m_wmState == XCB_ATOM_NONE)
        m_wmState = atom("WM_STATE");
    const std::uint32_t wmState = m_wmState;
    ++m_roundTrips;
    FreeingReply<xcb_get_property_reply_t> reply { xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr) };
    return reply && reply->type != XCB_ATOM_NONE;
}

// The client window (the one with WM_STATE) that `window` belongs to: itself or an ancestor
// below the root; else, for a window manager's frame, the first client inside it; without a
// window manager, the top-level window.
std::optional<std::uint32_t> XFrontmostApplicationLookup::clientWindowOf(std::uint32_t window)
{
    std::uint32_t current = window;
    for (int depth = 0; depth < kFrontmostTreeDepthLimit; ++depth) {
        if (current == m_root || current == XCB_WINDOW_NONE)
            return std::nullopt;
        if (hasWmState(current))
            return current;
        ++m_roundTrips;
        FreeingReply<xcb_query_tree_reply_t> tree {
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, current), nullptr)
        };
        if (!tree)
            return std::nullopt;
        if (tree->parent == m_root)
            break;
        current = tree->parent;
    }
    std::deque<std::uint32_t> queue { current };
    for (int visited = 0; !queue.empty() && visited < kFrontmostClientSearchLimit; ++visited) {
        const std::uint32_t next = queue.front();
        queue.pop_front();
        if (hasWmState(next))
            return next;
        ++m_roundTrips;
        FreeingReply<xcb_query_tree_reply_t> tree {
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, next), nullptr)
        };
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.reply);
        queue.insert(queue.end(), children, children + xcb_query_tree_children_length(tree.reply));
    }
    // No window manager marks clients: the top-level window is the client.
    return current;
}

std::optional<std::uint32_t> XFrontmostApplicationLookup::inputFocusWindow()
{
    if (!m_connection)
        return std::nullopt;
    ++m_roundTrips;
    FreeingReply<xcb_get_input_focus_reply_t> focus {
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)
    };
    // None and PointerRoot (1) name no window.
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return std::nullopt;
    return focus->focus;
}

std::optional<XFrontmostApplicationLookup::Window> XFrontmostApplicationLookup::frontmostWindow()
{
    if (!m_connection)
        return std::nullopt;
    const QByteArray active = property(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 4);
    if (active.size() == 4) {
        std::uint32_t window = 0;
        std::memcpy(&window, active.constData(), 4);
        // A window manager that keeps the property and names no window says nothing is active;
        // the input focus then sits on a window of its own, which is no application's.
        if (window == XCB_WINDOW_NONE)
            return std::nullopt;
        // Some window managers (openbox) keep naming the last active window after it is gone,
        // and the server gives its id range to the next client that connects: asked for the
        // gone window's client, the server would name that one.
        ++m_roundTrips;
        const FreeingReply<xcb_get_window_attributes_reply_t> attributes {
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr)
        };
        if (!attributes)
            return std::nullopt;
        return Window { window, Window::Source::activeWindow };
    }
    ++m_roundTrips;
    FreeingReply<xcb_get_input_focus_reply_t> focus {
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)
    };
    // None and PointerRoot (1) name no window.
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return std::nullopt;
    const auto client = clientWindowOf(focus->focus);
    if (!client)
        return std::nullopt;
    // A window manager that has not yet published the active window (it is still starting)
    // may already hold the input focus on a window of its own: that is no application's.
    const QByteArray check = property(m_root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 4);
    if (check.size() == 4) {
        std::uint32_t checkWindow = 0;
        std::memcpy(&checkWindow, check.constData(), 4);
        if (checkWindow != XCB_WINDOW_NONE) {
            const auto windowManager = processOf(checkWindow);
            if (windowManager && processOf(*client) == windowManager)
                return std::nullopt;
        }
    }
    return Window { *client, Window::Source::inputFocus };
}

std::optional<qint64> XFrontmostApplicationLookup::processOf(std::uint32_t window)
{
    if (m_hasResourceExtension) {
        ++m_roundTrips;
        if (const std::optional<std::uint32_t> pid = xcbClientProcess(m_connection, window))
            return qint64(*pid);
    }
    // A remote client, or a server without X-Resource: what the client says of itself.
    const QByteArray pid = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 4);
    if (pid.size() == 4) {
        std::uint32_t value = 0;
        std::memcpy(&value, pid.constData(), 4);
        if (value > 0)
            return qint64(value);
    }
    return std::nullopt;
}

std::optional<RunningApplication> XFrontmostApplicationLookup::applicationOfWindow(std::uint32_t window)
{
    if (!m_connection)
        return std::nullopt;
    const auto pid = processOf(window);
    if (!pid)
        return std::nullopt;
    // The same window of the same living process: the same application (its pid cannot have
    // been reused while it holds the window).
    if (m_lastApplication && m_lastApplication->window == window && m_lastApplication->processIdentifier == *pid)
        return m_lastApplication->application;
    RunningApplication application;
    application.processIdentifier = *pid;
    application.launchDate = processLaunchDate(*pid);

    // WM_CLASS: instance and class, each ending in a NUL.
    const QList<QByteArray> windowClass = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    const QString className = windowClass.size() >= 2 ? QString::fromLocal8Bit(windowClass.at(1)) : QString();
    const std::uint32_t utf8 = atom("UTF8_STRING");
    QString desktopId = QString::fromUtf8(property(window, atom("_GTK_APPLICATION_ID"), utf8));
    if (desktopId.isEmpty()) {
        desktopId = QString::fromUtf8(property(window, atom("_KDE_NET_WM_DESKTOP_FILE"), utf8));
        if (desktopId.endsWith(QStringLiteral(".desktop")))
            desktopId.chop(8);
    }
    if (!desktopId.isEmpty())
        application.bundleIdentifier = desktopId;
    else if (!className.isEmpty())
        application.bundleIdentifier = className;
    if (!className.isEmpty())
        application.localizedName = className;
    if (application.launchDate)
        m_lastApplication = KnownApplication { window, *pid, application };
    else
        m_lastApplication.reset();
    return application;
}

QList<std::uint32_t> XFrontmostApplicationLookup::clientWindowsTopFirst()
{
    // The stacking list runs bottom to top; a window manager without it still keeps the
    // mapping-order list.
    QByteArray list = property(m_root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW,
        4 * kFrontmostClientSearchLimit);
    if (list.isEmpty())
        list = property(m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4 * kFrontmostClientSearchLimit);
    QList<std::uint32_t> windows;
    for (qsizetype offset = list.size() / 4 * 4 - 4; offset >= 0; offset -= 4) {
        std::uint32_t window = 0;
        std::memcpy(&window, list.constData() + offset, 4);
        if (window != XCB_WINDOW_NONE)
            windows << window;
    }
    return windows;
}

bool XFrontmostApplicationLookup::activateApplication(const RunningApplication& application)
{
    if (!m_connection || application.processIdentifier <= 0)
        return false;
    // A pid the system handed to a later process names another application.
    if (application.launchDate && processLaunchDate(application.processIdentifier) != application.launchDate)
        return false;
    std::uint32_t target = XCB_WINDOW_NONE;
    for (const std::uint32_t window : clientWindowsTopFirst()) {
        if (processOf(window) == application.processIdentifier) {
            target = window;
            break;
        }
    }
    if (target == XCB_WINDOW_NONE)
        return false;
    std::uint32_t current = XCB_WINDOW_NONE;
    if (const QByteArray active = property(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 4); active.size() == 4)
        std::memcpy(&current, active.constData(), 4);
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // source indication: the user asked for it
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = current;
    const xcb_void_cookie_t sent = xcb_send_event_checked(m_connection, false, m_root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    ++m_roundTrips;
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, sent)) {
        std::free(error);
        return false;
    }
    return true;
}

std::optional<RunningApplication> XFrontmostApplicationLookup::frontmostApplication()
{
    if (const std::optional<std::optional<RunningApplication>> known = knownApplicationStillInFront())
        return *known;
    const auto window = frontmostWindow();
    return window ? applicationOfWindow(window->id) : std::nullopt;
}

std::optional<std::optional<RunningApplication>> XFrontmostApplicationLookup::knownApplicationStillInFront()
{
    if (!m_connection || !m_lastApplication || !m_hasResourceExtension)
        return std::nullopt;
    const std::uint32_t activeAtom = atom("_NET_ACTIVE_WINDOW");
    if (activeAtom == XCB_ATOM_NONE)
        return std::nullopt;
    const KnownApplication known = *m_lastApplication;
    // The three questions a lookup of the same window asks one after the other (which window is
    // active, whether the window known last still exists, whose it is) travel together: the
    // focus checks of a write ask several times within a few hundred milliseconds, and on a
    // busy server each round trip took tens of milliseconds of the write's window. The server
    // answers them in order, so the answers are those the three round trips would have given.
    const xcb_get_property_cookie_t active = xcb_get_property(m_connection, 0, m_root, activeAtom, XCB_ATOM_WINDOW, 0, 1);
    const xcb_get_window_attributes_cookie_t attributesAsked = xcb_get_window_attributes(m_connection, known.window);
    const unsigned int processAsked = xcbAskClientProcess(m_connection, known.window);
    ++m_roundTrips;
    const FreeingReply<xcb_get_property_reply_t> activeReply { xcb_get_property_reply(m_connection, active, nullptr) };
    const FreeingReply<xcb_get_window_attributes_reply_t> attributes {
        xcb_get_window_attributes_reply(m_connection, attributesAsked, nullptr)
    };
    const std::optional<std::uint32_t> process = xcbClientProcessAnswer(m_connection, processAsked);
    if (!activeReply || activeReply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(activeReply.reply) != 4)
        return std::nullopt;
    std::uint32_t window = 0;
    std::memcpy(&window, xcb_get_property_value(activeReply.reply), 4);
    // Another window in front, or the known one's id in other hands: the whole lookup.
    if (window != known.window || !attributes || !process || qint64(*process) != known.processIdentifier)
        return std::nullopt;
    return std::optional<RunningApplication>(known.application);
}

std::uint64_t XFrontmostApplicationLookup::roundTrips() const
{
    return m_roundTrips;
}

} // namespace venkal
