#pragma once

#include "app/analytics/analytics_service.h"

namespace venkal {

// The analytics client of this build: events stay on the machine and go to the log under
// the category "venkal.analytics" at debug level (a trace, left out of a release build's log
// unless QT_LOGGING_RULES asks for it), already normalized and free of user text.
class LoggingAnalyticsService final : public AnalyticsService {
protected:
    void deliver(const QString& name, const AnalyticsEventParameters& parameters) override;
};

}  // namespace venkal
