#include "platform/linux/x11/windows/x_open_popup_windows.h"

#include <xcb/xcb.h>

#include <vector>

namespace venkal {
namespace {

template <class T> using PopupReply = XcbReply<T>;

// A window lists a handful of types, most preferred first.
constexpr uint32_t kPopupMaximumTypes = 16;

std::vector<uint32_t> popupPropertyWords(xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
}

} // namespace

XOpenPopupWindows::XOpenPopupWindows(QByteArray display) : m_x(std::move(display)) { }

XOpenPopupWindows::~XOpenPopupWindows() = default;

bool XOpenPopupWindows::connectLocked()
{
    const XcbLazyDisplay::Use use = m_x.use();
    if (use != XcbLazyDisplay::Use::opened)
        return use == XcbLazyDisplay::Use::ready;
    // Interned even when no client named them yet: a tooltip type named later must still
    // compare equal, or the first tooltip would read as a popup.
    m_pidAtom = xcbAtom(m_x.connection(), "_NET_WM_PID");
    m_typeAtom = xcbAtom(m_x.connection(), "_NET_WM_WINDOW_TYPE");
    m_tooltipAtom = xcbAtom(m_x.connection(), "_NET_WM_WINDOW_TYPE_TOOLTIP");
    m_notificationAtom = xcbAtom(m_x.connection(), "_NET_WM_WINDOW_TYPE_NOTIFICATION");
    m_dndAtom = xcbAtom(m_x.connection(), "_NET_WM_WINDOW_TYPE_DND");
    return true;
}

std::optional<XOpenPopupWindow> XOpenPopupWindows::openPopupOf(qint64 processId)
{
    std::lock_guard lock(m_mutex);
    if (processId <= 0 || !connectLocked() || m_pidAtom == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_connection_t* connection = m_x.connection();
    PopupReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, m_x.root()), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());

    // One round trip for every child: its attributes, process and type are asked together,
    // since a popup is rare and the extra properties cost less than a third stage would.
    struct Pending {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t pid;
        xcb_get_property_cookie_t types;
    };
    std::vector<Pending> pending;
    pending.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        pending.push_back({ xcb_get_window_attributes(connection, children[i]),
            xcb_get_property(connection, 0, children[i], m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            m_typeAtom == XCB_ATOM_NONE ? xcb_get_property_cookie_t {}
                                        : xcb_get_property(connection, 0, children[i], m_typeAtom, XCB_ATOM_ATOM, 0, kPopupMaximumTypes) });
    }
    std::optional<XOpenPopupWindow> topmost;
    // Children come bottom to top; every reply is collected so none is left in the queue.
    for (int i = 0; i < count; ++i) {
        PopupReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, pending[std::size_t(i)].attributes, nullptr));
        PopupReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(connection, pending[std::size_t(i)].pid, nullptr));
        PopupReply<xcb_get_property_reply_t> types(m_typeAtom == XCB_ATOM_NONE
                ? nullptr
                : xcb_get_property_reply(connection, pending[std::size_t(i)].types, nullptr));
        // An input-only window shows nothing: toolkits keep such helpers for the clipboard.
        if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        const std::vector<uint32_t> owner = popupPropertyWords(pid.get());
        if (owner.empty() || qint64(owner.front()) != processId)
            continue;
        bool passive = false;
        for (const uint32_t type : popupPropertyWords(types.get()))
            passive = passive
                || (type != XCB_ATOM_NONE && (type == m_tooltipAtom || type == m_notificationAtom || type == m_dndAtom));
        if (!passive)
            topmost = XOpenPopupWindow { children[i] };
    }
    return topmost;
}

} // namespace venkal
