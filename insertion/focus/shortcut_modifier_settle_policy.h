#pragma once

#include "platform/system/tasks/cancellation_token.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace venkal {

class DesktopSession;

// Before a synthetic paste chord, the user's own shortcut modifiers must be up, or the target
// would see Shift+Ctrl+V or Alt+Ctrl+V. Flags use the stored modifier masks: Shift 0x20000,
// Control 0x40000, Option 0x80000, Command 0x100000.
struct ShortcutModifierSettlePolicy {
    static constexpr quint64 heldModifierMask = 0x1E0000;

    // Checks the flags every 10 ms until none of the four is held, `maximumMilliseconds`
    // have passed (a negative value counts as 0: one check) or the token is cancelled.
    static QCoro::Task<void> waitForRelease(
        int maximumMilliseconds, std::function<quint64()> currentFlags, CancellationToken token = {});

    // Whether any of the four is held in the flags the source gives now (none: nothing held).
    static bool held(const std::function<quint64()>& currentFlags);

    // The default source of the flags: the session's combined modifier state. A session that
    // cannot tell reads as nothing held, so the paste is never held up by an unknown.
    static std::function<quint64()> sessionFlags(DesktopSession& session);
};

} // namespace venkal
