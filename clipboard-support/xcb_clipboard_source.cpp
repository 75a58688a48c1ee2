#include "clipboard-support/xcb_clipboard_source.h"

#include "clipboard-support/clipboard_read_reply.h"

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace venkal {
namespace {

struct XcbReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T> using XcbReplyPtr = std::unique_ptr<T, XcbReplyFree>;

// Targets that are the protocol itself or make the owner act: never listed, never converted.
constexpr const char* kSelectionProtocolTargets[] = {
    "TARGETS", "TIMESTAMP", "MULTIPLE", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY", "SAVE_TARGETS"};

// The plain-text targets, best first; STRING is Latin-1.
constexpr const char* kSelectionPlainTextTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"};

constexpr int kSelectionTreeDepthLimit = 64;

xcb_screen_t* selectionScreen(xcb_connection_t* connection, int screenNumber)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data : nullptr;
}

double selectionUptimeSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

struct XcbClipboardSource::Atoms {
    std::uint32_t property = 0;
    std::uint32_t targets = 0;
    std::uint32_t incr = 0;
    QList<std::uint32_t> excluded;
};

XcbClipboardSource::XcbClipboardSource(const QByteArray& selectionName, const QByteArray& displayName)
    : m_atoms(std::make_unique<Atoms>())
{
    int screenNumber = 0;
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection) != 0)
        return;
    xcb_screen_t* screen = selectionScreen(m_connection, screenNumber);
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!screen || !fixes || !fixes->present)
        return;
    XcbReplyPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
    if (!version)
        return;
    m_fixesFirstEvent = fixes->first_event;

    m_window = xcb_generate_id(m_connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    // Every atom in one batch of requests: each lone round trip is paid again while the
    // application waits for the reply.
    const auto ask = [this](const QByteArray& name, bool onlyIfExists) {
        return xcb_intern_atom(m_connection, onlyIfExists ? 1 : 0, std::uint16_t(name.size()), name.constData());
    };
    const auto answer = [this](xcb_intern_atom_cookie_t cookie) {
        XcbReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
        return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    };
    const xcb_intern_atom_cookie_t selectionCookie = ask(selectionName, true);
    const xcb_intern_atom_cookie_t propertyCookie = ask("VENKAL_CLIPBOARD_READ", false);
    const xcb_intern_atom_cookie_t targetsCookie = ask("TARGETS", false);
    const xcb_intern_atom_cookie_t incrCookie = ask("INCR", false);
    std::vector<xcb_intern_atom_cookie_t> excludedCookies;
    for (const char* name : kSelectionProtocolTargets)
        excludedCookies.push_back(ask(QByteArray(name), false));
    m_selection = answer(selectionCookie);
    m_atoms->property = answer(propertyCookie);
    m_atoms->targets = answer(targetsCookie);
    m_atoms->incr = answer(incrCookie);
    for (const xcb_intern_atom_cookie_t cookie : excludedCookies)
        m_atoms->excluded.append(answer(cookie));
    if (m_selection != XCB_ATOM_NONE) {
        xcb_xfixes_select_selection_input(m_connection, m_window, m_selection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    xcb_flush(m_connection);
    m_usable = m_atoms->property != XCB_ATOM_NONE && m_atoms->targets != XCB_ATOM_NONE && m_atoms->incr != XCB_ATOM_NONE;
}

XcbClipboardSource::~XcbClipboardSource()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::uint32_t XcbClipboardSource::atomNamed(const QByteArray& name, bool onlyIfExists)
{
    XcbReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, onlyIfExists ? 1 : 0, std::uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

void XcbClipboardSource::countIfOwnerEvent(const void* generic)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(generic);
    if ((event->response_type & 0x7f) == m_fixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == m_selection)
            ++m_ownerChanges;
    }
}

std::int64_t XcbClipboardSource::changeCount()
{
    if (!m_usable || xcb_connection_has_error(m_connection) != 0)
        return -1 - m_unknownCount++;
    // The server sends events and replies in order: after a reply, every owner change made
    // before it is queued already. A count with no reply since the previous one makes a round
    // trip of its own, so two counts in a row (the end of a read) always see the server's now.
    if (!m_repliedSinceCount) {
        XcbReplyPtr<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        if (!sync)
            return -1 - m_unknownCount++;
    }
    m_repliedSinceCount = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        countIfOwnerEvent(event);
        std::free(event);
    }
    return m_ownerChanges;
}

void* XcbClipboardSource::waitForEvent(double deadline, std::uint8_t responseType)
{
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            countIfOwnerEvent(event);
            if ((event->response_type & 0x7f) == responseType)
                return event;
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection) != 0)
            return nullptr;
        const double left = deadline - selectionUptimeSeconds();
        if (left <= 0)
            return nullptr;
        pollfd descriptor {xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(left * 1000) + 1);
    }
}

std::optional<QByteArray> XcbClipboardSource::readProperty(std::int64_t byteLimit, bool* isIncr, std::uint32_t* incrSizeHint)
{
    *isIncr = false;
    // One request reads the whole value; a value past the limit comes back cut, with bytes
    // after it. Nothing is deleted here: deleting an INCR property asks its owner for the first
    // chunk, which must not happen before the size hint was checked.
    const std::uint32_t words = std::uint32_t(std::min<std::int64_t>(byteLimit / 4 + 1, 0x3fffffff));
    XcbReplyPtr<xcb_get_property_reply_t> whole(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, m_window, m_atoms->property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
    if (!whole)
        return std::nullopt;
    m_repliedSinceCount = true;
    if (whole->type == XCB_ATOM_NONE)
        return std::nullopt;
    if (whole->type == m_atoms->incr) {
        *isIncr = true;
        *incrSizeHint = xcb_get_property_value_length(whole.get()) >= 4
            ? *static_cast<const std::uint32_t*>(xcb_get_property_value(whole.get()))
            : 0;
        return QByteArray();
    }
    const std::int64_t length = xcb_get_property_value_length(whole.get());
    if (whole->bytes_after != 0 || length > byteLimit)
        return std::nullopt;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(whole.get())), qsizetype(length));
}

std::optional<QByteArray> XcbClipboardSource::convert(std::uint32_t target, std::int64_t byteLimit)
{
    if (!m_usable || m_selection == XCB_ATOM_NONE || byteLimit < 0)
        return std::nullopt;
    const double deadline = selectionUptimeSeconds() + conversionDeadlineSeconds;
    xcb_delete_property(m_connection, m_window, m_atoms->property);
    xcb_convert_selection(m_connection, m_window, m_selection, target, m_atoms->property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    for (;;) {
        std::unique_ptr<xcb_generic_event_t, XcbReplyFree> event(static_cast<xcb_generic_event_t*>(waitForEvent(deadline, XCB_SELECTION_NOTIFY)));
        if (!event)
            return std::nullopt;
        const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
        if (notify->requestor != m_window || notify->selection != m_selection || notify->target != target)
            continue;
        if (notify->property == XCB_ATOM_NONE)
            return std::nullopt;
        break;
    }
    bool incr = false;
    std::uint32_t sizeHint = 0;
    std::optional<QByteArray> value = readProperty(byteLimit, &incr, &sizeHint);
    if (!incr)
        return value;
    // INCR: a size hint over the limit is given up before any chunk comes.
    if (std::int64_t(sizeHint) > byteLimit)
        return std::nullopt;
    QByteArray collected;
    collected.reserve(qsizetype(std::min<std::int64_t>(sizeHint, byteLimit)));
    xcb_delete_property(m_connection, m_window, m_atoms->property);
    xcb_flush(m_connection);
    for (;;) {
        std::unique_ptr<xcb_generic_event_t, XcbReplyFree> event(static_cast<xcb_generic_event_t*>(waitForEvent(deadline, XCB_PROPERTY_NOTIFY)));
        if (!event)
            return std::nullopt;
        const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
        if (notify->window != m_window || notify->atom != m_atoms->property || notify->state != XCB_PROPERTY_NEW_VALUE)
            continue;
        const std::int64_t left = byteLimit - collected.size();
        XcbReplyPtr<xcb_get_property_reply_t> chunk(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 1, m_window, m_atoms->property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                std::uint32_t(std::min<std::int64_t>(left / 4 + 1, 0x3fffffff))),
            nullptr));
        if (!chunk)
            return std::nullopt;
        m_repliedSinceCount = true;
        const int length = xcb_get_property_value_length(chunk.get());
        if (chunk->bytes_after != 0 || length > left)
            return std::nullopt;
        if (length == 0)
            return collected;
        collected.append(static_cast<const char*>(xcb_get_property_value(chunk.get())), length);
        // Deleting asks the owner for the next chunk; get_property deleted it already.
        xcb_flush(m_connection);
    }
}

std::optional<QList<QStringList>> XcbClipboardSource::itemTypes()
{
    m_targets.reset();
    m_readData.clear();
    if (!m_usable)
        return std::nullopt;
    if (m_selection == XCB_ATOM_NONE)
        return QList<QStringList>();
    XcbReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    if (!owner)
        return std::nullopt;
    if (owner->owner == XCB_WINDOW_NONE)
        return QList<QStringList>();
    const std::optional<QByteArray> list = convert(m_atoms->targets, 4 * 65536);
    if (!list)
        return std::nullopt;
    QList<std::uint32_t> targets;
    const auto* atoms = reinterpret_cast<const std::uint32_t*>(list->constData());
    for (qsizetype i = 0; i < list->size() / 4; ++i) {
        const std::uint32_t atom = atoms[i];
        if (atom != XCB_ATOM_NONE && !m_atoms->excluded.contains(atom) && !targets.contains(atom))
            targets.append(atom);
    }
    // All names in one batch of requests.
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (std::uint32_t atom : targets)
        cookies.push_back(xcb_get_atom_name(m_connection, atom));
    QStringList names;
    QList<std::uint32_t> named;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        XcbReplyPtr<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, cookies[i], nullptr));
        if (!reply)
            return std::nullopt;
        const QString name = QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        if (names.contains(name))
            continue;
        names.append(name);
        named.append(targets[qsizetype(i)]);
    }
    m_targets = named;
    m_targetNames = names;
    // An owner that offers nothing holds no item.
    if (names.isEmpty())
        return QList<QStringList>();
    return QList<QStringList>{names};
}

std::optional<QByteArray> XcbClipboardSource::data(int item, const QString& type, std::int64_t byteLimit)
{
    if (item != 0 || !m_targets)
        return std::nullopt;
    const qsizetype index = m_targetNames.indexOf(type);
    if (index < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes = convert(m_targets->at(index), byteLimit);
    if (bytes)
        m_readData.append({m_targets->at(index), *bytes});
    return bytes;
}

std::optional<QString> XcbClipboardSource::plainTextString()
{
    if (!m_targets && !itemTypes())
        return std::nullopt;
    for (const char* name : kSelectionPlainTextTargets) {
        const qsizetype index = m_targetNames.indexOf(QLatin1String(name));
        if (index < 0)
            continue;
        // The items were read a moment ago at the same change count: no second conversion.
        const auto read = std::find_if(m_readData.begin(), m_readData.end(),
            [atom = m_targets->at(index)](const auto& entry) { return entry.first == atom; });
        const std::optional<QByteArray> bytes = read != m_readData.end()
            ? std::optional<QByteArray>(read->second)
            : convert(m_targets->at(index), ClipboardReadReply::maximumSnapshotBytes);
        if (!bytes)
            return std::nullopt;
        return std::strcmp(name, "STRING") == 0 ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes);
    }
    return std::nullopt;
}

std::optional<std::int64_t> xcbFocusedProcessID(const QByteArray& displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owned(connection, xcb_disconnect);
    if (xcb_connection_has_error(connection) != 0)
        return std::nullopt;
    xcb_screen_t* screen = selectionScreen(connection, screenNumber);
    if (!screen)
        return std::nullopt;
    const auto intern = [connection](const char* name) {
        XcbReplyPtr<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    };
    const std::uint32_t wmState = intern("WM_STATE");
    const std::uint32_t netWmPid = intern("_NET_WM_PID");
    XcbReplyPtr<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == screen->root)
        return std::nullopt;
    const auto hasWmState = [&](std::uint32_t window) {
        if (wmState == XCB_ATOM_NONE)
            return false;
        XcbReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        return reply && reply->type != XCB_ATOM_NONE;
    };
    // The client: the focus window or the ancestor with WM_STATE; else the top-level window.
    std::uint32_t window = focus->focus;
    std::uint32_t client = XCB_WINDOW_NONE;
    for (int depth = 0; depth < kSelectionTreeDepthLimit; ++depth) {
        if (hasWmState(window)) {
            client = window;
            break;
        }
        XcbReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == screen->root || tree->parent == XCB_WINDOW_NONE) {
            client = window;
            break;
        }
        window = tree->parent;
    }
    if (client == XCB_WINDOW_NONE)
        return std::nullopt;
    // The server knows which process made the window; a window's own _NET_WM_PID can claim any.
    const xcb_query_extension_reply_t* resource = xcb_get_extension_data(connection, &xcb_res_id);
    if (resource && resource->present) {
        XcbReplyPtr<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr));
        if (version && (version->server_major > 1 || version->server_minor >= 2)) {
            const xcb_res_client_id_spec_t spec {client, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            XcbReplyPtr<xcb_res_query_client_ids_reply_t> ids(
                xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr));
            if (ids) {
                for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem; xcb_res_client_id_value_next(&it)) {
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0
                        && xcb_res_client_id_value_value_length(it.data) >= 1)
                        return std::int64_t(*xcb_res_client_id_value_value(it.data));
                }
            }
        }
    }
    if (netWmPid == XCB_ATOM_NONE)
        return std::nullopt;
    XcbReplyPtr<xcb_get_property_reply_t> pid(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, client, netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) < 4)
        return std::nullopt;
    return std::int64_t(*static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get())));
}

} // namespace venkal
