#pragma once

#include <qcoro/qcorotask.h>

namespace venkal {

// The permission manager's side of the Accessibility permission that the permission refresh
// uses: the rate-limited prompt, and forgetting the last prompt once the permission is held
// (so that a later loss of it may be prompted for at once).
class AccessibilityPrompter {
public:
    virtual ~AccessibilityPrompter() = default;
    // Whether Accessibility is held; when it is not, and no prompt was shown in the last
    // 15 s, asks the user for it first.
    virtual QCoro::Task<bool> promptAccessibilityIfNeeded() = 0;
    virtual void clearLastAccessibilityPromptAt() = 0;
};

} // namespace venkal
