#pragma once

#include "app/actions/content_action_kind.h"
#include "app/analytics/analytics_service.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

struct ContentActionDefinition;

// The events an official action run logs for how it ended: "content_action_completed" for
// the outcome, then "content_action_resolved" for where the result went. Nothing is logged
// for a stale or busy-refused run, nor for a result converted on this computer. A clarification
// asked for is Discover's own event (`DiscoverAnalytics::intentClarificationShown`).
struct OfficialActionAnalytics {
    struct Event {
        QString name;
        AnalyticsParameters parameters;
        bool operator==(const Event&) const = default;
    };

    // "action_origin" "official", "official_action_id", and "catalog_version" only with a
    // cached catalog; empty without an identifier.
    static AnalyticsParameters officialActionParameters(
        const std::optional<QString>& officialActionID, std::optional<qint64> catalogVersion);
    // The common parameters of a definition: its identifier only when its origin is official.
    static AnalyticsParameters actionParameters(const ContentActionDefinition& definition, std::optional<qint64> catalogVersion);
    // "custom_text", "create_in_app", "cast_workflow" and the plain words of the other kinds.
    static QString actionKindCode(ContentActionKind kind);
    // A value delivery's identifier as "value_delivery_id" carries it: lower case, no braces.
    static QString deliveryIDText(const QUuid& deliveryID);

    static QList<Event> textResult(const AnalyticsParameters& base, ContentActionKind kind, qint64 outputLength,
        qint64 durationMs, const QUuid& deliveryID);
    static QList<Event> writingCheck(const AnalyticsParameters& base, ContentActionKind kind, qint64 suggestionCount,
        qint64 durationMs, const QUuid& deliveryID);
    // `common` holds the identifier and catalog version; a negative duration reports 0.
    static QList<Event> structuredResult(const AnalyticsParameters& common, ContentActionKind kind, qint64 outputLength,
        qint64 durationMs, const QUuid& deliveryID);
    static QList<Event> failure(const AnalyticsParameters& base, ContentActionKind kind, const QString& errorCode, qint64 durationMs);
};

} // namespace venkal
