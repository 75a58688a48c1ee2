#include "platform/linux/x11/keyboard/x_global_key_grabs.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/linux/x11/prepared_for_display.h"

#include <xcb/xcb.h>
#include "platform/linux/x11/keyboard/xcb_xkb.h"

#include <cstdlib>
#include <utility>

Q_LOGGING_CATEGORY(lcKeyGrabs, "venkal.hotkeys")

namespace venkal {

std::shared_ptr<XGlobalKeyGrabs::Connection> XGlobalKeyGrabs::Connection::open(const QByteArray& displayName)
{
    auto opened = std::make_shared<Connection>();
    opened->connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    opened->error = xcb_connection_has_error(opened->connection);
    if (opened->error)
        return opened;
    opened->root = xcb_setup_roots_iterator(xcb_get_setup(opened->connection)).data->root;
    opened->detectableAutoRepeat = enableDetectableAutoRepeat(opened->connection);
    return opened;
}

XGlobalKeyGrabs::Connection::~Connection()
{
    if (connection)
        xcb_disconnect(connection);
}

XGlobalKeyGrabs::XGlobalKeyGrabs(const QByteArray& displayName, QObject* parent)
    : GlobalKeyGrabs(parent)
{
    const std::shared_ptr<Connection> opened
        = PreparedForDisplay<Connection>::takeOr(displayName, [&displayName] { return Connection::open(displayName); });
    // The grabs own the connection from here.
    m_connection = std::exchange(opened->connection, nullptr);
    m_connectionError = opened->error;
    if (m_connectionError) {
        qCWarning(lcKeyGrabs) << "No X display for global shortcuts, error" << m_connectionError;
        return;
    }
    m_root = opened->root;
    m_detectableAutoRepeat = opened->detectableAutoRepeat;

    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &XGlobalKeyGrabs::readEvents);
}

XGlobalKeyGrabs::~XGlobalKeyGrabs()
{
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XGlobalKeyGrabs::enableDetectableAutoRepeat(xcb_connection_t* connection)
{
    xcb_xkb_use_extension_cookie_t use = xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION);
    std::unique_ptr<xcb_xkb_use_extension_reply_t, decltype(&std::free)> useReply(
        xcb_xkb_use_extension_reply(connection, use, nullptr), &std::free);
    if (!useReply || !useReply->supported) {
        qCWarning(lcKeyGrabs) << "The X server has no keyboard extension: held shortcut keys may repeat";
        return false;
    }
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_cookie_t cookie
        = xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0);
    std::unique_ptr<xcb_xkb_per_client_flags_reply_t, decltype(&std::free)> reply(
        xcb_xkb_per_client_flags_reply(connection, cookie, nullptr), &std::free);
    const bool enabled = reply && (reply->value & flag);
    if (!enabled)
        qCWarning(lcKeyGrabs) << "Detectable auto-repeat refused: held shortcut keys may repeat";
    return enabled;
}

int XGlobalKeyGrabs::connectionError() const
{
    return m_connectionError ? m_connectionError : (m_connection ? xcb_connection_has_error(m_connection) : 1);
}

Result<Done, qint32> XGlobalKeyGrabs::grab(quint32 keycode, quint32 modifiers, quint32 lockModifiers)
{
    if (connectionError())
        return Unexpected { qint32(connectionError()) };
    const QList<quint32> variants = lockCombinations(lockModifiers);
    qCDebug(lcKeyGrabs) << "grab keycode" << keycode << "modifiers" << Qt::hex << modifiers << "locks" << lockModifiers
                        << "root" << m_root;
    QList<xcb_void_cookie_t> cookies;
    for (const quint32 variant : variants) {
        cookies.append(xcb_grab_key_checked(m_connection, 1, m_root, uint16_t(modifiers | variant),
            xcb_keycode_t(keycode), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    qint32 failure = 0;
    QList<quint32> granted;
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookies[i])) {
            if (!failure)
                failure = error->error_code;
            std::free(error);
        } else {
            granted.append(variants[i]);
        }
    }
    if (failure) {
        for (const quint32 variant : granted)
            xcb_ungrab_key(m_connection, xcb_keycode_t(keycode), m_root, uint16_t(modifiers | variant));
        xcb_flush(m_connection);
    }
    // Replies may have brought events along; they wait in the library's queue.
    QTimer::singleShot(0, this, &XGlobalKeyGrabs::readEvents);
    if (failure)
        return Unexpected { failure };
    return Done {};
}

void XGlobalKeyGrabs::ungrab(quint32 keycode, quint32 modifiers, quint32 lockModifiers)
{
    if (connectionError())
        return;
    qCDebug(lcKeyGrabs) << "ungrab keycode" << keycode << "modifiers" << Qt::hex << modifiers << "locks" << lockModifiers
                        << "root" << m_root;
    for (const quint32 variant : lockCombinations(lockModifiers))
        xcb_ungrab_key(m_connection, xcb_keycode_t(keycode), m_root, uint16_t(modifiers | variant));
    xcb_flush(m_connection);
    m_heldGrabbedKeys.remove(keycode);
}

std::optional<QSet<quint32>> XGlobalKeyGrabs::queryKeysDown()
{
    if (connectionError())
        return std::nullopt;
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> reply(
        xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr), &std::free);
    QTimer::singleShot(0, this, &XGlobalKeyGrabs::readEvents);
    if (!reply)
        return std::nullopt;
    QSet<quint32> down;
    for (quint32 keycode = 0; keycode < 256; ++keycode) {
        if (reply->keys[keycode / 8] & (1u << (keycode % 8)))
            down.insert(keycode);
    }
    return down;
}

void XGlobalKeyGrabs::readEvents()
{
    if (!m_connection)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            // With detectable auto-repeat a held key sends presses without releases: only the
            // first one counts.
            qCDebug(lcKeyGrabs) << "grabbed press keycode" << press->detail << "state" << Qt::hex << press->state;
            if (!m_heldGrabbedKeys.contains(press->detail)) {
                m_heldGrabbedKeys.insert(press->detail);
                emit keyPressed(press->detail, press->state, press->time);
            }
        } else if (type == XCB_KEY_RELEASE) {
            m_heldGrabbedKeys.remove(reinterpret_cast<xcb_key_release_event_t*>(event)->detail);
        }
        std::free(event);
    }
    if (const int error = xcb_connection_has_error(m_connection)) {
        qCWarning(lcKeyGrabs) << "The X connection of the global shortcuts failed, error" << error;
        m_notifier->setEnabled(false);
    }
}

} // namespace venkal

#include "moc_x_global_key_grabs.cpp"
