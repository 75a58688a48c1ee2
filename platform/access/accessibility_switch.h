#pragma once

#include <qcoro/qcorotask.h>

namespace venkal {

// Turns the desktop's assistive-technology support on for the session: what asking the user
// for the Accessibility permission amounts to on this desktop. Called only on the user's own
// request; it never blocks the GUI thread.
class AccessibilitySwitch {
public:
    virtual ~AccessibilitySwitch() = default;
    // Whether the desktop took the request (not whether support is on now: ask the probe).
    virtual QCoro::Task<bool> switchOn() = 0;
};

} // namespace venkal
