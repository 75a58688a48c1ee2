#include "platform/linux/x11/xcb_basics.h"

#include <xcb/xcb.h>

#include <cstring>

namespace venkal {

std::uint32_t xcbAtom(xcb_connection_t* connection, const char* name, bool onlyIfExists)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, onlyIfExists ? 1 : 0, std::uint16_t(std::strlen(name)), name);
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

std::optional<std::uint32_t> xcbScreenRoot(xcb_connection_t* connection, int screenNumber)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return std::nullopt;
    return screens.data->root;
}

} // namespace venkal
