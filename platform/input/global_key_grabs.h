#pragma once

#include "platform/system/tasks/result.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QtGlobal>

#include <optional>

namespace venkal {

// Keys grabbed for the whole desktop: a press of a grabbed combination reaches us, whichever
// window has the focus, and no other window. Keys and modifiers are the desktop's own (X
// keycodes, real modifier masks); the shortcut center translates stored shortcuts into them.
// GUI thread.
class GlobalKeyGrabs : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~GlobalKeyGrabs() override = default;

    // 0 when the desktop's display is open; otherwise the connection's error code.
    virtual int connectionError() const = 0;

    // Grabs `keycode` with exactly `modifiers`, in every combination of the lock modifiers
    // in `lockModifiers` (Caps Lock, Num Lock), so the shortcut works whichever lock is on.
    // When the desktop refuses one combination, the others of this call are released again
    // and the desktop's error code is returned (10: another client holds the key).
    virtual Result<Done, qint32> grab(quint32 keycode, quint32 modifiers, quint32 lockModifiers) = 0;
    virtual void ungrab(quint32 keycode, quint32 modifiers, quint32 lockModifiers) = 0;

    // Every subset of the lock bits in `lockModifiers`, no locks first: with Caps Lock and Num
    // Lock, the four combinations a grab must cover.
    static QList<quint32> lockCombinations(quint32 lockModifiers);

    // The keys the desktop reports as held now. A round trip to the display: only for
    // repairing a state whose release events were lost. None without a display.
    virtual std::optional<QSet<quint32>> queryKeysDown() = 0;

signals:
    // One press of a grabbed key: a key held down reports once, not for every repeat.
    // `modifiers` is the desktop's modifier state at the press, locks included.
    void keyPressed(quint32 keycode, quint32 modifiers, quint32 serverTime);
};

} // namespace venkal
