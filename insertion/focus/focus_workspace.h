#pragma once

#include "platform/session/desktop_session.h"
#include "platform/session/running_application.h"

#include <optional>

namespace venkal {

// What the focus reads need of the desktop besides the accessibility tree, asked
// synchronously from the thread doing the read (a worker for the common-text read): the
// frontmost application, a running process by its id, whether the accessibility bus is on,
// whether a password field has the keyboard, and the user's physical presses.
class FocusWorkspace {
public:
    virtual ~FocusWorkspace();

    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The running process with this id (its launch date tells a reused id apart); empty
    // once it has quit.
    virtual std::optional<RunningApplication> runningApplication(qint64 processIdentifier) = 0;
    virtual bool isAccessibilityTrusted() = 0;
    virtual bool isSecureEventInputEnabled() = 0;
    virtual std::optional<PhysicalInputCounters> physicalInputCounters() = 0;
    virtual qint64 ownProcessIdentifier() const;
    // The window the keys go to now (the input focus, else the window manager's active one),
    // by the desktop's own id; empty where none is known. Cheap enough to ask between two
    // pieces of a typing.
    virtual std::optional<quint32> frontmostWindowIdentifier() { return std::nullopt; }
};

} // namespace venkal
