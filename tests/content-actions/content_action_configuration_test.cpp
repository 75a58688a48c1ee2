// The content-action list: the stored form, normalization and the changes the settings and
// the panel make.

#include "app/home/discover_state.h"
#include "content-actions/content_action_configuration.h"
#include "content-actions/content_action_source_language.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "tests/support/fixtures/discover_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

ContentActionDefinition customAction(const QString& id, const QString& instruction = QStringLiteral("Do it"))
{
    ContentActionDefinition definition;
    definition.id = id;
    definition.origin = ContentActionOrigin::custom;
    definition.kind = ContentActionKind::customText;
    definition.title = QStringLiteral("Custom ") + id;
    definition.instruction = instruction;
    return definition;
}

QStringList ids(const QList<ContentActionDefinition>& definitions)
{
    QStringList list;
    for (const ContentActionDefinition& definition : definitions)
        list << definition.id;
    return list;
}

TEST(ContentActionConfigurationTest, TheDefaultAndAnEmptyStoredObjectDifferOnlyInPins)
{
    const ContentActionConfiguration standard = ContentActionConfiguration::defaultConfiguration();
    EXPECT_EQ(ids(standard.hudOrderedActions()),
        (QStringList { "builtin.translate", "builtin.summarize", "builtin.explain", "builtin.rewrite", "builtin.cast" }));
    EXPECT_EQ(standard.pinnedActionIDs.size(), 4);
    const auto read = ContentActionConfiguration::decode(QJsonObject {}, QStringLiteral("c"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->schemaVersion, 1);
    EXPECT_TRUE(read->pinnedActionIDs.isEmpty());
    const ContentActionConfiguration normalized = read->normalized();
    EXPECT_EQ(normalized.schemaVersion, 2);
    EXPECT_TRUE(normalized.pinnedActionIDs.isEmpty());
    EXPECT_EQ(normalized.orderedActionIDs, standard.orderedActionIDs);
}

TEST(ContentActionConfigurationTest, TheStoredFormRoundTripsAndAWrongValueFailsTheRecord)
{
    ContentActionConfiguration configuration = ContentActionConfiguration::defaultConfiguration();
    configuration.customActions << customAction(QStringLiteral("custom.a"));
    configuration.lastUsedActionID = QStringLiteral("builtin.summarize");
    ContentActionParameterValues values;
    values.tone = RewriteTone::polite;
    configuration.rememberedActionParameters.insert(QStringLiteral("builtin.rewrite"), values);
    configuration.recentTargetLanguages << TranslationTargetLanguage::swissGerman;
    configuration = configuration.normalized();
    const QJsonObject stored = configuration.toJson();
    const auto read = ContentActionConfiguration::decode(stored, QStringLiteral("c"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, configuration);

    QJsonObject broken = stored;
    QJsonArray custom = broken.value("customActions").toArray();
    QJsonObject first = custom.at(0).toObject();
    first.insert("kind", "teleport");
    custom.replace(0, first);
    broken.insert("customActions", custom);
    EXPECT_FALSE(ContentActionConfiguration::decode(broken, QStringLiteral("c")));
    QJsonObject wrongType = stored;
    wrongType.insert("pinnedActionIDs", 3);
    EXPECT_FALSE(ContentActionConfiguration::decode(wrongType, QStringLiteral("c")));
}

TEST(ContentActionConfigurationTest, NormalizationRestoresTheInvariants)
{
    ContentActionConfiguration stored;
    stored.schemaVersion = 2;
    stored.orderedActionIDs = { "builtin.explain", "gone", "builtin.explain", "custom.b", "builtin.translate" };
    stored.customActions << customAction(QStringLiteral("custom.a"), QString()) << customAction(QStringLiteral("custom.a"))
                         << customAction(QStringLiteral("custom.b"));
    stored.pinnedActionIDs = { "custom.b", "builtin.rewrite", "builtin.summarize", "builtin.translate", "builtin.explain" };
    stored.hiddenActionIDs = { "builtin.rewrite", "unknown" };
    stored.lastUsedActionID = QStringLiteral("builtin.rewrite");
    ContentActionParameterValues unused;
    unused.register_ = ContentActionRegister::formal;
    stored.actionParameterDefaults.insert(QStringLiteral("builtin.summarize"), unused);
    const ContentActionConfiguration normalized = stored.normalized();
    // An empty instruction drops the first custom.a, and its id stays taken.
    EXPECT_EQ(ids(normalized.customActions), QStringList { "custom.b" });
    EXPECT_EQ(normalized.orderedActionIDs,
        (QStringList { "builtin.explain", "custom.b", "builtin.translate", "builtin.summarize", "builtin.rewrite",
            "builtin.cast" }));
    EXPECT_EQ(normalized.hiddenActionIDs, QSet<QString> { "builtin.rewrite" });
    EXPECT_EQ(normalized.pinnedActionIDs,
        (QStringList { "builtin.explain", "custom.b", "builtin.translate", "builtin.summarize" }));
    EXPECT_FALSE(normalized.lastUsedActionID) << "a hidden action is no last use";
    EXPECT_TRUE(normalized.actionParameterDefaults.isEmpty()) << "a register means nothing to summarize";
    // A hidden action is off the panel.
    EXPECT_FALSE(ids(normalized.hudOrderedActions()).contains("builtin.rewrite"));
}

TEST(ContentActionConfigurationTest, AnOldLayoutPutsItsRecentActionsFirstOnce)
{
    ContentActionConfiguration stored = ContentActionConfiguration::defaultConfiguration();
    stored.schemaVersion = 1;
    stored.customActions << customAction(QStringLiteral("custom.a"));
    stored.recentActionIDs = { "builtin.explain", "custom.a", "deleted" };
    const ContentActionConfiguration normalized = stored.normalized();
    EXPECT_EQ(normalized.orderedActionIDs.mid(0, 3), (QStringList { "builtin.explain", "custom.a", "builtin.translate" }));
    EXPECT_EQ(normalized.normalized().orderedActionIDs, normalized.orderedActionIDs);
}

TEST(ContentActionConfigurationTest, MovesResetsAndUsesChangeTheList)
{
    ContentActionConfiguration configuration = ContentActionConfiguration::defaultConfiguration();
    configuration.customActions << customAction(QStringLiteral("custom.a")) << customAction(QStringLiteral("custom.b"));
    configuration.orderedActionIDs = { "custom.a", "builtin.rewrite", "custom.b", "builtin.translate", "builtin.explain",
        "builtin.summarize", "builtin.cast" };
    configuration = configuration.normalized();
    configuration.setHidden(true, QStringLiteral("builtin.explain"));
    configuration.resetBuiltInActions();
    EXPECT_EQ(configuration.orderedActionIDs,
        (QStringList { "custom.a", "builtin.translate", "custom.b", "builtin.summarize", "builtin.explain",
            "builtin.rewrite", "builtin.cast" }));
    EXPECT_TRUE(configuration.hiddenActionIDs.isEmpty());

    configuration.moveAction(QStringLiteral("builtin.rewrite"), -3);
    EXPECT_EQ(configuration.orderedActionIDs.first(), QStringLiteral("builtin.rewrite"));
    configuration.moveAction(QStringLiteral("builtin.rewrite"), 100);
    EXPECT_EQ(configuration.orderedActionIDs.last(), QStringLiteral("builtin.rewrite"));

    configuration.rememberUsedAction(QStringLiteral("builtin.summarize"));
    configuration.rememberUsedAction(QStringLiteral("custom.a"));
    configuration.rememberUsedAction(QStringLiteral("builtin.summarize"));
    EXPECT_EQ(configuration.lastUsedActionID, QStringLiteral("builtin.summarize"));
    EXPECT_EQ(configuration.recentActionIDs, (QStringList { "builtin.summarize", "custom.a" }));
    configuration.setHidden(true, QStringLiteral("custom.b"));
    configuration.rememberUsedAction(QStringLiteral("custom.b"));
    EXPECT_EQ(configuration.lastUsedActionID, QStringLiteral("builtin.summarize")) << "a hidden action is no use";
}

TEST(ContentActionConfigurationTest, EffectiveParametersLayerRememberedOverStoredOverTheKind)
{
    ContentActionConfiguration configuration = ContentActionConfiguration::defaultConfiguration();
    const ContentActionDefinition rewrite = ContentActionDefinition::builtIns().at(3);
    ContentActionParameterValues defaults;
    defaults.mode = RewriteMode::shorten;
    defaults.tone = RewriteTone::direct;
    configuration.actionParameterDefaults.insert(rewrite.id, defaults);
    ContentActionParameterValues remembered;
    remembered.tone = RewriteTone::friendly;
    remembered.targetLanguage = TranslationTargetLanguage::german; // not a rewrite field
    configuration.rememberExecutedParameters(remembered, rewrite);
    const ContentActionParameterValues effective = configuration.effectiveParameters(rewrite, TranslationTargetLanguage::korean);
    EXPECT_EQ(effective.mode, RewriteMode::shorten);
    EXPECT_EQ(effective.tone, RewriteTone::friendly);
    EXPECT_FALSE(effective.targetLanguage);
    EXPECT_FALSE(effective.outputLanguage);
    EXPECT_TRUE(configuration.recentTargetLanguages.isEmpty());

    const ContentActionDefinition translate = ContentActionDefinition::builtIns().at(0);
    EXPECT_EQ(configuration.effectiveParameters(translate, TranslationTargetLanguage::korean).targetLanguage,
        TranslationTargetLanguage::korean);
}

TEST(ContentActionConfigurationTest, OfficialActionsStayOnlyWhileTheCatalogOffersThem)
{
    ContentActionConfiguration configuration = ContentActionConfiguration::defaultConfiguration();
    ContentActionDefinition official;
    official.id = QStringLiteral("official.mail");
    official.origin = ContentActionOrigin::official;
    official.kind = ContentActionKind::official;
    official.title = QStringLiteral("Mail");
    configuration.customActions << official;
    configuration = configuration.normalized();
    const auto discover = [](const QString& host, bool needsReAdd) {
        DiscoverState state;
        state.added.insert("official.mail", testing::addedOfficialItem("official.mail", {}, true, needsReAdd));
        OfficialCatalog catalog;
        OfficialCatalogEntry entry;
        entry.id = QStringLiteral("official.mail");
        entry.host = host;
        catalog.entries << entry;
        state.cachedCatalog = std::make_shared<const OfficialCatalog>(catalog);
        return state;
    };
    EXPECT_TRUE(ids(configuration.hudOrderedActions(discover("smart_actions", false))).contains("official.mail"));
    EXPECT_FALSE(ids(configuration.hudOrderedActions(discover("assistant", false))).contains("official.mail"));
    EXPECT_FALSE(ids(configuration.hudOrderedActions(discover("smart_actions", true))).contains("official.mail"));
    EXPECT_FALSE(ids(configuration.hudOrderedActions(DiscoverState {})).contains("official.mail"));
}

TEST(ContentActionSourceLanguageTest, TheRecognizerAndTheScriptFallback)
{
    struct Case {
        const char* text;
        std::optional<TranslationTargetLanguage> expected;
    };
    const Case cases[] = {
        { "The quick brown fox jumps over the lazy dog while the children watch.", TranslationTargetLanguage::english },
        { "Der schnelle braune Fuchs springt über den faulen Hund, während die Kinder zusehen.",
            TranslationTargetLanguage::german },
        { "これは日本語の文章です。", TranslationTargetLanguage::japanese },
        { "한국어 문장입니다", TranslationTargetLanguage::korean },
        { "今天天气很好，我们去公园散步吧。", TranslationTargetLanguage::chinese },
        { "   ", std::nullopt },
        { "ok", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentActionSourceLanguage::detect(QString::fromUtf8(c.text)), c.expected) << c.text;
}

} // namespace
} // namespace venkal
