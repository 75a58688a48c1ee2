#pragma once

#include "app/analytics/analytics_service.h"

#include <memory>

namespace venkal {

class AnalyticsLogSink;

// The analytics client of this build: events, the user identifier and the user properties
// stay on the machine, in the local log of `sink` (see AnalyticsLogSink), already normalized
// and free of user text. Each event is also a trace line under the category
// "venkal.analytics" at debug level (left out of a release build's log unless
// QT_LOGGING_RULES asks for it). Without a sink the service is not configured, and every
// operation does nothing.
class LoggingAnalyticsService final : public AnalyticsService {
public:
    explicit LoggingAnalyticsService(std::shared_ptr<AnalyticsLogSink> sink = nullptr);
    ~LoggingAnalyticsService() override;

    bool isConfigured() const override { return m_sink != nullptr; }
    AnalyticsLogSink* sink() const { return m_sink.get(); }

protected:
    void deliver(const QString& name, const AnalyticsEventParameters& parameters) override;
    void deliverUserID(const std::optional<QString>& userID) override;
    void deliverUserProperty(const QString& name, const std::optional<QString>& value) override;

private:
    std::shared_ptr<AnalyticsLogSink> m_sink;
};

} // namespace venkal
