#include "platform/linux/x_input_focus_process.h"
#include "platform/linux/x11/events/xcb_basics.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace venkal {
namespace {

template <class T> using FocusReply = XcbReply<T>;

std::optional<uint32_t> focusCardinalProperty(xcb_connection_t* connection, uint32_t window, uint32_t property, uint32_t type)
{
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    const auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1);
    FocusReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

constexpr int kFocusMaximumAncestors = 16;

} // namespace

XInputFocusProcess::XInputFocusProcess(QByteArray display) : m_x(std::move(display)) { }

XInputFocusProcess::~XInputFocusProcess() = default;

bool XInputFocusProcess::connectLocked()
{
    const XcbLazyDisplay::Use use = m_x.use();
    if (use != XcbLazyDisplay::Use::opened)
        return use == XcbLazyDisplay::Use::ready;
    m_pidAtom = xcbAtom(m_x.connection(), "_NET_WM_PID", true);
    m_activeAtom = xcbAtom(m_x.connection(), "_NET_ACTIVE_WINDOW", true);
    return true;
}

std::optional<qint64> XInputFocusProcess::windowProcessLocked(uint32_t window)
{
    for (int i = 0; i < kFocusMaximumAncestors && window != XCB_WINDOW_NONE && window != m_x.root(); ++i) {
        if (const auto pid = focusCardinalProperty(m_x.connection(), window, m_pidAtom, XCB_ATOM_CARDINAL); pid && *pid > 0)
            return qint64(*pid);
        FocusReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_x.connection(), xcb_query_tree(m_x.connection(), window), nullptr));
        if (!tree)
            return std::nullopt;
        window = tree->parent;
    }
    return std::nullopt;
}

std::optional<qint64> XInputFocusProcess::processId()
{
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return std::nullopt;
    FocusReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_x.connection(), xcb_get_input_focus(m_x.connection()), nullptr));
    if (focus && focus->focus != XCB_WINDOW_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT) {
        if (const auto pid = windowProcessLocked(focus->focus))
            return pid;
    }
    const auto active = focusCardinalProperty(m_x.connection(), m_x.root(), m_activeAtom, XCB_ATOM_WINDOW);
    if (active && *active != XCB_WINDOW_NONE)
        return windowProcessLocked(*active);
    return std::nullopt;
}

} // namespace venkal
