#include "content-actions/settings/content_action_settings_list_model.h"
#include "content-actions/settings/content_action_settings_view_model.h"

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

OfficialCatalogParameter settingsParameter(const QString& key, QStringList values, OfficialParameterValue fallback)
{
    OfficialCatalogParameter parameter;
    parameter.key = key;
    parameter.values = std::move(values);
    parameter.typedDefault = std::move(fallback);
    if (std::holds_alternative<bool>(parameter.typedDefault)) {
        parameter.type = OfficialCatalogParameter::ValueType::boolean;
        parameter.values = { QStringLiteral("true"), QStringLiteral("false") };
    }
    return parameter;
}

OfficialCatalogEntry settingsEntry(const QString& id, const QString& host, QList<OfficialCatalogParameter> parameters = {})
{
    OfficialCatalogEntry entry;
    entry.id = id;
    entry.kind = QStringLiteral("smart_action");
    entry.host = host;
    entry.parameters = std::move(parameters);
    OfficialCatalogCopy english;
    english.summary = QStringLiteral("Summary of ") + id;
    entry.copy.insert(QStringLiteral("en"), english);
    return entry;
}

ContentActionDefinition settingsAction(const QString& id, ContentActionOrigin origin, ContentActionKind kind,
    std::optional<VoiceWorkflowConnectorKind> connector = std::nullopt)
{
    ContentActionDefinition definition;
    definition.id = id;
    definition.origin = origin;
    definition.kind = kind;
    definition.title = id;
    definition.instruction = QStringLiteral("Do it well");
    definition.connectorKind = connector;
    definition.outputMode = connector ? ContentActionOutputMode::create : ContentActionOutputMode::text;
    return definition;
}

DiscoverState settingsDiscover(QList<OfficialCatalogEntry> entries, bool discoverEnabled = true)
{
    auto catalog = std::make_shared<OfficialCatalog>();
    catalog->entries = std::move(entries);
    catalog->discoverEnabled = discoverEnabled;
    DiscoverState discover;
    discover.cachedCatalog = catalog;
    return discover;
}

TEST(ContentActionSettingsViewModel, RowModelsFollowTheOrigin)
{
    const ContentActionSettingsViewModel viewModel;
    const DiscoverState discover = settingsDiscover({ settingsEntry(QStringLiteral("official.check"), QStringLiteral("smart_actions"),
                                                          { settingsParameter(QStringLiteral("tone"), { QStringLiteral("formal"), QStringLiteral("casual") },
                                                              QStringLiteral("formal")) }),
        settingsEntry(QStringLiteral("official.plain"), QStringLiteral("smart_actions")) });
    struct Case {
        const char* name;
        ContentActionDefinition definition;
        DiscoverState discover;
        ContentActionSource source;
        bool canRemove, canEditInstruction, canEditParameters, canDuplicate, hasSummary;
    };
    const std::vector<Case> cases {
        { "built-in", settingsAction(QStringLiteral("translate"), ContentActionOrigin::builtIn, ContentActionKind::translate), discover,
            ContentActionSource::builtIn, false, false, false, true, false },
        { "custom", settingsAction(QStringLiteral("custom.a"), ContentActionOrigin::custom, ContentActionKind::customText), discover,
            ContentActionSource::custom, true, true, false, false, false },
        { "connector", settingsAction(QStringLiteral("custom.b"), ContentActionOrigin::connector, ContentActionKind::createInApp,
                           VoiceWorkflowConnectorKind::notionAPI),
            discover, ContentActionSource::custom, true, true, false, false, false },
        { "official with parameters", settingsAction(QStringLiteral("official.check"), ContentActionOrigin::official, ContentActionKind::official),
            discover, ContentActionSource::official, true, false, true, false, true },
        { "official without parameters", settingsAction(QStringLiteral("official.plain"), ContentActionOrigin::official, ContentActionKind::official),
            discover, ContentActionSource::official, true, false, false, false, false },
        { "official without a catalog", settingsAction(QStringLiteral("official.check"), ContentActionOrigin::official, ContentActionKind::official),
            DiscoverState::empty(), ContentActionSource::official, true, false, false, false, false },
    };
    for (const Case& c : cases) {
        const ActionRowModel row = viewModel.rowModel(c.definition, c.discover, InterfaceLanguage::english);
        EXPECT_EQ(row.source, c.source) << c.name;
        EXPECT_EQ(row.canRemove, c.canRemove) << c.name;
        EXPECT_EQ(row.canEditInstruction, c.canEditInstruction) << c.name;
        EXPECT_EQ(row.canEditParameters, c.canEditParameters) << c.name;
        EXPECT_EQ(row.canDuplicate, c.canDuplicate) << c.name;
        EXPECT_EQ(row.parameterSummary.has_value(), c.hasSummary) << c.name;
    }
    EXPECT_EQ(viewModel.sourceBadge(ContentActionSource::builtIn, InterfaceLanguage::chinese), QStringLiteral("内置"));
    EXPECT_EQ(viewModel.sourceBadge(ContentActionSource::custom, InterfaceLanguage::english), QStringLiteral("Custom"));
}

TEST(ContentActionSettingsViewModel, SummaryShowsSavedValuesElseDefaultsWithRawKeysForUnlabelledOnes)
{
    const ContentActionSettingsViewModel viewModel;
    const OfficialCatalogEntry entry = settingsEntry(QStringLiteral("official.check"), QStringLiteral("voice_translation"),
        { settingsParameter(QStringLiteral("zz_first"), { QStringLiteral("a"), QStringLiteral("b") }, QStringLiteral("a")),
            settingsParameter(QStringLiteral("zz_second"), {}, false) });
    DiscoverState discover = settingsDiscover({ entry });
    EXPECT_EQ(viewModel.parameterSummary(entry, discover, InterfaceLanguage::english),
        QStringLiteral("zz_first: a \u00B7 zz_second: Off")) << "not added: the defaults";
    AddedOfficialItem added;
    added.officialID = entry.id;
    added.parameters = { { QStringLiteral("zz_first"), QStringLiteral("b") }, { QStringLiteral("zz_second"), true } };
    discover.added.insert(entry.id, added);
    EXPECT_EQ(viewModel.parameterSummary(entry, discover, InterfaceLanguage::english), QStringLiteral("zz_first: b \u00B7 zz_second: On"))
        << "a flag is labelled by the value label of true or false";
}

TEST(ContentActionSettingsViewModel, PickerListsSmartActionEntriesAndOnlyUsableAddedOnesWhileDiscoverIsOff)
{
    const ContentActionSettingsViewModel viewModel;
    QList<OfficialCatalogEntry> entries { settingsEntry(QStringLiteral("a"), QStringLiteral("smart_actions")),
        settingsEntry(QStringLiteral("b"), QStringLiteral("voice_translation")), settingsEntry(QStringLiteral("c"), QStringLiteral("smart_actions")),
        settingsEntry(QStringLiteral("d"), QStringLiteral("smart_actions")) };
    DiscoverState discover = settingsDiscover(entries);
    const auto ids = [](const QList<OfficialCatalogEntry>& listed) {
        QStringList names;
        for (const OfficialCatalogEntry& entry : listed)
            names << entry.id;
        return names;
    };
    EXPECT_EQ(ids(viewModel.pickerEntries(*discover.cachedCatalog, discover)),
        (QStringList { QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d") }));
    OfficialCatalog off = *discover.cachedCatalog;
    off.discoverEnabled = false;
    AddedOfficialItem usable;
    usable.officialID = QStringLiteral("c");
    AddedOfficialItem stale;
    stale.officialID = QStringLiteral("d");
    stale.needsReAdd = true;
    discover.added.insert(QStringLiteral("c"), usable);
    discover.added.insert(QStringLiteral("d"), stale);
    EXPECT_EQ(ids(viewModel.pickerEntries(off, discover)), QStringList { QStringLiteral("c") });
    discover.added.remove(QStringLiteral("c"));
    EXPECT_TRUE(viewModel.pickerEntries(off, discover).isEmpty());
}

class ContentActionSettingsList : public ::testing::Test {
protected:
    std::unique_ptr<ContentActionSettingsListModel> makeModel()
    {
        ContentActionSettingsListModel::Inputs inputs;
        inputs.configuration = [this] { return configuration; };
        inputs.discover = [this] { return discover; };
        inputs.language = [this] { return language; };
        inputs.builtInTitle = [](ContentActionKind kind, InterfaceLanguage) -> std::optional<QString> {
            if (kind == ContentActionKind::translate)
                return QStringLiteral("Translate (shown)");
            return std::nullopt;
        };
        inputs.operations.move = [this](const QString& id, int offset) { calls << QStringLiteral("move %1 %2").arg(id).arg(offset); };
        inputs.operations.setHidden = [this](bool hidden, const QString& id) {
            calls << QStringLiteral("hidden %1 %2").arg(id).arg(hidden);
        };
        inputs.operations.remove = [this](const QString& id) { calls << QStringLiteral("remove ") + id; };
        inputs.operations.duplicate = [this](const QString& id) { calls << QStringLiteral("duplicate ") + id; };
        inputs.operations.reset = [this] { calls << QStringLiteral("reset"); };
        return std::make_unique<ContentActionSettingsListModel>(std::move(inputs));
    }

    void addOwnActions(int count)
    {
        for (int i = 0; i < count; ++i)
            configuration.upsertCustomAction(settingsAction(QStringLiteral("custom.own-%1").arg(i), ContentActionOrigin::custom,
                ContentActionKind::customText));
    }

    ContentActionConfiguration configuration = ContentActionConfiguration::defaultConfiguration();
    DiscoverState discover;
    InterfaceLanguage language = InterfaceLanguage::english;
    QStringList calls;
};

TEST_F(ContentActionSettingsList, RowsShowTheirCommandsArrowsAndHiddenStateInTheHUDsOrder)
{
    configuration.upsertCustomAction(settingsAction(QStringLiteral("custom.notes"), ContentActionOrigin::connector,
        ContentActionKind::createInApp, VoiceWorkflowConnectorKind::appleNotes));
    configuration.setHidden(true, QStringLiteral("custom.notes"));
    auto model = makeModel();
    const QList<ContentActionSettingsListModel::Row> rows = model->rows();
    ASSERT_GE(rows.size(), 2);
    EXPECT_FALSE(rows.first().canMoveUp);
    EXPECT_TRUE(rows.first().canMoveDown);
    EXPECT_FALSE(rows.last().canMoveDown);
    const ContentActionSettingsListModel::Row& builtIn = rows.first();
    EXPECT_EQ(builtIn.title, QStringLiteral("Translate (shown)"));
    EXPECT_EQ(builtIn.badge, QStringLiteral("Built-in"));
    EXPECT_EQ(builtIn.detail, QStringLiteral("Built-in text action"));
    EXPECT_TRUE(builtIn.showsDuplicate);
    EXPECT_FALSE(builtIn.showsDelete);
    const ContentActionSettingsListModel::Row& notes = rows.last();
    EXPECT_EQ(notes.definition.id, QStringLiteral("custom.notes"));
    EXPECT_TRUE(notes.isHidden);
    EXPECT_DOUBLE_EQ(notes.opacity, 0.58);
    EXPECT_TRUE(notes.showsEdit);
    EXPECT_TRUE(notes.showsDelete);
    EXPECT_FALSE(notes.showsDuplicate);
    EXPECT_TRUE(notes.createsItem);
    EXPECT_EQ(notes.detail, QStringLiteral("Click to create the exact source in Notes"));

    model->moveUp(QStringLiteral("custom.notes"));
    model->moveDown(QStringLiteral("translate"));
    model->setShown(QStringLiteral("custom.notes"), true);
    model->remove(QStringLiteral("custom.notes"));
    model->duplicate(QStringLiteral("translate"));
    model->reset();
    EXPECT_EQ(calls, (QStringList { QStringLiteral("move custom.notes -1"), QStringLiteral("move translate 1"),
                         QStringLiteral("hidden custom.notes 0"), QStringLiteral("remove custom.notes"),
                         QStringLiteral("duplicate translate"), QStringLiteral("reset") }));
}

TEST_F(ContentActionSettingsList, DetailLineFollowsTheDestinationSet)
{
    struct Case {
        std::optional<VoiceWorkflowConnectorKind> kind;
        QString detail;
    };
    const std::vector<Case> cases {
        { VoiceWorkflowConnectorKind::flomoMCP, QStringLiteral("Click to create the exact source in Flomo") },
        { VoiceWorkflowConnectorKind::obsidianVault, QStringLiteral("Click to create the exact source in Obsidian Vault") },
        { VoiceWorkflowConnectorKind::notionAPI, QStringLiteral("Review destination and content before creating in Notion") },
        { VoiceWorkflowConnectorKind::appleCalendar, QStringLiteral("Extract and review event fields before creating in Calendar") },
        { VoiceWorkflowConnectorKind::todoistAPI, QStringLiteral("Destination not currently supported") },
        { std::nullopt, QStringLiteral("Do it well") },
    };
    for (const Case& c : cases) {
        configuration = ContentActionConfiguration::defaultConfiguration();
        ContentActionDefinition definition = settingsAction(QStringLiteral("custom.x"),
            c.kind ? ContentActionOrigin::connector : ContentActionOrigin::custom,
            c.kind ? ContentActionKind::createInApp : ContentActionKind::customText, c.kind);
        configuration.customActions.append(definition);
        configuration.orderedActionIDs.append(definition.id);
        auto model = makeModel();
        const QList<ContentActionSettingsListModel::Row> rows = model->rows();
        const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.definition.id == QStringLiteral("custom.x"); });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->detail, c.detail);
    }
}

TEST_F(ContentActionSettingsList, CreateYourOwnStopsAtTwentyAndTheCatalogNeedsDiscoverOn)
{
    addOwnActions(19);
    auto model = makeModel();
    EXPECT_TRUE(model->canCreateOwn());
    model->createOwn();
    ASSERT_TRUE(model->editorRequest());
    EXPECT_EQ(model->editorRequest()->identity(), QStringLiteral("create"));
    model->editorDismissed();
    addOwnActions(20);
    EXPECT_FALSE(model->canCreateOwn());
    model->createOwn();
    EXPECT_FALSE(model->editorRequest());

    EXPECT_FALSE(model->offersAddFromCatalog());
    discover = settingsDiscover({}, false);
    EXPECT_FALSE(model->offersAddFromCatalog());
    discover = settingsDiscover({});
    EXPECT_TRUE(model->offersAddFromCatalog());
    model->addFromCatalog();
    EXPECT_TRUE(model->showsCatalogPicker());
}

TEST_F(ContentActionSettingsList, AnOfficialRowOpensItsParametersOnlyWithThemAndEditsReplaceTheSheet)
{
    discover = settingsDiscover({ settingsEntry(QStringLiteral("official.check"), QStringLiteral("smart_actions"),
                                      { settingsParameter(QStringLiteral("zz_tone"), { QStringLiteral("a") }, QStringLiteral("a")) }),
        settingsEntry(QStringLiteral("official.plain"), QStringLiteral("smart_actions")) });
    for (const char* id : { "official.check", "official.plain" }) {
        ContentActionDefinition official = settingsAction(QString::fromLatin1(id), ContentActionOrigin::official, ContentActionKind::official);
        configuration.customActions.append(official);
        configuration.orderedActionIDs.append(official.id);
    }
    auto model = makeModel();
    model->tapInformation(QStringLiteral("official.plain"));
    EXPECT_FALSE(model->parameterEditEntry());
    model->tapInformation(QStringLiteral("official.check"));
    ASSERT_TRUE(model->parameterEditEntry());
    EXPECT_EQ(model->parameterEditEntry()->id, QStringLiteral("official.check"));
    const QList<ContentActionSettingsListModel::Row> rows = model->rows();
    const auto plain = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.definition.id == QStringLiteral("official.plain"); });
    ASSERT_NE(plain, rows.end());
    EXPECT_EQ(plain->detail, QStringLiteral("Summary of official.plain"));
    EXPECT_TRUE(plain->showsDelete);
    EXPECT_FALSE(plain->showsEdit);

    model->createOwn();
    ASSERT_TRUE(model->editorRequest());
    EXPECT_EQ(model->editorRequest()->identity(), QStringLiteral("create"));
    model->edit(QStringLiteral("official.check"));
    ASSERT_TRUE(model->editorRequest());
    EXPECT_EQ(model->editorRequest()->identity(), QStringLiteral("edit-official.check"));
    EXPECT_EQ(model->editorRequest()->edit->id, QStringLiteral("official.check"));
    model->editorDismissed();
    EXPECT_FALSE(model->editorRequest());
    model->parameterSheetDismissed();
    EXPECT_FALSE(model->parameterEditEntry());
}

} // namespace
} // namespace venkal
