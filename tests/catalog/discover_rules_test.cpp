#include "catalog/discover_analytics.h"
#include "catalog/discover_presentation.h"
#include "catalog/learning_extension_settings_model.h"
#include "catalog/studio_discover_view_model.h"

#include "app/catalog/official_catalog.h"
#include "app/learning/cards/learning_card_outcome.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

OfficialCatalogEntry entryOn(const QString& id, const QString& host)
{
    OfficialCatalogEntry entry;
    entry.id = id;
    entry.host = host;
    return entry;
}

QStringList idsOf(const QList<DiscoverSection>& sections, QList<DiscoverGroup>* groups = nullptr)
{
    QStringList ids;
    for (const DiscoverSection& section : sections) {
        if (groups)
            groups->append(section.group);
        for (const OfficialCatalogEntry& entry : section.entries)
            ids << entry.id;
    }
    return ids;
}

TEST(DiscoverPresentationRules, SectionsFollowTheCategoryAndDiscoversSwitch)
{
    OfficialCatalog catalog;
    catalog.entries = { entryOn("agent", "standalone"), entryOn("action", "smart_actions"), entryOn("other", "hub"),
        entryOn("voice", "voice_translation"), entryOn("loud", "Standalone") };
    using G = DiscoverGroup;
    const struct {
        DiscoverCategory category;
        QList<G> groups;
        QStringList ids;
    } cases[] = {
        { DiscoverCategory::all, { G::smartActions, G::voiceTranslation, G::agents }, { "action", "voice", "agent" } },
        { DiscoverCategory::extensions, { G::smartActions, G::voiceTranslation }, { "action", "voice" } },
        { DiscoverCategory::agents, { G::agents }, { "agent" } },
        { DiscoverCategory::voiceTranslation, { G::voiceTranslation }, { "voice" } },
        { DiscoverCategory::smartActions, { G::smartActions }, { "action" } },
    };
    for (const auto& c : cases) {
        QList<G> groups;
        EXPECT_EQ(idsOf(DiscoverPresentation::sections(catalog, c.category, {}), &groups), c.ids) << rawValue(c.category).toStdString();
        EXPECT_EQ(groups, c.groups) << rawValue(c.category).toStdString();
    }
    catalog.discoverEnabled = false;
    for (const DiscoverCategory category : allCases<DiscoverCategory>())
        EXPECT_TRUE(DiscoverPresentation::sections(catalog, category, {}).isEmpty()) << "paused and nothing added";
    QList<G> groups;
    EXPECT_EQ(idsOf(DiscoverPresentation::sections(catalog, DiscoverCategory::all, { "action" }), &groups), QStringList { "action" });
    EXPECT_EQ(groups, QList<G> { G::smartActions });
    EXPECT_EQ(discoverGroup("Standalone"), std::nullopt);
    EXPECT_EQ(fromRawValue<DiscoverCategory>(QStringLiteral("smart_actions")), DiscoverCategory::smartActions);
    EXPECT_EQ(fromRawValue<DiscoverCategory>(QStringLiteral("Agents")), std::nullopt);
}

TEST(DiscoverPresentationRules, IconsAndTheWithdrawalNotice)
{
    EXPECT_EQ(OfficialItemIcon::systemImageName("official.agent.email_writer"), "envelope");
    EXPECT_EQ(OfficialItemIcon::systemImageName("official.draft_email"), "puzzlepiece.extension");
    const QStringList two { "Tone", "Shorten" };
    EXPECT_EQ(DiscoverRetirementCopy::notice(two, InterfaceLanguage::english),
        "Tone, Shorten is no longer available. It was removed from your extensions.");
    EXPECT_EQ(DiscoverRetirementCopy::notice(two, InterfaceLanguage::chinese), "Tone, Shorten 已下线，已从你的扩展中移除。");
    EXPECT_TRUE(DiscoverRetirementCopy::notice(two, InterfaceLanguage::japanese).startsWith("Tone, Shorten は提供を終了しました。"));
    EXPECT_TRUE(DiscoverRetirementCopy::notice(two, InterfaceLanguage::korean).startsWith("Tone, Shorten 제공이 종료되었습니다."));
    EXPECT_EQ(DiscoverRetirementCopy::notice({ "Tone" }, InterfaceLanguage::french),
        QStringLiteral("Tone n’est plus disponible. L’extension a été retirée."));
}

QStringList keysOf(const AnalyticsParameters& parameters)
{
    QStringList keys;
    for (const auto& [key, value] : parameters) {
        EXPECT_TRUE(value.has_value()) << key.toStdString() << " is sent without a value";
        keys << key;
    }
    return keys;
}

TEST(DiscoverAnalyticsBuilders, AbsentValuesAndCustomItemsCarryNoKeys)
{
    using namespace DiscoverAnalytics;
    const Event custom = added(ItemKind::customAction, QStringLiteral("custom.1"), Surface::smartActionsEditor, 7);
    EXPECT_EQ(custom.name, "extension_added");
    EXPECT_EQ(keysOf(custom.parameters), (QStringList { "item_kind", "surface" }));
    const Event official = added(ItemKind::officialAgent, QStringLiteral("official.agent.email_writer"), Surface::studioDiscover, std::nullopt);
    EXPECT_EQ(keysOf(official.parameters), (QStringList { "item_kind", "official_id", "surface" }));
    EXPECT_EQ(official.parameters.at("surface"), AnalyticsValue(QStringLiteral("studio_discover")));
    EXPECT_EQ(keysOf(added(ItemKind::officialAction, QStringLiteral("a"), Surface::hudSettings, 8).parameters),
        (QStringList { "catalog_version", "item_kind", "official_id", "surface" }));
    EXPECT_EQ(keysOf(removed(ItemKind::customAgent, QStringLiteral("x"), Surface::agentEditor).parameters),
        (QStringList { "item_kind", "surface" }));
    const Event retired = retiredRemoval(ItemKind::officialExtension);
    EXPECT_EQ(retired.name, "extension_removed");
    EXPECT_EQ(retired.parameters.at("surface"), AnalyticsValue(QStringLiteral("catalog_retired")));
    EXPECT_FALSE(retired.parameters.contains("official_id"));
    EXPECT_EQ(keysOf(discoverViewed(DiscoverCategory::extensions, std::nullopt, std::nullopt).parameters),
        (QStringList { "category", "surface" }));
    EXPECT_EQ(discoverViewed(DiscoverCategory::agents, 3, CatalogState::paused).parameters.at("catalog_state"),
        AnalyticsValue(QStringLiteral("paused")));
    EXPECT_TRUE(officialActionParameters(std::nullopt, 5).empty());
    EXPECT_EQ(keysOf(intentClarificationShown("official", QStringLiteral("official.smart_reply"), std::nullopt).parameters),
        (QStringList { "action_kind", "action_origin", "official_action_id", "route", "status" }));
    EXPECT_EQ(itemKind("official_agent"), ItemKind::officialAgent);
    EXPECT_EQ(itemKind("custom_action"), std::nullopt);

    WritingCheckDelivery::AnalyticsEvent closed;
    closed.inPlaceAvailable = false;
    const Event writing = writingCheck(closed, QStringLiteral("official.writing_check"), 6);
    EXPECT_EQ(writing.name, "writing_check_closed");
    EXPECT_EQ(writing.parameters.at("in_place_available"), AnalyticsValue(false)) << "a present false is sent";
    EXPECT_EQ(writing.parameters.at("catalog_version"), AnalyticsValue(qint64(6)));

    LearningCardOutcome outcome;
    outcome.status = LearningCardStatus::outcomeUnknown;
    const Event card = learningCardOutcome(outcome, QStringLiteral("english"), std::nullopt, std::nullopt);
    EXPECT_FALSE(card.parameters.contains("item_count"));
    EXPECT_FALSE(card.parameters.contains("level"));
    EXPECT_EQ(card.parameters.at("status"), AnalyticsValue(QStringLiteral("outcome_unknown")));
    EXPECT_EQ(card.parameters.at("card_format"), AnalyticsValue(QStringLiteral("legacy_v1")));
}

TEST(DiscoverAnalyticsBuilders, OnlyListedChangedEnumerationValuesAreReportedByKey)
{
    const auto parameter = [](const char* key, QStringList values, bool boolean = false) {
        OfficialCatalogParameter made;
        made.key = QLatin1String(key);
        made.values = std::move(values);
        made.type = boolean ? OfficialCatalogParameter::ValueType::boolean : OfficialCatalogParameter::ValueType::enumeration;
        return made;
    };
    const QList<OfficialCatalogParameter> declared { parameter("tone", { "warm", "cool" }), parameter("format", { "short", "long" }),
        parameter("open", {}), parameter("flag", { "true", "false" }, true), parameter("bare_flag", {}, true) };
    using Map = QMap<QString, OfficialParameterValue>;
    const Map old { { "tone", QString("warm") }, { "format", QString("short") }, { "open", QString("a") }, { "flag", true } };
    using Pairs = QList<std::pair<QString, QString>>;
    EXPECT_TRUE(DiscoverAnalytics::changedEnumParameters(old, old, declared).isEmpty());
    EXPECT_EQ(DiscoverAnalytics::changedEnumParameters(old,
                  { { "tone", QString("cool") }, { "format", QString("long") }, { "open", QString("b") }, { "flag", false },
                      { "bare_flag", true } },
                  declared),
        (Pairs { { "flag", "false" }, { "format", "long" }, { "tone", "cool" } }));
    EXPECT_TRUE(DiscoverAnalytics::changedEnumParameters(old, { { "tone", QString("hot") }, { "flag", QString("false") } }, declared)
                    .isEmpty())
        << "unlisted and mistyped values are never reported";
    EXPECT_EQ(DiscoverAnalytics::changedEnumParameters({ { "tone", true } }, { { "tone", QString("warm") } }, declared),
        (Pairs { { "tone", "warm" } }));
    EXPECT_TRUE(DiscoverAnalytics::changedEnumParameters(old, {}, declared).isEmpty()) << "a missing new value is no change";
}

TEST(LearningExtensionSettingsRules, AreaLevelsListingAndTitles)
{
    const QString id = QLatin1String(discover_items::learningExtensionID);
    DiscoverState discover;
    EXPECT_EQ(LearningExtensionSettingsModel::areaState(discover), LearningExtensionAreaState::unavailable);
    auto catalog = std::make_shared<OfficialCatalog>();
    catalog->entries = { entryOn(id, "voice_translation") };
    catalog->discoverEnabled = false;
    discover.cachedCatalog = catalog;
    EXPECT_EQ(LearningExtensionSettingsModel::areaState(discover), LearningExtensionAreaState::unavailable);
    catalog = std::make_shared<OfficialCatalog>(*catalog);
    catalog->discoverEnabled = true;
    discover.cachedCatalog = catalog;
    EXPECT_EQ(LearningExtensionSettingsModel::areaState(discover), LearningExtensionAreaState::addable);
    discover.added.insert(id, AddedOfficialItem { id, {}, QDateTime::currentDateTimeUtc(), true, false });
    discover.cachedCatalog.reset();
    EXPECT_EQ(LearningExtensionSettingsModel::areaState(discover), LearningExtensionAreaState::added) << "even without a catalog";

    discover.learningLevels = { { "fr", "advanced" }, { "en", "beginner" }, { "de", "expert" } };
    const LearningExtensionSettingsCopy english { InterfaceLanguage::english };
    const LearningExtensionLevelChoice unset = LearningExtensionSettingsModel::levelChoice(TranslationTargetLanguage::korean, discover);
    EXPECT_EQ(unset, (LearningExtensionLevelChoice { "beginner", true }));
    EXPECT_EQ(english.levelTitle(unset.level, unset.isDefault), "Beginner (default)");
    const LearningExtensionLevelChoice chosen = LearningExtensionSettingsModel::levelChoice(TranslationTargetLanguage::english, discover);
    EXPECT_EQ(chosen, (LearningExtensionLevelChoice { "beginner", false }));
    EXPECT_EQ(english.levelTitle(chosen.level, chosen.isDefault), "Beginner");
    EXPECT_TRUE(LearningExtensionSettingsModel::levelChoice(TranslationTargetLanguage::german, discover).isDefault);
    EXPECT_EQ(LearningExtensionSettingsModel::listedLanguages(TranslationTargetLanguage::japanese, discover),
        (QList<TranslationTargetLanguage> { TranslationTargetLanguage::japanese, TranslationTargetLanguage::english,
            TranslationTargetLanguage::french }));
    EXPECT_EQ(LearningExtensionSettingsModel::listedLanguages(TranslationTargetLanguage::german, discover).first(),
        TranslationTargetLanguage::german);
    EXPECT_EQ((LearningExtensionSettingsCopy { InterfaceLanguage::chinese }).levelTitle("advanced", true), "高级");
    EXPECT_EQ((LearningExtensionSettingsCopy { InterfaceLanguage::chinese }).levelTitle("x", true), "初级（默认）");
    EXPECT_EQ((LearningExtensionSettingsCopy { InterfaceLanguage::german }).levelTitle("intermediate", false), "Fortgeschritten");
}

// Added and usable means not waiting to be added again, switched on or off; the error state
// only without a catalog to fall back on; each add result has its feedback and back again;
// the smart-actions title is the Studio's own word, the others the catalog's.
TEST(StudioDiscoverRules, AddedItemsCardsFeedbackAndTitles)
{
    DiscoverState state;
    EXPECT_TRUE(StudioDiscoverViewModel::functionalAddedIDs(state).isEmpty());
    EXPECT_EQ(StudioDiscoverViewModel::cardState("a", state), DiscoverCardState::add);
    state.added.insert("off", AddedOfficialItem { "off", {}, {}, false, false });
    state.added.insert("again", AddedOfficialItem { "again", {}, {}, true, true });
    EXPECT_EQ(StudioDiscoverViewModel::functionalAddedIDs(state), QSet<QString> { "off" });
    EXPECT_EQ(StudioDiscoverViewModel::cardState("off", state), DiscoverCardState::added);
    EXPECT_EQ(StudioDiscoverViewModel::cardState("again", state), DiscoverCardState::add);

    const OfficialCatalog catalog;
    EXPECT_TRUE(StudioDiscoverViewModel::showsCatalogError(true, nullptr));
    EXPECT_FALSE(StudioDiscoverViewModel::showsCatalogError(true, &catalog));
    EXPECT_FALSE(StudioDiscoverViewModel::showsCatalogError(false, nullptr));

    const std::pair<DiscoverAddResult, std::optional<DiscoverAddFeedback>> results[] = {
        { DiscoverAddResult::added, std::nullopt },
        { DiscoverAddResult::catalogPaused, DiscoverAddFeedback::paused },
        { DiscoverAddResult::invalidConfiguration, DiscoverAddFeedback::invalidConfiguration },
        { DiscoverAddResult::noLongerAvailable, DiscoverAddFeedback::noLongerAvailable },
        { DiscoverAddResult::failed, DiscoverAddFeedback::retry },
    };
    for (const auto& [result, feedback] : results) {
        EXPECT_EQ(StudioDiscoverViewModel::feedback(result), feedback) << int(result);
        if (feedback) {
            EXPECT_EQ(StudioDiscoverViewModel::result(*feedback), result);
        }
    }

    EXPECT_EQ(StudioDiscoverViewModel::groupTitle(DiscoverGroup::agents, InterfaceLanguage::chinese), "Agents");
    EXPECT_EQ(StudioDiscoverViewModel::categoryTitle(DiscoverCategory::agents, InterfaceLanguage::chinese), "Agents");
    EXPECT_EQ(StudioDiscoverViewModel::groupTitle(DiscoverGroup::smartActions, InterfaceLanguage::japanese),
        QStringLiteral("AIアクション"));
    EXPECT_EQ(StudioDiscoverViewModel::categoryTitle(DiscoverCategory::smartActions, InterfaceLanguage::german),
        QStringLiteral("KI-Aktionen"));
    EXPECT_EQ(StudioDiscoverViewModel::categoryTitle(DiscoverCategory::all, InterfaceLanguage::chinese), QStringLiteral("全部"));
    EXPECT_EQ(StudioDiscoverViewModel::categoryTitle(DiscoverCategory::extensions, InterfaceLanguage::english), "Extensions");
    EXPECT_EQ(StudioDiscoverViewModel::groupTitle(DiscoverGroup::voiceTranslation, InterfaceLanguage::english),
        "Voice Translation");
}

} // namespace
} // namespace venkal
