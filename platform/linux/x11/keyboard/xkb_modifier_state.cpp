#include "platform/linux/x11/keyboard/xkb_modifier_state.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include "platform/linux/x11/keyboard/xcb_xkb.h"

#include <poll.h>

#include <cstdlib>

namespace venkal {

XkbModifierState::XkbModifierState(const QByteArray& displayName)
    : m_displayName(displayName)
{
}

XkbModifierState::~XkbModifierState()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::uint64_t XkbModifierState::flagsFromXkbModifiers(std::uint16_t mods)
{
    std::uint64_t flags = 0;
    if (mods & XCB_MOD_MASK_SHIFT)
        flags |= 0x20000;
    if (mods & XCB_MOD_MASK_4)
        flags |= 0x40000;
    if (mods & (XCB_MOD_MASK_1 | XCB_MOD_MASK_5))
        flags |= 0x80000;
    if (mods & XCB_MOD_MASK_CONTROL)
        flags |= 0x100000;
    return flags;
}

bool XkbModifierState::connectLocked()
{
    if (m_connection)
        return true;
    if (m_failed)
        return false;
    xcb_connection_t* connection = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        m_failed = true;
        return false;
    }
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported) {
        xcb_disconnect(connection);
        m_failed = true;
        return false;
    }
    m_connection = connection;
    return true;
}

std::optional<std::uint64_t> XkbModifierState::heldModifierFlags(std::chrono::milliseconds timeout)
{
    std::lock_guard guard(m_lock);
    if (!connectLocked())
        return std::nullopt;
    const xcb_xkb_get_state_cookie_t cookie = xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD);
    xcb_flush(m_connection);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(m_connection, cookie.sequence, &reply, &error)) {
            std::free(error);
            if (!reply)
                return std::nullopt;
            const auto* state = static_cast<xcb_xkb_get_state_reply_t*>(reply);
            // The base and latched modifiers are the keys held (or just pressed) now; locked
            // ones (Caps Lock) are no shortcut modifiers.
            const std::uint16_t held = std::uint16_t(state->baseMods | state->latchedMods);
            std::free(reply);
            return flagsFromXkbModifiers(held);
        }
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // The answer may still come: a fresh connection keeps later questions in step.
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            return std::nullopt;
        }
        pollfd descriptor { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        ::poll(&descriptor, 1, int(left.count()));
        // Reads what arrived into the connection's queues; events are of no interest here.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
    }
}

} // namespace venkal
