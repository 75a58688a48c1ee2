#include "platform/linux/x11/events/xcb_basics.h"

#include <poll.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstring>
#include <utility>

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

bool xcbServerNamesClientProcesses(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* resource = xcb_get_extension_data(connection, &xcb_res_id);
    if (!resource || !resource->present)
        return false;
    const XcbReply<xcb_res_query_version_reply_t> version(xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr));
    // Client ids (and with them the pid) came with version 1.2.
    return version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
}

std::optional<std::uint32_t> xcbClientProcess(xcb_connection_t* connection, std::uint32_t resource)
{
    return xcbClientProcessAnswer(connection, xcbAskClientProcess(connection, resource));
}

unsigned int xcbAskClientProcess(xcb_connection_t* connection, std::uint32_t resource)
{
    const xcb_res_client_id_spec_t spec { resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID };
    return xcb_res_query_client_ids(connection, 1, &spec).sequence;
}

std::optional<std::uint32_t> xcbClientProcessAnswer(xcb_connection_t* connection, unsigned int asked)
{
    const XcbReply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids_cookie_t { asked }, nullptr));
    if (!reply)
        return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && xcb_res_client_id_value_value_length(it.data) >= 1) {
            if (const std::uint32_t pid = *xcb_res_client_id_value_value(it.data); pid > 0)
                return pid;
        }
    }
    return std::nullopt;
}

XcbLazyDisplay::XcbLazyDisplay(QByteArray display) : m_display(std::move(display)) { }

XcbLazyDisplay::~XcbLazyDisplay()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

XcbLazyDisplay::Use XcbLazyDisplay::use()
{
    if (m_connection && xcb_connection_has_error(m_connection) == 0)
        return Use::ready;
    if (m_connection)
        xcb_disconnect(m_connection);
    int screenNumber = 0;
    m_connection = xcb_connect(m_display.isEmpty() ? nullptr : m_display.constData(), &screenNumber);
    std::optional<std::uint32_t> root;
    if (xcb_connection_has_error(m_connection) == 0)
        root = xcbScreenRoot(m_connection, screenNumber);
    if (!root) {
        // Kept no further: the next use tries again from the start.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return Use::unavailable;
    }
    m_root = *root;
    return Use::opened;
}

XcbEventWait::XcbEventWait(xcb_connection_t* connection, int wakeFd) : m_connection(connection), m_wakeFd(wakeFd) { }

XcbEventWait::~XcbEventWait()
{
    std::free(m_held);
}

bool XcbEventWait::wait(int timeoutMs)
{
    if (m_held)
        return true;
    m_held = xcb_poll_for_queued_event(m_connection);
    if (m_held)
        return true;
    pollfd fds[2] = { { xcb_get_file_descriptor(m_connection), POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
    const int ready = ::poll(fds, m_wakeFd >= 0 ? 2 : 1, timeoutMs);
    // Interrupted: the caller's loop finds nothing and waits again.
    return ready > 0 || (ready < 0 && errno == EINTR);
}

XcbReply<xcb_generic_event_t> XcbEventWait::next()
{
    if (m_held)
        return XcbReply<xcb_generic_event_t>(std::exchange(m_held, nullptr));
    return XcbReply<xcb_generic_event_t>(xcb_poll_for_event(m_connection));
}

} // namespace venkal
