#include "app/analytics/logging_analytics_service.h"

#include "app/analytics/analytics_log_sink.h"

#include <QLoggingCategory>
#include <QStringList>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcAnalytics, "venkal.analytics")

QString valueText(const AnalyticsValue& value)
{
    switch (value.kind) {
    case AnalyticsValue::Kind::text:
        return QLatin1Char('"') + value.text + QLatin1Char('"');
    case AnalyticsValue::Kind::integer:
        return QString::number(value.integer);
    case AnalyticsValue::Kind::decimal:
        return QString::number(value.number, 'g', 15);
    case AnalyticsValue::Kind::boolean:
        break;
    }
    return value.boolean ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

LoggingAnalyticsService::LoggingAnalyticsService(std::shared_ptr<AnalyticsLogSink> sink)
    : m_sink(std::move(sink))
{
}

LoggingAnalyticsService::~LoggingAnalyticsService() = default;

void LoggingAnalyticsService::deliver(const QString& name, const AnalyticsEventParameters& parameters)
{
    if (lcAnalytics().isDebugEnabled()) {
        QStringList pairs;
        for (const auto& [key, value] : parameters)
            pairs.append(key + QLatin1Char('=') + valueText(value));
        qCDebug(lcAnalytics).noquote() << name << pairs.join(QLatin1Char(' '));
    }
    m_sink->writeEvent(name, parameters);
}

void LoggingAnalyticsService::deliverUserID(const std::optional<QString>& userID)
{
    m_sink->writeUserID(userID);
}

void LoggingAnalyticsService::deliverUserProperty(const QString& name, const std::optional<QString>& value)
{
    m_sink->writeUserProperty(name, value);
}

}  // namespace venkal
