#pragma once

#include "platform/system/process/after_first_window.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct xkb_keymap;

namespace venkal {

// The keymap of the X server's core keyboard as XKB describes it, kept current on its own X
// connection and thread: a new keymap (setxkbmap, a new keyboard) or a new effective group
// (layout switch) replaces the snapshot and emits `changed` from that thread (connect with an
// automatic or queued connection). Every lookup reads the current snapshot and may be called
// from any thread; none asks the server.
//
// Keycodes are X keycodes, groups count from 0, levels from 0 (level 0 = no modifier).
class XkbKeymap : public QObject {
    Q_OBJECT
public:
    // Where a keysym is typed: the key, its shift level, and the real modifier mask that
    // selects that level in that group.
    struct KeyLevel {
        std::uint32_t keycode = 0;
        std::uint32_t level = 0;
        std::uint32_t modifiers = 0;
        friend bool operator==(const KeyLevel&, const KeyLevel&) = default;
    };

    // Real X modifier masks (the bits of a core key event's state) of the current keymap.
    // Control, Shift and Lock are fixed by the protocol; the others are what the keymap maps
    // Alt_L, Super_L, Num_Lock and ISO_Level3_Shift (AltGr) to; 0 where the keymap has none.
    struct ModifierMasks {
        std::uint32_t shift = 0;
        std::uint32_t lock = 0;
        std::uint32_t control = 0;
        std::uint32_t alt = 0;
        std::uint32_t super = 0;
        std::uint32_t numLock = 0;
        std::uint32_t altGr = 0;
        // Lock, NumLock and any other locking modifier a passive grab must also cover.
        std::uint32_t lockKeys() const { return lock | numLock; }
        friend bool operator==(const ModifierMasks&, const ModifierMasks&) = default;
    };

    static constexpr std::chrono::milliseconds defaultSyncTimeout { 1000 };

    // The keymap of the display (empty: $DISPLAY).
    explicit XkbKeymap(const QByteArray& displayName = {}, QObject* parent = nullptr);
    // The one keymap of the display in this process, made on first use and shared by every
    // user until the last one lets go: each keymap compiles the server's keymap and keeps an X
    // connection and a thread of its own.
    static std::shared_ptr<XkbKeymap> shared(const QByteArray& displayName = {});
    // Connects to the display and reads and compiles its keymap on the calling thread, for the
    // keymap of that display made next (by shared() or directly), which takes what was read
    // instead of asking the server itself: a start does it off the GUI thread, beside
    // the application object's making. What the server tells meanwhile waits on the connection.
    static void prepare(const QByteArray& displayName = {});
    ~XkbKeymap() override;

    bool isAvailable() const;
    QString unavailableReason() const;

    // Bumps with every new keymap or group; a cache keyed by it is stale once it moved.
    std::uint64_t generation() const;
    std::uint32_t currentGroup() const;
    std::uint32_t groupCount() const;
    // The layout's description in the keymap ("English (US)"); empty when unknown.
    QString groupName(std::uint32_t group) const;

    // The lowest keycode that types the keysym in the group, at its lowest level.
    std::optional<KeyLevel> keyForKeysym(std::uint32_t keysym, std::uint32_t group) const;
    // The keysyms the key gives at that group and level (usually one; none for an unused key).
    std::vector<std::uint32_t> keysymsAt(std::uint32_t keycode, std::uint32_t group, std::uint32_t level) const;
    // The compiled keymap itself with its generation and group, all of one snapshot (null when
    // unavailable): read-only, held as long as the caller needs it.
    std::shared_ptr<xkb_keymap> compiled(std::uint64_t& generation, std::uint32_t& group) const;
    std::uint32_t minKeycode() const;
    std::uint32_t maxKeycode() const;
    ModifierMasks modifierMasks() const;

    // Waits until every keymap or group change the server made before this call has been
    // applied (one round trip on the keymap's connection, and the reload it caused).
    bool sync(std::chrono::milliseconds timeout = defaultSyncTimeout);

signals:
    void changed();

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
    // The thread that follows the server's changes waits for the program's first window: what
    // the server tells meanwhile waits on the connection. A sync starts it at once.
    AfterFirstWindow m_threadStart;
};

} // namespace venkal
