#include "insertion/transport/paste_shortcut_key_resolver.h"

#include "platform/input/command_keyboard_layout.h"

namespace venkal {

PasteShortcutKeyResolving::~PasteShortcutKeyResolving() = default;

LogicalPasteShortcutKeyResolver::LogicalPasteShortcutKeyResolver(std::shared_ptr<CommandKeyboardLayoutProviding> layoutProvider)
    : m_layoutProvider(std::move(layoutProvider))
{
}

LogicalPasteShortcutKeyResolver::~LogicalPasteShortcutKeyResolver() = default;

std::optional<std::uint16_t> LogicalPasteShortcutKeyResolver::resolvePasteKeyCode()
{
    if (!m_layoutProvider)
        return std::nullopt;
    const std::optional<CommandKeyboardLayoutSnapshot> snapshot = m_layoutProvider->currentSnapshot();
    if (!snapshot)
        return std::nullopt;
    return resolvePasteKeyCode(*snapshot);
}

std::optional<std::uint16_t> LogicalPasteShortcutKeyResolver::resolvePasteKeyCode(const CommandKeyboardLayoutSnapshot& snapshot)
{
    return resolveShortcutKeyCode(snapshot, QLatin1Char('v'));
}

std::optional<std::uint16_t> LogicalPasteShortcutKeyResolver::resolveShortcutKeyCode(
    const CommandKeyboardLayoutSnapshot& snapshot, QChar letter)
{
    // The map is ordered by key code, so the first match is the smallest.
    const auto& characters = snapshot.commandModifiedCharacters;
    for (auto entry = characters.cbegin(); entry != characters.cend(); ++entry) {
        // Comparing the one character keeps the scan free of allocations.
        const QString& text = entry.value();
        if (text.size() == 1 && text.at(0).toLower() == letter)
            return entry.key();
    }
    return std::nullopt;
}

} // namespace venkal
