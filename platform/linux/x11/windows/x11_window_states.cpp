#include "platform/linux/x11/windows/x11_window_states.h"
#include "platform/linux/x11/events/xcb_basics.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace venkal::X11WindowStates {

namespace {

xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void askTheWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
    const std::array<std::uint32_t, 4>& data)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t at = 0; at < data.size(); ++at)
        message.data.data32[at] = data[at];
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

void keepOnAllDesktopsBeforeMap(QWindow& window)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t states = xcbAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = xcbAtom(connection, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = xcbAtom(connection, "_NET_WM_DESKTOP");
    if (states == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE)
        return;

    // Keep whatever states the window carries already; add sticky once.
    std::vector<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, id, states, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(data, data + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)));
        }
        std::free(reply);
    }
    if (std::find(atoms.begin(), atoms.end(), sticky) == atoms.end())
        atoms.push_back(sticky);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, states, XCB_ATOM_ATOM, 32, std::uint32_t(atoms.size()),
        atoms.data());
    const std::uint32_t allDesktops = 0xFFFFFFFFU;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(connection);
}

void moveToCurrentDesktop(QWindow& window)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return;
    const xcb_atom_t current = xcbAtom(connection, "_NET_CURRENT_DESKTOP");
    const xcb_atom_t desktop = xcbAtom(connection, "_NET_WM_DESKTOP");
    if (current == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t id = xcb_window_t(window.winId());
    // Both asked at once: the one wait covers the two answers.
    const xcb_get_property_cookie_t currentCookie = xcb_get_property(connection, 0, root, current, XCB_ATOM_CARDINAL, 0, 1);
    const xcb_get_property_cookie_t ownCookie = xcb_get_property(connection, 0, id, desktop, XCB_ATOM_CARDINAL, 0, 1);
    const auto valueOf = [&](xcb_get_property_cookie_t cookie) -> std::optional<std::uint32_t> {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (!reply)
            return std::nullopt;
        std::optional<std::uint32_t> value;
        if (reply->format == 32 && reply->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(reply) >= 4)
            value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    };
    const std::optional<std::uint32_t> now = valueOf(currentCookie);
    const std::optional<std::uint32_t> own = valueOf(ownCookie);
    constexpr std::uint32_t allDesktops = 0xFFFFFFFFU;
    if (!now || !own || *own == allDesktops || *own == *now)
        return;
    // The manager's own move, asked as a pager asks it (source 2): it keeps the window's other states.
    askTheWindowManager(connection, root, id, desktop, { *now, 2, 0, 0 });
}

void activateAsAskedFor(QWindow& window)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return;
    const xcb_atom_t active = xcbAtom(connection, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    askTheWindowManager(connection, root, xcb_window_t(window.winId()), active, { 2, XCB_CURRENT_TIME, 0, 0 });
}

} // namespace venkal::X11WindowStates
