#pragma once

#include "app/analytics/analytics_service.h"

#include <QList>
#include <QString>

namespace venkal::testing {

// Keeps every event the analytics service would send, after its normalization, instead of
// sending it. Header-only: only programs that link the application library include it.
class RecordingAnalyticsService final : public venkal::AnalyticsService {
public:
    struct Event {
        QString name;
        venkal::AnalyticsEventParameters parameters;
    };

    bool isConfigured() const override { return configured; }

    QList<Event> events;
    bool configured = true;

protected:
    void deliver(const QString& name, const venkal::AnalyticsEventParameters& parameters) override
    {
        events.append({ name, parameters });
    }
};

}  // namespace venkal::testing
