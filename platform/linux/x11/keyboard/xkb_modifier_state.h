#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

struct xcb_connection_t;

namespace venkal {

// The modifiers the server holds down now (keyboard and pointer, every client's input), read
// through XKB on a small connection of its own: one round trip, bounded by a time-out so a
// stuck server never holds the caller. Any thread; calls are serialized.
class XkbModifierState {
public:
    explicit XkbModifierState(const QByteArray& displayName = {});
    ~XkbModifierState();
    XkbModifierState(const XkbModifierState&) = delete;
    XkbModifierState& operator=(const XkbModifierState&) = delete;

    // The held modifiers in the stored masks (Shift 0x20000, Control 0x40000, Option 0x80000,
    // Command 0x100000), after Qt's mapping: the X Control key is Command, Super is Control,
    // Alt (Mod1) is Option, and so is AltGr (Mod5, the third level's key), which like Option
    // gives other characters. None when the server cannot be asked or did not answer in time.
    std::optional<std::uint64_t> heldModifierFlags(std::chrono::milliseconds timeout = std::chrono::milliseconds(50));

    // The stored masks of an XKB modifier state (the core mask bits).
    static std::uint64_t flagsFromXkbModifiers(std::uint16_t mods);

private:
    bool connectLocked();

    QByteArray m_displayName;
    std::mutex m_lock;
    xcb_connection_t* m_connection = nullptr;
    bool m_failed = false;
};

} // namespace venkal
