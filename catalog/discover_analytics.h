#pragma once

#include "app/actions/writing_check_states.h"
#include "app/analytics/analytics_service.h"
#include "app/learning/learning_card_reading.h"
#include "app/catalog/official_catalog_parameter.h"
#include "app/storage/raw_value_enum.h"
#include "catalog/discover_presentation.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

namespace venkal {

struct LearningCardOutcome;

// The analytics vocabulary of Discover, the Studio, official actions and learning cards, and
// the builders of their events. A builder never sends; it drops every absent value, so no
// event carries a key without a value, and a custom item never carries "official_id".
namespace DiscoverAnalytics {

struct Event {
    QString name;
    AnalyticsParameters parameters;
    bool operator==(const Event&) const = default;
};

enum class Surface {
    studioDiscover,
    studioMine,
    extensionDetail,
    smartActionsEditor,
    voiceTranslationEditor,
    agentEditor,
    hudSettings,
    catalogRetired,
};

enum class ItemKind { officialAction, officialExtension, officialAgent, customAction, customAgent };
bool isCustom(ItemKind kind);
// The kind of a catalog entry's slot kind; none for any other text.
std::optional<ItemKind> itemKind(const QString& officialSlotKind);

enum class CatalogState { loaded, cached, paused, failed };

// The learning cards' reading vocabulary (action, surface, anchor source) is the hub's own.
enum class LearningCardNavigation { previous, next };
enum class ReplyIntentStatus { submitted, cancelled, unsupported };

// The official id for an official kind, none for a custom one.
std::optional<QString> reportedOfficialID(const std::optional<QString>& officialID, ItemKind kind);

Event discoverViewed(DiscoverCategory category, std::optional<qint64> catalogVersion, std::optional<CatalogState> state);
Event added(ItemKind kind, const std::optional<QString>& officialID, Surface surface, std::optional<qint64> catalogVersion);
Event removed(ItemKind kind, const std::optional<QString>& officialID, Surface surface);
// "extension_detail_viewed" as an item's detail sheet shows: an item of no known kind counts as
// an extension.
Event detailViewed(std::optional<ItemKind> kind, const QString& officialID, std::optional<qint64> catalogVersion, bool added);
Event retiredRemoval(ItemKind kind);
Event toggled(ItemKind kind, const std::optional<QString>& officialID, bool enabled, Surface surface);
Event parameterChanged(const QString& officialID, const QString& key, const QString& value, Surface surface);
// The enumeration parameters (with a declared value list) whose new value is listed and
// differs from the old one, as (key, value text) in ascending key order.
QList<std::pair<QString, QString>> changedEnumParameters(const QMap<QString, OfficialParameterValue>& from,
    const QMap<QString, OfficialParameterValue>& to, const QList<OfficialCatalogParameter>& declared);
// "action_origin", "official_action_id", "catalog_version"; empty without an id.
AnalyticsParameters officialActionParameters(const std::optional<QString>& officialActionID, std::optional<qint64> catalogVersion);
Event intentClarificationShown(
    const QString& actionKind, const std::optional<QString>& officialActionID, std::optional<qint64> catalogVersion);
// "writing_check_suggestion_acted" or "writing_check_closed", with the official action's parameters.
Event writingCheck(const WritingCheckDelivery::AnalyticsEvent& event, const std::optional<QString>& officialActionID,
    std::optional<qint64> catalogVersion);
Event learningCardOutcome(const LearningCardOutcome& outcome, const std::optional<QString>& targetLanguage,
    const std::optional<QString>& interfaceLanguage, const std::optional<QString>& level);

// Drops the absent values.
AnalyticsParameters compact(AnalyticsParameters parameters);

} // namespace DiscoverAnalytics

template <> struct RawValueTable<DiscoverAnalytics::Surface> {
    static constexpr std::array<const char*, 8> names { "studio_discover", "studio_mine", "extension_detail",
        "smart_actions_editor", "voice_translation_editor", "agent_editor", "hud_settings", "catalog_retired" };
};
template <> struct RawValueTable<DiscoverAnalytics::ItemKind> {
    static constexpr std::array<const char*, 5> names { "official_action", "official_extension", "official_agent",
        "custom_action", "custom_agent" };
};
template <> struct RawValueTable<DiscoverAnalytics::CatalogState> {
    static constexpr std::array<const char*, 4> names { "loaded", "cached", "paused", "failed" };
};
template <> struct RawValueTable<DiscoverAnalytics::LearningCardNavigation> {
    static constexpr std::array<const char*, 2> names { "previous", "next" };
};
template <> struct RawValueTable<DiscoverAnalytics::ReplyIntentStatus> {
    static constexpr std::array<const char*, 3> names { "submitted", "cancelled", "unsupported" };
};

} // namespace venkal
