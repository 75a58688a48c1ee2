#pragma once

#include "platform/access/accessibility_switch.h"

#include <functional>

namespace venkal {

// Counts the requests to switch accessibility on; the test decides what each one does (for
// example grant a scripted probe) and what it answers.
class ScriptedAccessibilitySwitch final : public AccessibilitySwitch {
public:
    QCoro::Task<bool> switchOn() override
    {
        ++requests;
        if (onSwitchOn)
            onSwitchOn();
        co_return accepts;
    }

    int requests = 0;
    bool accepts = true;
    std::function<void()> onSwitchOn;
};

} // namespace venkal
