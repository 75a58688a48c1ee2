#include "app/analytics/analytics_service.h"

namespace venkal {

AnalyticsService::AnalyticsService()
{
    // The run summary of a voice command carries counts and durations only; anything else a
    // caller measures stays on the device.
    setParameterAllowList(QStringLiteral("vc_run_finished"),
        { QStringLiteral("analytics_run_token"), QStringLiteral("aggregate_terminal"), QStringLiteral("created_count"),
            QStringLiteral("accepted_count"), QStringLiteral("blocked_count"), QStringLiteral("unknown_count"),
            QStringLiteral("total_duration_ms"), QStringLiteral("first_created_latency_ms") });
}

AnalyticsService::~AnalyticsService() = default;

void AnalyticsService::logScreenView(const QString& screenName, const QString& surface, const QString& entrySource)
{
    logEvent(QStringLiteral("screen_view"),
        { { QStringLiteral("screen_name"), AnalyticsValue(screenName) }, { QStringLiteral("surface"), AnalyticsValue(surface) },
            { QStringLiteral("entry_source"), AnalyticsValue(entrySource) } });
}

QString AnalyticsService::normalizedName(const QString& name)
{
    QString result = name.toLower();
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!allowed)
            c = QLatin1Char('_');
    }
    return result.left(maximumNameLength);
}

std::optional<AnalyticsValue> AnalyticsService::normalizedValue(const std::optional<AnalyticsValue>& value)
{
    if (!value)
        return std::nullopt;
    if (value->kind == AnalyticsValue::Kind::text) {
        QString trimmed = value->text.trimmed();
        // Never end on half of a surrogate pair.
        int length = std::min<int>(trimmed.size(), maximumValueLength);
        if (length < trimmed.size() && length > 0 && trimmed.at(length - 1).isHighSurrogate())
            --length;
        trimmed.truncate(length);
        if (trimmed.isEmpty())
            return std::nullopt;
        return AnalyticsValue(trimmed);
    }
    return value;
}

void AnalyticsService::setParameterAllowList(const QString& eventName, const QSet<QString>& keys)
{
    QSet<QString> normalized;
    for (const QString& key : keys)
        normalized.insert(normalizedName(key));
    m_allowLists.insert(normalizedName(eventName), normalized);
}

void AnalyticsService::logEvent(const QString& name, const AnalyticsParameters& parameters)
{
    if (!isConfigured())
        return;
    const QString event = normalizedName(name);
    if (event.isEmpty())
        return;
    const auto allowList = m_allowLists.constFind(event);
    AnalyticsEventParameters normalized;
    for (const auto& [key, value] : parameters) {
        const QString normalizedKey = normalizedName(key);
        if (normalizedKey.isEmpty())
            continue;
        if (allowList != m_allowLists.constEnd() && !allowList->contains(normalizedKey))
            continue;
        if (auto kept = normalizedValue(value))
            normalized.insert_or_assign(normalizedKey, std::move(*kept));
    }
    deliver(event, normalized);
}

}  // namespace venkal
