#include "catalog/discover_analytics.h"

#include "app/learning/cards/learning_card_outcome.h"

#include <algorithm>

namespace venkal::DiscoverAnalytics {
namespace {

std::optional<AnalyticsValue> discoverText(const std::optional<QString>& text)
{
    return text ? std::optional<AnalyticsValue>(AnalyticsValue(*text)) : std::nullopt;
}

std::optional<AnalyticsValue> discoverInteger(std::optional<qint64> number)
{
    return number ? std::optional<AnalyticsValue>(AnalyticsValue(*number)) : std::nullopt;
}

AnalyticsValue discoverRaw(auto value)
{
    return AnalyticsValue(rawValue(value));
}

} // namespace

AnalyticsParameters compact(AnalyticsParameters parameters)
{
    std::erase_if(parameters, [](const auto& pair) { return !pair.second.has_value(); });
    return parameters;
}

bool isCustom(ItemKind kind)
{
    return kind == ItemKind::customAction || kind == ItemKind::customAgent;
}

std::optional<ItemKind> itemKind(const QString& officialSlotKind)
{
    const std::optional<ItemKind> kind = fromRawValue<ItemKind>(officialSlotKind);
    if (!kind || isCustom(*kind))
        return std::nullopt;
    return kind;
}

std::optional<QString> reportedOfficialID(const std::optional<QString>& officialID, ItemKind kind)
{
    return isCustom(kind) ? std::nullopt : officialID;
}

Event discoverViewed(DiscoverCategory category, std::optional<qint64> catalogVersion, std::optional<CatalogState> state)
{
    return { QStringLiteral("studio_discover_viewed"),
        compact({ { QStringLiteral("surface"), AnalyticsValue(QStringLiteral("studio_discover")) },
            { QStringLiteral("category"), discoverRaw(category) },
            { QStringLiteral("catalog_version"), discoverInteger(catalogVersion) },
            { QStringLiteral("catalog_state"), state ? std::optional(discoverRaw(*state)) : std::nullopt } }) };
}

Event added(ItemKind kind, const std::optional<QString>& officialID, Surface surface, std::optional<qint64> catalogVersion)
{
    return { QStringLiteral("extension_added"),
        compact({ { QStringLiteral("item_kind"), discoverRaw(kind) }, { QStringLiteral("surface"), discoverRaw(surface) },
            { QStringLiteral("official_id"), discoverText(reportedOfficialID(officialID, kind)) },
            { QStringLiteral("catalog_version"), isCustom(kind) ? std::nullopt : discoverInteger(catalogVersion) } }) };
}

Event removed(ItemKind kind, const std::optional<QString>& officialID, Surface surface)
{
    return { QStringLiteral("extension_removed"),
        compact({ { QStringLiteral("item_kind"), discoverRaw(kind) }, { QStringLiteral("surface"), discoverRaw(surface) },
            { QStringLiteral("official_id"), discoverText(reportedOfficialID(officialID, kind)) } }) };
}

Event detailViewed(std::optional<ItemKind> kind, const QString& officialID, std::optional<qint64> catalogVersion, bool added)
{
    const ItemKind shown = kind.value_or(ItemKind::officialExtension);
    return { QStringLiteral("extension_detail_viewed"),
        compact({ { QStringLiteral("official_id"), discoverText(reportedOfficialID(officialID, shown)) },
            { QStringLiteral("item_kind"), discoverRaw(shown) }, { QStringLiteral("surface"), discoverRaw(Surface::extensionDetail) },
            { QStringLiteral("catalog_version"), discoverInteger(catalogVersion) },
            { QStringLiteral("added"), AnalyticsValue(added) } }) };
}

Event retiredRemoval(ItemKind kind)
{
    return { QStringLiteral("extension_removed"),
        { { QStringLiteral("item_kind"), discoverRaw(kind) }, { QStringLiteral("surface"), discoverRaw(Surface::catalogRetired) } } };
}

Event toggled(ItemKind kind, const std::optional<QString>& officialID, bool enabled, Surface surface)
{
    return { QStringLiteral("extension_toggled"),
        compact({ { QStringLiteral("item_kind"), discoverRaw(kind) }, { QStringLiteral("enabled"), AnalyticsValue(enabled) },
            { QStringLiteral("surface"), discoverRaw(surface) },
            { QStringLiteral("official_id"), discoverText(reportedOfficialID(officialID, kind)) } }) };
}

Event parameterChanged(const QString& officialID, const QString& key, const QString& value, Surface surface)
{
    return { QStringLiteral("extension_parameter_changed"),
        { { QStringLiteral("official_id"), AnalyticsValue(officialID) }, { QStringLiteral("parameter_key"), AnalyticsValue(key) },
            { QStringLiteral("parameter_value"), AnalyticsValue(value) }, { QStringLiteral("surface"), discoverRaw(surface) } } };
}

QList<std::pair<QString, QString>> changedEnumParameters(const QMap<QString, OfficialParameterValue>& from,
    const QMap<QString, OfficialParameterValue>& to, const QList<OfficialCatalogParameter>& declared)
{
    QList<std::pair<QString, QString>> changed;
    for (const OfficialCatalogParameter& parameter : declared) {
        if (parameter.values.isEmpty())
            continue;
        const auto next = to.constFind(parameter.key);
        if (next == to.constEnd())
            continue;
        QString reported;
        if (parameter.type == OfficialCatalogParameter::ValueType::boolean) {
            if (!std::holds_alternative<bool>(*next))
                continue;
            reported = std::get<bool>(*next) ? QStringLiteral("true") : QStringLiteral("false");
        } else {
            const auto* text = std::get_if<QString>(&*next);
            if (!text || !parameter.values.contains(*text))
                continue;
            reported = *text;
        }
        const auto previous = from.constFind(parameter.key);
        if (previous != from.constEnd() && *previous == *next)
            continue;
        changed.append({ parameter.key, reported });
    }
    std::stable_sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return changed;
}

AnalyticsParameters officialActionParameters(const std::optional<QString>& officialActionID, std::optional<qint64> catalogVersion)
{
    if (!officialActionID)
        return {};
    return compact({ { QStringLiteral("action_origin"), AnalyticsValue(QStringLiteral("official")) },
        { QStringLiteral("official_action_id"), AnalyticsValue(*officialActionID) },
        { QStringLiteral("catalog_version"), discoverInteger(catalogVersion) } });
}

Event intentClarificationShown(
    const QString& actionKind, const std::optional<QString>& officialActionID, std::optional<qint64> catalogVersion)
{
    AnalyticsParameters parameters = officialActionParameters(officialActionID, catalogVersion);
    parameters[QStringLiteral("action_kind")] = AnalyticsValue(actionKind);
    parameters[QStringLiteral("route")] = AnalyticsValue(QStringLiteral("clarification"));
    parameters[QStringLiteral("status")] = AnalyticsValue(QStringLiteral("needs_input"));
    return { QStringLiteral("content_action_resolved"), parameters };
}

Event writingCheck(const WritingCheckDelivery::AnalyticsEvent& event, const std::optional<QString>& officialActionID,
    std::optional<qint64> catalogVersion)
{
    AnalyticsParameters parameters = officialActionParameters(officialActionID, catalogVersion);
    if (event.kind == WritingCheckDelivery::AnalyticsEvent::Kind::closed) {
        parameters[QStringLiteral("applied_count")] = AnalyticsValue(qint64(event.appliedCount));
        parameters[QStringLiteral("ignored_count")] = AnalyticsValue(qint64(event.ignoredCount));
        parameters[QStringLiteral("copied_count")] = AnalyticsValue(qint64(event.copiedCount));
        parameters[QStringLiteral("revised_copied")] = AnalyticsValue(event.revisedCopied);
        parameters[QStringLiteral("suggestion_count")] = AnalyticsValue(qint64(event.suggestionCount));
        parameters[QStringLiteral("dropped_count")] = AnalyticsValue(qint64(event.droppedCount));
        parameters[QStringLiteral("in_place_available")] = AnalyticsValue(event.inPlaceAvailable);
        return { QStringLiteral("writing_check_closed"), parameters };
    }
    parameters[QStringLiteral("action")] = AnalyticsValue(event.action);
    parameters[QStringLiteral("outcome")] = AnalyticsValue(event.outcome);
    parameters[QStringLiteral("affected_count")] = AnalyticsValue(qint64(event.affectedCount));
    return { QStringLiteral("writing_check_suggestion_acted"), parameters };
}

Event learningCardOutcome(const LearningCardOutcome& outcome, const std::optional<QString>& targetLanguage,
    const std::optional<QString>& interfaceLanguage, const std::optional<QString>& level)
{
    return { QStringLiteral("translation_learning_card_outcome"),
        compact({ { QStringLiteral("status"), discoverRaw(outcome.status) },
            { QStringLiteral("item_count"),
                outcome.card ? std::optional(AnalyticsValue(qint64(outcome.card->items().size()))) : std::nullopt },
            { QStringLiteral("dropped_verbatim_count"), AnalyticsValue(outcome.droppedVerbatim) },
            { QStringLiteral("dropped_budget_count"), AnalyticsValue(outcome.droppedBudget) },
            { QStringLiteral("card_chars"), AnalyticsValue(outcome.chars) },
            { QStringLiteral("duration_ms"), AnalyticsValue(outcome.durationMs) },
            { QStringLiteral("target_language"), discoverText(targetLanguage) },
            { QStringLiteral("interface_language"), discoverText(interfaceLanguage) },
            { QStringLiteral("level"), discoverText(level) },
            { QStringLiteral("companion_delivery_id"), discoverText(outcome.companionDeliveryID) },
            { QStringLiteral("parent_value_delivery_id"), discoverText(outcome.parentValueDeliveryID) },
            { QStringLiteral("card_format"), discoverRaw(outcome.cardFormat) },
            { QStringLiteral("explanation_language"), discoverText(outcome.explanationLanguageCode) } }) };
}

} // namespace venkal::DiscoverAnalytics
