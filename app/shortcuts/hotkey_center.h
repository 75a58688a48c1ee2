#pragma once

#include "app/shortcuts/hotkey.h"
#include "app/shortcuts/hotkey_registration_failure.h"
#include "platform/system/tasks/result.h"

#include <QtGlobal>

#include <functional>
#include <optional>

namespace venkal {

// The process-wide owner of the global shortcuts: system key grabs for ordinary
// shortcuts, and modifier-gesture monitors for double taps and modifier-only chords.
// Everything here is called on the GUI thread, and the center calls the predicates and
// actions it was given on the GUI thread too. An action may start a new registration pass
// that clears the registration it was called from: the center runs a copy of the action.
class HotkeyCenter {
public:
    // A key or button the person pressed, wherever it went (another application's window
    // included), as the desktop's raw input saw it. The presses that went to our own shortcuts'
    // grabs, and the modifier keys, are none of these.
    struct PersonPress {
        enum class Kind { key, escape, button };
        Kind kind = Kind::key;
        // The desktop's time of the press (its 32-bit milliseconds, which wrap); 0: not known.
        quint32 serverTime = 0;
    };

    virtual ~HotkeyCenter() = default;

    // Unregisters every system shortcut and forgets every registered action, transient
    // shortcut, chord and double tap, and resets the modifier-gesture state (tap candidate,
    // last tap, post-activation gate). With false the gesture monitors are removed as
    // well; with true they stay installed.
    virtual void clearAll(bool preservingModifierGestureMonitors) = 0;

    // Removes the modifier-gesture monitors and resets the gesture state; the next
    // registration of a double tap or chord installs them again.
    virtual void rebuildModifierGestureMonitors() = 0;

    // Registers one shortcut. `activatesOnSingleModifierTap` says, at press time, whether a
    // single tap of the modifier already fires. A shortcut that fails validation is refused
    // with `unsafeShortcut`; double taps and chords fail with the monitors' installation
    // failure (`accessibilityPermissionRequired`, `eventMonitoringUnavailable`); other
    // shortcuts with `eventHandlerInstallationFailed` or `systemRegistrationFailed` and the
    // desktop's status. Success gives the registration's identifier.
    virtual Result<quint32, HotkeyRegistrationFailure> registerHotkey(
        const Hotkey& hotkey, std::function<bool()> activatesOnSingleModifierTap, std::function<void()> action)
        = 0;

    // Called with the modifier mask of a double-tap press that the center ignored because
    // the application had just become active. An empty function removes the callback.
    virtual void setOnModifierDoubleTapPostActivationTapSuppressed(std::function<void(quint32 modifierMask)> callback)
        = 0;

    // Registers a shortcut that lives only while an operation runs (Escape during a
    // recording). Nothing is validated, so a key without modifiers is accepted. Gives the
    // registration's identifier, or nothing when the desktop refused the key.
    virtual std::optional<quint32> registerTransientHotkey(quint32 keyCode, quint32 modifiers, std::function<void()> action)
        = 0;

    // Ends one transient shortcut: its system registration, then its action. An unknown
    // identifier changes nothing.
    virtual void removeTransientHotkey(quint32 identifier) = 0;

    // Called with each press of the person's, in the order the desktop saw them; registrations
    // and clearAll leave it in place, an empty function removes it. Without the desktop's raw
    // input it is never called.
    virtual void setOnPersonPress(std::function<void(const PersonPress&)> callback) = 0;
    // Hands every press the desktop made before this call to that callback now, not a loop turn
    // later: a window's key event and the desktop's report of the same press come by different
    // ways, and a screen reader's bus holds the window's back. One round trip to the desktop.
    virtual void settlePersonPresses() = 0;
    // While a shortcut's action runs, the desktop's time of the press that started it: the
    // person's presses are told by another way than the shortcut's and may arrive after it, so
    // only their times say which came first. None outside an action, or when the desktop gave none.
    virtual std::optional<quint32> actionPressTime() const { return std::nullopt; }
};

} // namespace venkal
