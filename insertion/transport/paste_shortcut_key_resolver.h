#pragma once

#include <QChar>

#include <cstdint>
#include <memory>
#include <optional>

namespace venkal {

class CommandKeyboardLayoutProviding;
struct CommandKeyboardLayoutSnapshot;

// The injector's handle on the key that pastes under the user's layout.
class PasteShortcutKeyResolving {
public:
    virtual ~PasteShortcutKeyResolving();
    // The key code to press with the shortcut modifier for a paste; none when the layout
    // cannot be read or has no key giving "v" (then no native paste is attempted).
    virtual std::optional<std::uint16_t> resolvePasteKeyCode() = 0;
};

// Finds the paste key in the layout's table of Ctrl-modified characters.
class LogicalPasteShortcutKeyResolver final : public PasteShortcutKeyResolving {
public:
    explicit LogicalPasteShortcutKeyResolver(std::shared_ptr<CommandKeyboardLayoutProviding> layoutProvider);
    ~LogicalPasteShortcutKeyResolver() override;

    std::optional<std::uint16_t> resolvePasteKeyCode() override;

    // The smallest key code whose text, lower-cased, is exactly "v".
    static std::optional<std::uint16_t> resolvePasteKeyCode(const CommandKeyboardLayoutSnapshot& snapshot);
    // The smallest key code whose text, lower-cased, is exactly `letter` (the copy key: "c").
    static std::optional<std::uint16_t> resolveShortcutKeyCode(const CommandKeyboardLayoutSnapshot& snapshot, QChar letter);

private:
    std::shared_ptr<CommandKeyboardLayoutProviding> m_layoutProvider;
};

} // namespace venkal
