#pragma once

#include "platform/session/machine_sleep_notices.h"

namespace venkal {

// Machine sleep notices that a test sends by hand.
class ScriptedSleepNotices final : public MachineSleepNotices {
    Q_OBJECT
public:
    using MachineSleepNotices::MachineSleepNotices;

    void postWillSleep() { emit willSleep(); }
    void postDidWake() { emit didWake(); }
    void postScreensDidWake() { emit screensDidWake(); }
    void postScreensDidSleep() { emit screensDidSleep(); }
    void postScreenDidLock() { emit screenDidLock(); }
    void postSessionDidResignActive() { emit sessionDidResignActive(); }
};

} // namespace venkal
