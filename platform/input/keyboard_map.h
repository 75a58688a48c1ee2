#pragma once

#include <QObject>
#include <QtGlobal>

#include <optional>

namespace venkal {

// The desktop keyboard's current map, as the global shortcuts need it: which key types a
// keysym, what a key types, and which real modifier bit each modifier sets. Lookups read a
// copy kept in memory (no round trip). GUI thread.
class KeyboardMap : public QObject {
    Q_OBJECT

public:
    enum class Modifier { shift, control, alt, super, capsLock, numLock };

    using QObject::QObject;
    ~KeyboardMap() override = default;

    // The lowest keycode typing `keysym` in the current group, else in the first group that
    // has it; none when no key types it.
    virtual std::optional<quint32> keycodeForKeysym(quint32 keysym) const = 0;
    // What the key types in the current group without modifiers; 0 for nothing.
    virtual quint32 keysymForKeycode(quint32 keycode) const = 0;
    // The real modifier mask the modifier sets (0 when no key sets it).
    virtual quint32 modifierMask(Modifier modifier) const = 0;

signals:
    // The map or the current group changed: translations made earlier may be stale.
    void changed();
};

} // namespace venkal
