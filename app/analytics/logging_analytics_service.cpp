#include "app/analytics/logging_analytics_service.h"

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

void LoggingAnalyticsService::deliver(const QString& name, const AnalyticsEventParameters& parameters)
{
    QStringList pairs;
    for (const auto& [key, value] : parameters)
        pairs.append(key + QLatin1Char('=') + valueText(value));
    qCDebug(lcAnalytics).noquote() << name << pairs.join(QLatin1Char(' '));
}

}  // namespace venkal
