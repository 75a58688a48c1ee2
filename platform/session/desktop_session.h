#pragma once

#include "platform/session/running_application.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace venkal {

// The user's physical presses since the session started: keys down; left, right and other
// mouse buttons down. Synthetic input Venkal posted itself is never counted. Two equal
// snapshots prove that no physical key press or click happened between them.
struct PhysicalInputCounters {
    std::uint64_t keyDown = 0;
    std::uint64_t leftMouseDown = 0;
    std::uint64_t rightMouseDown = 0;
    std::uint64_t otherMouseDown = 0;
    friend bool operator==(const PhysicalInputCounters&, const PhysicalInputCounters&) = default;
};

// What the application, dictation and insertion code sees of the desktop session: the
// frontmost application and the physical-input counters. The X11 implementation is
// X11DesktopSession (platform/linux/x11/), the fake ScriptedDesktopSession (platform/fake/).
class DesktopSession {
public:
    virtual ~DesktopSession();

    // Whether the session can be observed at all (an X display with the extensions needed);
    // when not, the reason, for logs and diagnostics.
    virtual bool isAvailable() const = 0;
    virtual QString unavailableReason() const = 0;

    // The application that owns the active window (else the window with the input focus);
    // empty when there is none or it cannot be told. Takes several round trips to the
    // server, off the calling thread.
    virtual QCoro::Task<std::optional<RunningApplication>> frontmostApplication() = 0;

    // The counters after every input event the server generated before the call has been
    // counted (one round trip, a fraction of a millisecond); empty when the session is
    // unavailable or the server did not answer in time.
    virtual std::optional<PhysicalInputCounters> physicalInputCounters() = 0;

    // The shortcut modifiers held down now, by anyone, in the stored masks (Shift 0x20000,
    // Control 0x40000, Option 0x80000, Command 0x100000): one bounded round trip. Empty when
    // the session cannot tell (callers then go on as if nothing were held).
    virtual std::optional<std::uint64_t> heldModifierFlags();

    // Brings the application's topmost window to the front and gives it the keyboard, as
    // the user asked for it (the window manager's focus-stealing rules do not hold it back).
    // False when the application is gone, has no window or the session cannot ask.
    virtual QCoro::Task<bool> activateApplication(RunningApplication application);
};

} // namespace venkal
