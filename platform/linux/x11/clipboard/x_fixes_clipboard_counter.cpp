#include "platform/linux/x11/clipboard/x_fixes_clipboard_counter.h"
#include "platform/linux/x11/events/xcb_basics.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace venkal {

XFixesClipboardCounter::XFixesClipboardCounter(const QByteArray& displayName)
{
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return;
    // The server answers XFixes requests only after the client said which version it speaks.
    xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
        m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr);
    if (!version)
        return;
    const bool selectionEvents = version->major_version >= 1;
    std::free(version);
    if (!selectionEvents)
        return;
    const xcb_atom_t clipboard = xcbAtom(m_connection, "CLIPBOARD");
    if (clipboard == XCB_ATOM_NONE)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    if (!screen)
        return;
    xcb_void_cookie_t selected = xcb_xfixes_select_selection_input_checked(m_connection, screen->root, clipboard,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, selected)) {
        std::free(error);
        return;
    }
    m_firstEvent = extension->first_event;
}

XFixesClipboardCounter::~XFixesClipboardCounter()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::int64_t XFixesClipboardCounter::changeCount()
{
    if (!isAvailable())
        return -1;
    std::lock_guard lock(m_mutex);
    // Events the server sent before this reply are read from the socket before it.
    if (xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr))
        std::free(reply);
    ++m_roundTrips;
    countEventsLocked();
    return m_count;
}

std::int64_t XFixesClipboardCounter::arrivedChangeCount()
{
    if (!isAvailable())
        return -1;
    std::lock_guard lock(m_mutex);
    countEventsLocked();
    return m_count;
}

std::uint64_t XFixesClipboardCounter::roundTrips() const
{
    std::lock_guard lock(m_mutex);
    return m_roundTrips;
}

int XFixesClipboardCounter::socketDescriptor() const
{
    return isAvailable() ? xcb_get_file_descriptor(m_connection) : -1;
}

void XFixesClipboardCounter::countEventsLocked()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7F) == m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
            ++m_count;
        std::free(event);
    }
}

} // namespace venkal
