#include "smart-actions/official/official_action_owner.h"

#include "app/actions/official_action_states.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "content-actions/content_action_configuration.h"

#include "tests/support/fixtures/discover_fixture.h"
#include "tests/support/functions/fake_official_catalog_function.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FakeOfficialCatalogFunction;

ContentActionDefinition officialDefinition(const QString& id)
{
    ContentActionDefinition definition;
    definition.id = id;
    definition.kind = ContentActionKind::official;
    definition.origin = ContentActionOrigin::official;
    definition.title = QStringLiteral("Official");
    return definition;
}

// A workspace with the four catalog actions added and on the panel.
ExpressionWorkspace officialWorkspace()
{
    ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
    ContentActionConfiguration configuration = ContentActionConfiguration::defaultConfiguration();
    for (const char* id : { "official.writing_check", "official.smart_reply", "official.draft_email", "official.convert_to_markdown" }) {
        configuration.customActions.append(officialDefinition(QLatin1String(id)));
        workspace.discover.added.insert(QLatin1String(id), testing::addedOfficialItem(QLatin1String(id), { { "tone", QString("warm") } }));
    }
    workspace = configuration.storedIn(workspace);
    workspace.discover.cachedCatalog = testing::catalogFromJson(FakeOfficialCatalogFunction::catalog());
    return workspace;
}

std::optional<OfficialCatalog> catalogOf(const ExpressionWorkspace& workspace, bool confirmed)
{
    OfficialCatalog catalog = *workspace.discover.cachedCatalog;
    catalog.capabilitiesConfirmed = confirmed;
    return catalog;
}

TEST(OfficialActionOwner, CapabilitiesDecideWhoCanOwnARun)
{
    const ExpressionWorkspace workspace = officialWorkspace();
    struct Row {
        const char* id;
        bool confirmed;
        bool owned;
        std::optional<qint64> resultVersion;
    };
    for (const Row& row : {
             Row { "official.writing_check", false, true, std::nullopt },
             Row { "official.smart_reply", false, true, std::nullopt },
             Row { "official.smart_reply", true, true, 2 },
             Row { "official.draft_email", false, false, std::nullopt },
             Row { "official.draft_email", true, true, 3 },
             Row { "official.convert_to_markdown", false, false, std::nullopt },
             Row { "official.convert_to_markdown", true, true, std::nullopt },
         }) {
        const auto owner = OfficialActionOwner::derive(QLatin1String(row.id), workspace, catalogOf(workspace, row.confirmed));
        ASSERT_EQ(owner.has_value(), row.owned) << row.id << " confirmed " << row.confirmed;
        if (owner) {
            EXPECT_EQ(owner->resultVersion, row.resultVersion) << row.id;
            EXPECT_EQ(owner->localAuthorization, QLatin1String(row.id) == QLatin1String("official.convert_to_markdown"));
            EXPECT_EQ(owner->parameters.value("tone"), OfficialParameterValue { QStringLiteral("warm") });
        }
    }
    EXPECT_FALSE(OfficialActionOwner::derive("official.writing_check", workspace, std::nullopt)) << "no cached catalog";
}

TEST(OfficialActionOwner, AWorkspaceChangeDropsTheRunOnlyWhenItsOwnerChanges)
{
    const ExpressionWorkspace workspace = officialWorkspace();
    const auto catalog = catalogOf(workspace, true);
    const auto owned = [&] {
        OfficialActionLifetime lifetime;
        lifetime.owner = QVariant::fromValue(*OfficialActionOwner::derive("official.writing_check", workspace, catalog));
        lifetime.presentation = QVariant::fromValue(OfficialActionPresentation { QUuid::createUuid(), QUuid() });
        return lifetime;
    };
    struct Row {
        const char* name;
        std::function<void(ExpressionWorkspace&)> change;
        bool dropped;
    };
    const Row rows[] = {
        { "nothing of it changed",
            [](ExpressionWorkspace& w) {
                w.discover.added["official.smart_reply"].parameters = { { "tone", QString("cool") } };
            },
            false },
        { "its saved parameters edited",
            [](ExpressionWorkspace& w) {
                w.discover.added["official.writing_check"].parameters = { { "tone", QString("cool") } };
            },
            true },
        { "disabled in Discover",
            [](ExpressionWorkspace& w) {
                w.discover.added["official.writing_check"].isEnabled = false;
            },
            true },
        { "hidden from the panel",
            [](ExpressionWorkspace& w) {
                ContentActionConfiguration configuration = ContentActionConfiguration::of(w);
                configuration.hiddenActionIDs.insert("official.writing_check");
                w = configuration.storedIn(w);
            },
            true },
        { "a new catalog entry version",
            [](ExpressionWorkspace& w) {
                auto cached = std::make_shared<OfficialCatalog>(*w.discover.cachedCatalog);
                cached->entries[0].version = 2;
                w.discover.cachedCatalog = cached;
            },
            true },
    };
    for (const Row& row : rows) {
        OfficialActionLifetime lifetime = owned();
        const QUuid generation = lifetime.generation;
        ExpressionWorkspace changed = workspace;
        row.change(changed);
        OfficialCatalog changedCatalog = *changed.discover.cachedCatalog;
        changedCatalog.capabilitiesConfirmed = true;
        EXPECT_EQ(OfficialActionOwner::workspaceDidChange(lifetime, changed, changedCatalog), row.dropped) << row.name;
        EXPECT_EQ(lifetime.generation != generation, row.dropped) << row.name;
        EXPECT_EQ(lifetime.accepts(generation), !row.dropped) << row.name;
        EXPECT_EQ(lifetime.owner.has_value(), !row.dropped) << row.name;
    }
}

TEST(OfficialActionLifetime, AcceptsAndCopiesOnlyForTheCurrentRunAndAccount)
{
    OfficialActionLifetime reset;
    EXPECT_FALSE(reset.accepts(reset.generation)) << "a reset lifetime accepts nothing";

    const QUuid account = QUuid::createUuid();
    const OfficialActionPresentation shown { QUuid::createUuid(), account };
    OfficialActionLifetime lifetime;
    lifetime.owner = QVariant(QStringLiteral("owner"));
    lifetime.presentation = QVariant::fromValue(shown);
    EXPECT_TRUE(lifetime.accepts(lifetime.generation));
    EXPECT_FALSE(lifetime.accepts(QUuid::createUuid()));
    EXPECT_TRUE(lifetime.canCopy(shown, account));
    EXPECT_FALSE(lifetime.canCopy(shown, QUuid::createUuid())) << "after an account change";
    EXPECT_FALSE(lifetime.canCopy(OfficialActionPresentation { QUuid::createUuid(), account }, account)) << "an older panel";
    lifetime.owner.reset();
    EXPECT_FALSE(lifetime.canCopy(shown, account));
}

} // namespace
} // namespace venkal
