#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <optional>

namespace venkal {

// A parameter value of a product-analytics event: a string, an integer or a Boolean. Free
// texts of the user never belong here: counts travel as buckets, durations as whole
// milliseconds.
struct AnalyticsValue {
    enum class Kind { text, integer, boolean, decimal };

    explicit AnalyticsValue(QString value)
        : kind(Kind::text)
        , text(std::move(value))
    {
    }
    explicit AnalyticsValue(qint64 value)
        : kind(Kind::integer)
        , integer(value)
    {
    }
    explicit AnalyticsValue(bool value)
        : kind(Kind::boolean)
        , boolean(value)
    {
    }

    // A number with a fraction, as durations in seconds are sent.
    static AnalyticsValue decimal(double value)
    {
        AnalyticsValue made(qint64(0));
        made.kind = Kind::decimal;
        made.number = value;
        return made;
    }

    Kind kind;
    QString text;
    qint64 integer = 0;
    bool boolean = false;
    double number = 0.0;

    bool operator==(const AnalyticsValue&) const = default;
};
// Parameters as callers build them; an absent value is dropped before sending.
using AnalyticsParameters = std::map<QString, std::optional<AnalyticsValue>>;
// Parameters as the analytics client receives them.
using AnalyticsEventParameters = std::map<QString, AnalyticsValue>;

// The single entry for product analytics events. It normalizes every event the same way,
// whatever client finally receives it: names and keys lower-cased, characters outside
// a-z, 0-9 and "_" replaced by "_", both cut to 40 characters; string values trimmed and
// cut to 100 characters; absent and empty values dropped; events with a parameter allow-list
// keep only the listed keys. Implementations only deliver the normalized event.
class AnalyticsService {
public:
    static constexpr int maximumNameLength = 40;
    static constexpr int maximumValueLength = 100;

    // With the allow-lists of the events that have one ("vc_run_finished").
    AnalyticsService();
    virtual ~AnalyticsService();

    // Never fails and never blocks; does nothing while the service is not configured.
    void logEvent(const QString& name, const AnalyticsParameters& parameters);
    // "screen_view" with the screen's name, its surface and how the user got there.
    void logScreenView(const QString& screenName, const QString& surface, const QString& entrySource);

    // Limits the parameters of one event to these keys (both given in any form; they are
    // normalized like the event's own).
    void setParameterAllowList(const QString& eventName, const QSet<QString>& keys);

    virtual bool isConfigured() const { return true; }

    static QString normalizedName(const QString& name);
    static std::optional<AnalyticsValue> normalizedValue(const std::optional<AnalyticsValue>& value);

protected:
    virtual void deliver(const QString& name, const AnalyticsEventParameters& parameters) = 0;

private:
    QHash<QString, QSet<QString>> m_allowLists;
};

}  // namespace venkal
