#include "platform/linux/x11/windows/x11_window_states.h"
#include "platform/linux/x11/events/xcb_basics.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace venkal::X11WindowStates {

namespace {

} // namespace

void keepOnAllDesktopsBeforeMap(QWindow& window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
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

} // namespace venkal::X11WindowStates
