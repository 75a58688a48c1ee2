#include "platform/linux/x11/windows/x_client_window_states.h"
#include "platform/linux/x11/events/xcb_basics.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace venkal {
namespace {

template <class T> using ClientStatesReply = XcbReply<T>;

// Enough for any real desktop; a longer list is read no further.
constexpr uint32_t kClientStatesMaximumWindows = 4096;
constexpr uint32_t kClientStatesMaximumAtoms = 64;
constexpr uint32_t kClientStatesMaximumTitleWords = 1024;

std::vector<uint32_t> clientStatesWords(xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
}

} // namespace

XClientWindowStates::XClientWindowStates(QByteArray display) : m_x(std::move(display)) { }

XClientWindowStates::~XClientWindowStates() = default;

bool XClientWindowStates::connectLocked()
{
    const XcbLazyDisplay::Use use = m_x.use();
    if (use != XcbLazyDisplay::Use::opened)
        return use == XcbLazyDisplay::Use::ready;
    m_clientListAtom = xcbAtom(m_x.connection(), "_NET_CLIENT_LIST");
    m_pidAtom = xcbAtom(m_x.connection(), "_NET_WM_PID");
    m_nameAtom = xcbAtom(m_x.connection(), "_NET_WM_NAME");
    m_utf8Atom = xcbAtom(m_x.connection(), "UTF8_STRING");
    m_stateAtom = xcbAtom(m_x.connection(), "_NET_WM_STATE");
    m_hiddenAtom = xcbAtom(m_x.connection(), "_NET_WM_STATE_HIDDEN");
    m_modalAtom = xcbAtom(m_x.connection(), "_NET_WM_STATE_MODAL");
    return true;
}

std::optional<XClientWindowStateFlags> XClientWindowStates::statesOf(qint64 processId, const QString& title)
{
    std::lock_guard lock(m_mutex);
    if (processId <= 0 || !connectLocked() || m_clientListAtom == XCB_ATOM_NONE || m_pidAtom == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_connection_t* connection = m_x.connection();
    ClientStatesReply<xcb_get_property_reply_t> list(xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, m_x.root(), m_clientListAtom, XCB_ATOM_WINDOW, 0, kClientStatesMaximumWindows), nullptr));
    const std::vector<uint32_t> windows = clientStatesWords(list.get());
    if (windows.empty())
        return std::nullopt;

    // Every request of a stage goes out before its first reply is awaited: one round trip per
    // stage, however many windows the desktop has.
    std::vector<xcb_get_property_cookie_t> pidCookies;
    pidCookies.reserve(windows.size());
    for (const uint32_t window : windows)
        pidCookies.push_back(xcb_get_property(connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    std::vector<uint32_t> owned;
    for (size_t i = 0; i < windows.size(); ++i) {
        ClientStatesReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(connection, pidCookies[i], nullptr));
        const std::vector<uint32_t> words = clientStatesWords(pid.get());
        if (!words.empty() && qint64(words.front()) == processId)
            owned.push_back(windows[i]);
    }

    struct Pending {
        xcb_get_property_cookie_t name;
        xcb_get_property_cookie_t legacyName;
        xcb_get_property_cookie_t states;
    };
    std::vector<Pending> pending;
    pending.reserve(owned.size());
    for (const uint32_t window : owned) {
        pending.push_back({ xcb_get_property(connection, 0, window, m_nameAtom, m_utf8Atom, 0, kClientStatesMaximumTitleWords),
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, kClientStatesMaximumTitleWords),
            xcb_get_property(connection, 0, window, m_stateAtom, XCB_ATOM_ATOM, 0, kClientStatesMaximumAtoms) });
    }
    std::optional<XClientWindowStateFlags> found;
    int matches = 0;
    for (const Pending& request : pending) {
        ClientStatesReply<xcb_get_property_reply_t> name(xcb_get_property_reply(connection, request.name, nullptr));
        ClientStatesReply<xcb_get_property_reply_t> legacy(xcb_get_property_reply(connection, request.legacyName, nullptr));
        ClientStatesReply<xcb_get_property_reply_t> states(xcb_get_property_reply(connection, request.states, nullptr));
        QString windowTitle;
        if (name && name->format == 8 && xcb_get_property_value_length(name.get()) > 0)
            windowTitle = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                xcb_get_property_value_length(name.get()));
        else if (legacy && legacy->format == 8)
            windowTitle = QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(legacy.get())),
                xcb_get_property_value_length(legacy.get()));
        // A toolkit may name a minimized window by its empty icon text instead of its title
        // (Qt does): an empty name stands for any window of the process, and so answers only
        // when the process has just the one.
        if (!title.isEmpty() && windowTitle != title)
            continue;
        ++matches;
        XClientWindowStateFlags flags;
        for (const uint32_t atom : clientStatesWords(states.get())) {
            flags.hidden = flags.hidden || (atom != XCB_ATOM_NONE && atom == m_hiddenAtom);
            flags.modal = flags.modal || (atom != XCB_ATOM_NONE && atom == m_modalAtom);
        }
        found = flags;
    }
    if (matches != 1)
        return std::nullopt;
    return found;
}

} // namespace venkal
