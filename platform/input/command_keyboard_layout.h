#pragma once

#include <QString>

#include <cstdint>
#include <QMap>
#include <optional>

namespace venkal {

// The characters each key of one keyboard layout gives while the shortcut modifier is held
// (Ctrl on this desktop), under the identifier of that layout. Two snapshots are equal when
// both fields are.
struct CommandKeyboardLayoutSnapshot {
    // Names the layout the table was read from; a different identifier means another layout.
    QString inputSourceID;
    // Key code (the desktop's own, an XKB keycode on X11) -> the non-empty text it gives. Implicitly shared:
    // a cached snapshot is handed out without copying the table.
    QMap<std::uint16_t, QString> commandModifiedCharacters;

    friend bool operator==(const CommandKeyboardLayoutSnapshot&, const CommandKeyboardLayoutSnapshot&) = default;
};

// Hands out the table of the layout the user has selected right now.
class CommandKeyboardLayoutProviding {
public:
    virtual ~CommandKeyboardLayoutProviding();
    // None when the layout cannot be read.
    virtual std::optional<CommandKeyboardLayoutSnapshot> currentSnapshot() = 0;
};

} // namespace venkal
