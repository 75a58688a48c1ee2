#include "app/home/discover_state.h"

#include "app/catalog/official_catalog.h"
#include "app/learning/cards/learning_card_format.h"
#include "app/settings/translation_target_language.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

DiscoverState readDiscover(const char* json)
{
    const auto read = DiscoverState::decode(QJsonDocument::fromJson(QByteArray(json)).object(), QString());
    EXPECT_TRUE(read);
    return read.valueOr(DiscoverState::empty());
}

QJsonObject catalogEntryJson(const QString& id, const QJsonArray& parameters = {})
{
    return QJsonObject { { "id", id }, { "kind", "text_action" }, { "host", "smart_actions" }, { "version", 1 },
        { "beta", false }, { "slot_kind", "official_action" }, { "parameters", parameters },
        { "copy", QJsonObject { { "en", QJsonObject { { "name", id }, { "summary", "" }, { "example_input", "" },
                                      { "example_output", "" } } } } } };
}

OfficialCatalog catalogOf(qint64 version, const QJsonArray& entries)
{
    return OfficialCatalog::decode(QJsonObject { { "catalog_version", version }, { "entries", entries } }).value();
}

TEST(DiscoverStateReading, EachDamagedMemberLosesOnlyItself)
{
    const struct {
        const char* name;
        const char* json;
        QStringList added;
        QMap<QString, QString> levels;
        QStringList notices;
    } cases[] = {
        { "only an empty added map", R"({"added":{}})", {}, {}, {} },
        { "not an object where a map belongs", R"({"added":[1],"learningLevels":"x","retiredItemNotices":{}})", {}, {}, {} },
        { "an item whose date is a string",
            R"({"added":{"a":{"officialID":"a","parameters":{},"addedAt":10},"b":{"officialID":"b","parameters":{},"addedAt":"x"}}})",
            { "a" }, {}, {} },
        { "an item without parameters or id",
            R"({"added":{"a":{"officialID":"a","addedAt":1},"b":{"parameters":{},"addedAt":1}}})", {}, {}, {} },
        { "an enabled switch that is a text",
            R"({"added":{"a":{"officialID":"a","parameters":{},"addedAt":1,"isEnabled":"yes"}}})", {}, {}, {} },
        { "a key and an id that differ stay as they are",
            R"({"added":{"key":{"officialID":"other","parameters":{},"addedAt":1}}})", { "key" }, {}, {} },
        { "a level that is a number, beside one that reads",
            R"({"learningLevels":{"en":3,"fr":"advanced","de":null}})", {}, { { "fr", "advanced" } }, {} },
        { "a notice without a name, beside one that reads",
            R"({"retiredItemNotices":[{"officialID":"x"},{"officialID":"y","name":"Y"},7]})", {}, {}, { "y" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DiscoverState state = readDiscover(c.json);
        EXPECT_EQ(state.added.keys(), c.added);
        EXPECT_EQ(state.learningLevels, c.levels);
        QStringList notices;
        for (const RetiredOfficialItemNotice& notice : state.retiredItemNotices)
            notices << notice.officialID;
        EXPECT_EQ(notices, c.notices);
    }
    EXPECT_EQ(readDiscover(R"({"added":{}})"), DiscoverState::empty());
    EXPECT_FALSE(DiscoverState::decode(QJsonArray(), QString())) << "only a value that is no object fails";
}

TEST(DiscoverStateReading, ItemFieldsTheirDefaultsAndTheLearningExplanation)
{
    const DiscoverState state = readDiscover(R"({"added":{
        "official.voice_translation.learning":{"officialID":"official.voice_translation.learning","addedAt":0,
            "parameters":{"explanation_language":"interface","surface":"toast","depth":3}},
        "official.other":{"officialID":"official.other","addedAt":0,"isEnabled":false,"needsReAdd":true,
            "parameters":{"explanation_language":"interface","strict":true}}},
        "cachedCatalog":{"catalog_version":"seven"},"cachedCatalogAt":"yesterday"})");
    const AddedOfficialItem& learning = state.added.value("official.voice_translation.learning");
    EXPECT_TRUE(learning.isEnabled);
    EXPECT_FALSE(learning.needsReAdd);
    EXPECT_EQ(learning.parameters, (OfficialParameterSelectionMap { { "explanation_language", QString("follow_speech") },
                                       { "surface", QString("toast") } }));
    const AddedOfficialItem& other = state.added.value("official.other");
    EXPECT_FALSE(other.isEnabled);
    EXPECT_TRUE(other.needsReAdd);
    EXPECT_EQ(other.parameters,
        (OfficialParameterSelectionMap { { "explanation_language", QString("interface") }, { "strict", true } }));
    EXPECT_FALSE(state.cachedCatalog) << "a damaged catalog is dropped";
    EXPECT_FALSE(state.cachedCatalogAt);
}

// A cached catalog longer than this build reads (the previous one took 10,000 entries) must go,
// but not what the person added: the added items' entries are kept, with their names and
// parameters, and what was left out is said once, for the store to keep the document aside.
TEST(DiscoverStateReading, ACachedCatalogOverTheBoundKeepsTheAddedItemsEntries)
{
    QJsonArray entries;
    for (qsizetype index = 0; index <= OfficialCatalog::maximumEntries; ++index)
        entries.append(catalogEntryJson(QStringLiteral("official.filler.%1").arg(index)));
    entries.append(catalogEntryJson(QStringLiteral("official.writing_check")));
    entries.append(catalogEntryJson(QStringLiteral("official.draft_email")));
    const QJsonObject stored { { "added",
                                   QJsonObject {
                                       { "official.writing_check",
                                           QJsonObject { { "officialID", "official.writing_check" }, { "parameters", QJsonObject() }, { "addedAt", 1 } } },
                                       { "official.draft_email",
                                           QJsonObject { { "officialID", "official.draft_email" }, { "parameters", QJsonObject() }, { "addedAt", 2 } } },
                                   } },
        { "cachedCatalog", QJsonObject { { "catalog_version", 12 }, { "entries", entries } } }, { "cachedCatalogAt", 700000000 } };
    QStringList leftOut;
    const auto read = DiscoverState::decode(stored, QStringLiteral("discover"), &leftOut);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->cachedCatalog) << "the added items' entries stay";
    QStringList kept;
    for (const OfficialCatalogEntry& entry : read->cachedCatalog->entries)
        kept << entry.id;
    EXPECT_EQ(kept, (QStringList { QStringLiteral("official.writing_check"), QStringLiteral("official.draft_email") }));
    EXPECT_EQ(read->cachedCatalog->catalogVersion, 12);
    EXPECT_EQ(read->added.size(), 2);
    ASSERT_EQ(leftOut.size(), 1);
    EXPECT_TRUE(leftOut.first().contains(QStringLiteral("More than 1000 entries"))) << leftOut.first().toStdString();

    // A catalog that reads says nothing.
    QStringList nothing;
    const QJsonObject small { { "cachedCatalog", QJsonObject { { "catalog_version", 3 }, { "entries", QJsonArray { catalogEntryJson("official.a") } } } } };
    ASSERT_TRUE(DiscoverState::decode(small, QString(), &nothing));
    EXPECT_TRUE(nothing.isEmpty());
}

TEST(DiscoverStateWriting, TheWrittenFormReadsBackEqualButUnconfirmed)
{
    DiscoverState state;
    EXPECT_EQ(state.toJson(),
        (QJsonObject { { "added", QJsonObject() }, { "learningLevels", QJsonObject() }, { "retiredItemNotices", QJsonArray() } }));

    auto catalog = std::make_shared<OfficialCatalog>(catalogOf(3, { catalogEntryJson("official.a") }));
    catalog->capabilitiesConfirmed = true;
    state.cachedCatalog = catalog;
    state.cachedCatalogAt = QDateTime::fromMSecsSinceEpoch(1'800'000'000'250, QTimeZone::utc());
    state.added.insert("official.a",
        AddedOfficialItem { "official.a", { { "tone", QString("warm") }, { "short", false } },
            QDateTime::fromMSecsSinceEpoch(1'700'000'000'500, QTimeZone::utc()), true, false });
    state.added.insert("official.b", AddedOfficialItem { "official.b", {}, QDateTime::fromSecsSinceEpoch(978307200, QTimeZone::utc()), false, true });
    state.learningLevels.insert("en", "advanced");
    state.retiredItemNotices.append(RetiredOfficialItemNotice { "official.gone", "Gone" });

    const QJsonObject written = state.toJson();
    const QJsonObject a = written.value("added").toObject().value("official.a").toObject();
    EXPECT_EQ(a.value("isEnabled"), QJsonValue(true)) << "written also when true";
    EXPECT_FALSE(a.contains("needsReAdd")) << "written only when true";
    EXPECT_EQ(written.value("added").toObject().value("official.b").toObject().value("needsReAdd"), QJsonValue(true));
    EXPECT_EQ(written.value("added").toObject().value("official.b").toObject().value("addedAt"), QJsonValue(0.0));
    EXPECT_FALSE(written.value("cachedCatalog").toObject().contains("capabilitiesConfirmed"));

    const DiscoverState back = DiscoverState::decode(written, QString()).value();
    EXPECT_NE(back, state) << "the catalog comes back unconfirmed";
    EXPECT_FALSE(back.cachedCatalog->capabilitiesConfirmed);
    EXPECT_EQ(back, state.withCatalogUnconfirmed());
    EXPECT_TRUE(state.cachedCatalog->capabilitiesConfirmed) << "unconfirming makes a copy, the shared catalog stays";
}

TEST(DiscoverStateQueries, CatalogsCompareByPointerThenByValue)
{
    DiscoverState one;
    one.cachedCatalog = std::make_shared<const OfficialCatalog>(catalogOf(1, {}));
    DiscoverState same = one;
    EXPECT_EQ(one, same);
    same.cachedCatalog = std::make_shared<const OfficialCatalog>(catalogOf(1, {}));
    EXPECT_EQ(one, same) << "another pointer to an equal catalog";
    same.cachedCatalog = std::make_shared<const OfficialCatalog>(catalogOf(2, {}));
    EXPECT_NE(one, same);
    same.cachedCatalog.reset();
    EXPECT_NE(one, same);
}

TEST(DiscoverStateQueries, RetiredItemsAreTheAddedOnesTheNewCatalogDoesNotServe)
{
    DiscoverState state;
    for (const char* id : { "official.z", "official.a", "official.kept", "official.newer" })
        state.added.insert(id, AddedOfficialItem { id, {}, QDateTime::currentDateTimeUtc(), true, false });
    const QJsonArray kept { catalogEntryJson("official.kept") };
    // An entry whose parameter type this build cannot read is still served.
    const QJsonArray unreadable { catalogEntryJson("official.kept"),
        catalogEntryJson("official.newer", QJsonArray { QJsonObject { { "key", "n" }, { "type", "number" }, { "default", 1 } } }) };
    const OfficialCatalog five = catalogOf(5, kept);
    const struct {
        const char* name;
        OfficialCatalog catalog;
        const OfficialCatalog* previous;
        QStringList retired;
    } cases[] = {
        { "two missing, sorted", catalogOf(5, kept), &five, { "official.a", "official.newer", "official.z" } },
        { "no entries", catalogOf(9, {}), nullptr, {} },
        { "older than the previous", catalogOf(4, kept), &five, {} },
        { "no previous and version 0", catalogOf(0, kept), nullptr, { "official.a", "official.newer", "official.z" } },
        { "no previous and a negative version", catalogOf(-1, kept), nullptr, {} },
        { "an unreadable entry keeps its item", catalogOf(6, unreadable), &five, { "official.a", "official.z" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(state.retiredItemIDs(c.catalog, c.previous), c.retired) << c.name;
    EXPECT_EQ(catalogOf(6, unreadable).unreadableEntryIDs, QStringList { "official.newer" });
}

TEST(DiscoverStateQueries, LearningCardFormatFollowsAConfirmedEnabledCatalog)
{
    const auto stateWith = [](QJsonArray formats, bool confirmed, bool enabled) {
        OfficialCatalog catalog = OfficialCatalog::decode(QJsonObject { { "catalog_version", 1 }, { "entries", QJsonArray() },
                                                              { "discover_enabled", enabled },
                                                              { "capabilities", QJsonObject { { "learning_card_formats", formats } } } })
                                      .value();
        catalog.capabilitiesConfirmed = confirmed;
        DiscoverState state;
        state.cachedCatalog = std::make_shared<const OfficialCatalog>(catalog);
        return state;
    };
    EXPECT_EQ(stateWith({ "compact_v1", "contrastive_v3" }, true, true).learningCardRequestFormat(), LearningCardFormat::contrastiveV3);
    EXPECT_EQ(stateWith({ "selective_v2", "compact_v1" }, true, true).learningCardRequestFormat(), LearningCardFormat::selectiveV2);
    EXPECT_EQ(stateWith({ "legacy_v1" }, true, true).learningCardRequestFormat(), std::nullopt);
    EXPECT_EQ(stateWith({ "compact_v1" }, false, true).learningCardRequestFormat(), std::nullopt);
    EXPECT_EQ(stateWith({ "compact_v1" }, true, false).learningCardRequestFormat(), std::nullopt);
    EXPECT_EQ(DiscoverState::empty().learningCardRequestFormat(), std::nullopt);
}

TEST(DiscoverStateQueries, AddedSwitchesAndLevels)
{
    DiscoverState state;
    state.cachedCatalog = std::make_shared<const OfficialCatalog>(catalogOf(1, { catalogEntryJson("official.catalog_only") }));
    state.added.insert("official.a", AddedOfficialItem { "official.a", {}, QDateTime::currentDateTimeUtc(), true, false });
    state.added.insert("official.flagged", AddedOfficialItem { "official.flagged", {}, QDateTime::currentDateTimeUtc(), true, true });
    EXPECT_TRUE(state.isAdded("official.a"));
    EXPECT_FALSE(state.isAdded("official.flagged")) << "an item waiting to be added again";
    EXPECT_FALSE(state.isAdded("official.catalog_only"));

    EXPECT_FALSE(state.setItemEnabled("official.a", true));
    EXPECT_TRUE(state.setItemEnabled("official.a", false));
    EXPECT_FALSE(state.added.value("official.a").isEnabled);
    EXPECT_FALSE(state.setItemEnabled("official.missing", true));
    EXPECT_FALSE(state.added.contains("official.missing"));

    EXPECT_FALSE(state.setLearningLevel("Advanced", TranslationTargetLanguage::swissGerman));
    EXPECT_FALSE(state.setLearningLevel("", TranslationTargetLanguage::swissGerman));
    EXPECT_TRUE(state.setLearningLevel("advanced", TranslationTargetLanguage::swissGerman));
    EXPECT_FALSE(state.setLearningLevel("advanced", TranslationTargetLanguage::swissGerman));
    EXPECT_EQ(state.learningLevels, (QMap<QString, QString> { { "swissgerman", "advanced" } }));
}

} // namespace
} // namespace venkal
