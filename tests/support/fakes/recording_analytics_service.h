#pragma once

#include "app/analytics/analytics_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
    // The user identifier and properties in the order they were set; a cleared value is none.
    struct UserProperty {
        QString name;
        std::optional<QString> value;
        bool operator==(const UserProperty&) const = default;
    };
    QList<UserProperty> userProperties;
    QList<std::optional<QString>> userIDs;
    // Every call that reached the client, in order: "event:<name>", "user_id", "property:<name>".
    QStringList calls;
    bool configured = true;

protected:
    void deliver(const QString& name, const venkal::AnalyticsEventParameters& parameters) override
    {
        events.append({ name, parameters });
        calls.append(QStringLiteral("event:") + name);
    }
    void deliverUserID(const std::optional<QString>& userID) override
    {
        userIDs.append(userID);
        calls.append(QStringLiteral("user_id"));
    }
    void deliverUserProperty(const QString& name, const std::optional<QString>& value) override
    {
        userProperties.append({ name, value });
        calls.append(QStringLiteral("property:") + name);
    }
};

}  // namespace venkal::testing
