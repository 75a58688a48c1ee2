#include "smart-actions/official/official_action_analytics.h"

#include "catalog/discover_analytics.h"
#include "content-actions/content_action_definition.h"

#include <algorithm>

namespace venkal {
namespace {

// The row's own entries win over the base's.
AnalyticsParameters merged(AnalyticsParameters base, const AnalyticsParameters& own)
{
    for (const auto& [key, value] : own)
        base[key] = value;
    return base;
}

const QString completed = QStringLiteral("content_action_completed");
const QString resolved = QStringLiteral("content_action_resolved");

} // namespace

AnalyticsParameters OfficialActionAnalytics::officialActionParameters(
    const std::optional<QString>& officialActionID, std::optional<qint64> catalogVersion)
{
    return DiscoverAnalytics::officialActionParameters(officialActionID, catalogVersion);
}

AnalyticsParameters OfficialActionAnalytics::actionParameters(
    const ContentActionDefinition& definition, std::optional<qint64> catalogVersion)
{
    return officialActionParameters(
        definition.origin == ContentActionOrigin::official ? std::optional<QString>(definition.id) : std::nullopt,
        catalogVersion);
}

QString OfficialActionAnalytics::deliveryIDText(const QUuid& deliveryID)
{
    return deliveryID.toString(QUuid::WithoutBraces).toLower();
}

QString OfficialActionAnalytics::actionKindCode(ContentActionKind kind)
{
    switch (kind) {
    case ContentActionKind::translate: return QStringLiteral("translate");
    case ContentActionKind::summarize: return QStringLiteral("summarize");
    case ContentActionKind::explain: return QStringLiteral("explain");
    case ContentActionKind::rewrite: return QStringLiteral("rewrite");
    case ContentActionKind::customText: return QStringLiteral("custom_text");
    case ContentActionKind::createInApp: return QStringLiteral("create_in_app");
    case ContentActionKind::castWorkflow: return QStringLiteral("cast_workflow");
    case ContentActionKind::official: return QStringLiteral("official");
    }
    return QStringLiteral("official");
}

QList<OfficialActionAnalytics::Event> OfficialActionAnalytics::textResult(const AnalyticsParameters& base,
    ContentActionKind kind, qint64 outputLength, qint64 durationMs, const QUuid& deliveryID)
{
    const AnalyticsValue kindValue(actionKindCode(kind));
    return { Event { completed,
                 merged(base,
                     { { QStringLiteral("action_kind"), kindValue }, { QStringLiteral("output_mode"), AnalyticsValue(QStringLiteral("text")) },
                         { QStringLiteral("status"), AnalyticsValue(QStringLiteral("succeeded")) },
                         { QStringLiteral("output_length"), AnalyticsValue(outputLength) },
                         { QStringLiteral("duration_ms"), AnalyticsValue(durationMs) },
                         { QStringLiteral("value_delivery_id"), AnalyticsValue(OfficialActionAnalytics::deliveryIDText(deliveryID)) } }) },
        Event { resolved,
            merged(base,
                { { QStringLiteral("action_kind"), kindValue }, { QStringLiteral("route"), AnalyticsValue(QStringLiteral("text_result")) },
                    { QStringLiteral("status"), AnalyticsValue(QStringLiteral("succeeded")) },
                    { QStringLiteral("output_length"), AnalyticsValue(outputLength) },
                    { QStringLiteral("duration_ms"), AnalyticsValue(durationMs) } }) } };
}

QList<OfficialActionAnalytics::Event> OfficialActionAnalytics::writingCheck(const AnalyticsParameters& base,
    ContentActionKind kind, qint64 suggestionCount, qint64 durationMs, const QUuid& deliveryID)
{
    const AnalyticsParameters counted = merged(base,
        { { QStringLiteral("suggestion_count"), AnalyticsValue(suggestionCount) },
            { QStringLiteral("duration_ms"), AnalyticsValue(durationMs) } });
    const AnalyticsValue kindValue(actionKindCode(kind));
    return { Event { completed,
                 merged(counted,
                     { { QStringLiteral("action_kind"), kindValue }, { QStringLiteral("output_mode"), AnalyticsValue(QStringLiteral("text")) },
                         { QStringLiteral("status"), AnalyticsValue(QStringLiteral("succeeded")) },
                         { QStringLiteral("value_delivery_id"), AnalyticsValue(OfficialActionAnalytics::deliveryIDText(deliveryID)) } }) },
        Event { resolved,
            merged(counted,
                { { QStringLiteral("action_kind"), kindValue }, { QStringLiteral("route"), AnalyticsValue(QStringLiteral("review")) },
                    { QStringLiteral("status"), AnalyticsValue(QStringLiteral("succeeded")) } }) } };
}

QList<OfficialActionAnalytics::Event> OfficialActionAnalytics::structuredResult(const AnalyticsParameters& common,
    ContentActionKind kind, qint64 outputLength, qint64 durationMs, const QUuid& deliveryID)
{
    return textResult(common, kind, outputLength, std::max<qint64>(0, durationMs), deliveryID);
}

QList<OfficialActionAnalytics::Event> OfficialActionAnalytics::failure(
    const AnalyticsParameters& base, ContentActionKind kind, const QString& errorCode, qint64 durationMs)
{
    const AnalyticsValue kindValue(actionKindCode(kind));
    return { Event { completed,
                 merged(base,
                     { { QStringLiteral("action_kind"), kindValue }, { QStringLiteral("output_mode"), AnalyticsValue(QStringLiteral("text")) },
                         { QStringLiteral("status"), AnalyticsValue(QStringLiteral("failed")) },
                         { QStringLiteral("error_code"), AnalyticsValue(errorCode) },
                         { QStringLiteral("duration_ms"), AnalyticsValue(durationMs) } }) },
        Event { resolved,
            merged(base,
                { { QStringLiteral("action_kind"), kindValue }, { QStringLiteral("route"), AnalyticsValue(QStringLiteral("text_result")) },
                    { QStringLiteral("status"), AnalyticsValue(QStringLiteral("failed")) },
                    { QStringLiteral("error_code"), AnalyticsValue(errorCode) },
                    { QStringLiteral("duration_ms"), AnalyticsValue(durationMs) } }) } };
}

} // namespace venkal
