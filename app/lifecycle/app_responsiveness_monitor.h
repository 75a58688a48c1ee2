#pragma once

#include "app/lifecycle/app_responsiveness_stage.h"

namespace venkal {

// A main-thread watchdog of the diagnostics feature. The hub tells it what the main thread
// is doing so that a stall report names the stage it happened in.
class AppResponsivenessMonitor {
public:
    virtual ~AppResponsivenessMonitor() = default;
    virtual void setStage(AppResponsivenessStage stage) = 0;
};

} // namespace venkal
