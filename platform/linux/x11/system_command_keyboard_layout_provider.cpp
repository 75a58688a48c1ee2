#include "platform/linux/x11/system_command_keyboard_layout_provider.h"

#include "platform/linux/x11/xkb_command_translation.h"
#include "platform/linux/x11/xkb_keymap.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace venkal {

SystemCommandKeyboardLayoutProvider::SystemCommandKeyboardLayoutProvider(std::shared_ptr<XkbKeymap> keymap, const QByteArray& displayName)
    : m_keymap(std::move(keymap))
    , m_displayName(displayName)
{
    if (m_keymap) {
        // Direct: the notice comes from the keymap's own thread, and the handler only takes the
        // cache lock, so a snapshot asked for right after a change never sees the old table.
        connect(m_keymap.get(), &XkbKeymap::changed, this, [this] { inputSourceDidChange(); }, Qt::DirectConnection);
    }
}

SystemCommandKeyboardLayoutProvider::~SystemCommandKeyboardLayoutProvider() = default;

void SystemCommandKeyboardLayoutProvider::inputSourceDidChange()
{
    // The keymap moves its generation before it announces the change, so a notice that comes
    // after the table of that very generation was read leaves the table alone.
    const std::uint64_t generation = m_keymap->generation();
    std::lock_guard lock(m_cacheLock);
    if (m_cachedKey.generation != generation)
        m_cachedSnapshot.reset();
}

std::optional<CommandKeyboardLayoutSnapshot> SystemCommandKeyboardLayoutProvider::currentSnapshot()
{
    if (!m_keymap || !m_keymap->isAvailable()) {
        std::lock_guard lock(m_cacheLock);
        m_cachedSnapshot.reset();
        return std::nullopt;
    }
    const LayoutKey key{m_keymap->generation(), m_keymap->currentGroup()};
    {
        std::lock_guard lock(m_cacheLock);
        if (m_cachedSnapshot && m_cachedKey == key)
            return m_cachedSnapshot;
    }

    // Outside the lock: two first callers may both read the table; the later store wins.
    std::uint32_t commandGroup = key.group;
    std::optional<QMap<std::uint16_t, QString>> characters = translateCurrentKeymap(key.group, &commandGroup);
    std::lock_guard lock(m_cacheLock);
    if (!characters) {
        m_cachedSnapshot.reset();
        return std::nullopt;
    }
    CommandKeyboardLayoutSnapshot snapshot{
        QStringLiteral("%1#%2@%3").arg(m_keymap->groupName(commandGroup)).arg(commandGroup).arg(key.generation), *std::move(characters)};
    m_cachedSnapshot = snapshot;
    m_cachedKey = key;
    return snapshot;
}

std::optional<QMap<std::uint16_t, QString>> SystemCommandKeyboardLayoutProvider::translateCurrentKeymap(std::uint32_t group, std::uint32_t* commandGroup)
{
    // The whole keymap (every group, every level) is read once per layout on a connection of
    // its own, then dropped.
    xcb_connection_t* connection = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return std::nullopt;
    }
    std::optional<QMap<std::uint16_t, QString>> characters;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context && xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                       XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
        xkb_keymap* keymap = device < 0 ? nullptr : xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap) {
            *commandGroup = xkbcommand::commandGroup(keymap, group);
            characters = xkbcommand::commandModifiedCharacters(keymap, *commandGroup);
            m_translations.fetch_add(1);
            xkb_keymap_unref(keymap);
        }
    }
    if (context)
        xkb_context_unref(context);
    xcb_disconnect(connection);
    return characters;
}

} // namespace venkal
