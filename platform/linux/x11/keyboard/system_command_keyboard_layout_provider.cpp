#include "platform/linux/x11/keyboard/system_command_keyboard_layout_provider.h"

#include "platform/linux/x11/keyboard/xkb_command_translation.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"

#include <xkbcommon/xkbcommon.h>

namespace venkal {

SystemCommandKeyboardLayoutProvider::SystemCommandKeyboardLayoutProvider(std::shared_ptr<XkbKeymap> keymap, const QByteArray&)
    : m_keymap(std::move(keymap))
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
    LayoutKey key;
    const std::shared_ptr<xkb_keymap> compiled = m_keymap->compiled(key.generation, key.group);
    {
        std::lock_guard lock(m_cacheLock);
        if (m_cachedSnapshot && m_cachedKey == key)
            return m_cachedSnapshot;
    }
    if (!compiled) {
        std::lock_guard lock(m_cacheLock);
        m_cachedSnapshot.reset();
        return std::nullopt;
    }

    // Outside the lock: two first callers may both read the table; the later store wins.
    const std::uint32_t commandGroup = xkbcommand::commandGroup(compiled.get(), key.group);
    QMap<std::uint16_t, QString> characters = xkbcommand::commandModifiedCharacters(compiled.get(), commandGroup);
    m_translations.fetch_add(1);
    CommandKeyboardLayoutSnapshot snapshot{
        QStringLiteral("%1#%2@%3").arg(m_keymap->groupName(commandGroup)).arg(commandGroup).arg(key.generation), std::move(characters)};
    std::lock_guard lock(m_cacheLock);
    m_cachedSnapshot = snapshot;
    m_cachedKey = key;
    return snapshot;
}

} // namespace venkal

#include "moc_system_command_keyboard_layout_provider.cpp"
