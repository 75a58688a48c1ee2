#include "discover/discover_flow_host.h"

#include "tests/discover/discover_host_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using DiscoverCatalogRefreshTest = testing::DiscoverHostFixture;

TEST_F(DiscoverCatalogRefreshTest, TheStartUpSyncRunsOncePerScopeAndAFailureKeepsTheCatalogUnconfirmed)
{
    // The hub asked for the sync while it was made; attaching ran it for the signed-in account.
    ASSERT_TRUE(testing::waitUntil([&] { return host->cachedCatalogConfirmed(); }, "the start-up sync"));
    EXPECT_EQ(function.requestCount(), 1);
    EXPECT_FALSE(stored().toObject().contains(QStringLiteral("capabilitiesConfirmed")));
    EXPECT_TRUE(hub->userData().discoverRuntime().catalogRefreshedThisSession);
    EXPECT_EQ(hub->userData().discoverRuntime().startupSyncScope, host->discoverAccountScope());
    EXPECT_TRUE(testing::resultOf(host->ensureOfficialCapabilitiesConfirmed(), "the confirmation"));
    host->scheduleDiscoverStartupSyncIfNeeded();
    EXPECT_EQ(function.requestCount(), 1) << "a confirmed catalog needs no refresh, and the scope synced once";

    // An account change forgets the confirmation and the runtime record.
    host->resetDiscoverStateForAccountChange();
    EXPECT_FALSE(host->cachedCatalogConfirmed());
    EXPECT_FALSE(hub->userData().discoverRuntime().startupSyncScope);
    function.setScenario(QStringLiteral("failing"));
    EXPECT_FALSE(testing::resultOf(host->ensureOfficialCapabilitiesConfirmed(), "the failed confirmation"));
    EXPECT_TRUE(stored().isObject()) << "a failed refresh keeps what was cached";
    EXPECT_TRUE(workspace().discover.cachedCatalogAt);
    EXPECT_TRUE(hub->userData().discoverCatalogError());
    function.setScenario(QStringLiteral("ok"));
    EXPECT_TRUE(testing::resultOf(host->refreshDiscoverCatalog(), "the next refresh"));
    EXPECT_FALSE(hub->userData().discoverCatalogError());

    // Without an account nothing is synced.
    hub->account().setFirebaseAuthenticatedUser(std::nullopt);
    hub->account().renewAgentAccountGeneration();
    const int before = function.requestCount();
    host->scheduleDiscoverStartupSyncIfNeeded();
    EXPECT_EQ(function.requestCount(), before);
}

TEST_F(DiscoverCatalogRefreshTest, AnAccountChangeDuringTheFetchChangesAndFlagsNothing)
{
    ASSERT_TRUE(testing::waitUntil([&] { return host->cachedCatalogConfirmed(); }, "the start-up sync"));
    const ExpressionWorkspace before = workspace();
    function.setScenario(QStringLiteral("hold"));
    auto refreshing = host->refreshDiscoverCatalog();
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the held fetch"));
    hub->account().renewAgentAccountGeneration();
    backend.releaseHeld();
    EXPECT_FALSE(testing::resultOf(std::move(refreshing), "the dropped refresh"));
    EXPECT_EQ(workspace(), before) << "the studio catalog came, and was dropped";
    EXPECT_FALSE(hub->userData().discoverCatalogError());

    // The same for a failure: another account's failure raises no flag.
    function.setScenario(QStringLiteral("failing"));
    auto failing = host->refreshDiscoverCatalog();
    hub->account().renewAgentAccountGeneration();
    EXPECT_FALSE(testing::resultOf(std::move(failing), "the dropped failure"));
    EXPECT_FALSE(hub->userData().discoverCatalogError());
}

TEST_F(DiscoverCatalogRefreshTest, ACancelledRefreshStoresNothingWhenItsAnswerComes)
{
    ASSERT_TRUE(testing::waitUntil([&] { return host->cachedCatalogConfirmed(); }, "the start-up sync"));
    const ExpressionWorkspace before = workspace();
    function.setScenario(QStringLiteral("hold"));
    CancellationToken cancellation;
    auto refreshing = host->refreshDiscoverCatalog(cancellation);
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the held fetch"));
    cancellation.cancel();
    backend.releaseHeld();
    EXPECT_FALSE(testing::resultOf(std::move(refreshing), "the cancelled refresh"));
    EXPECT_EQ(workspace(), before) << "neither the studio catalog nor its time was stored";
    EXPECT_FALSE(hub->userData().discoverCatalogError()) << "a cancel is no failure";
}

TEST_F(DiscoverCatalogRefreshTest, ItemsTheCatalogNoLongerServesAreRetiredOnceAndNamed)
{
    function.setScenario(QStringLiteral("studio"));
    ASSERT_TRUE(testing::resultOf(host->refreshDiscoverCatalog(), "the studio catalog"));
    ASSERT_EQ(add("official.writing_check"), DiscoverAddResult::added);
    ASSERT_EQ(add("official.smart_reply"), DiscoverAddResult::added);
    ASSERT_EQ(add("official.agent.email_writer"), DiscoverAddResult::added);
    ASSERT_EQ(add("official.voice_translation.learning"), DiscoverAddResult::added);
    ExpressionWorkspace selected = workspace();
    selected.selectedAgentID = host->localOfficialAgent(QStringLiteral("official.agent.email_writer"))->id;
    hub->userData().setWorkspace(selected);
    analytics->events.clear();

    // An older catalog, or one whose entry this build cannot read, withdraws nothing.
    for (const char* scenario : { "older", "unreadable" }) {
        function.setScenario(QLatin1String(scenario));
        ASSERT_TRUE(testing::resultOf(host->refreshDiscoverCatalog(), scenario));
        EXPECT_EQ(workspace().discover.added.size(), 4) << scenario;
        EXPECT_TRUE(workspace().discover.retiredItemNotices.isEmpty()) << scenario;
    }
    EXPECT_EQ(workspace().discover.cachedCatalog->catalogVersion, 9) << "the unreadable catalog is cached all the same";
    EXPECT_EQ(eventCount(QStringLiteral("extension_removed")), 0);

    // The writing check and the e-mail writer are gone from version 10.
    QJsonObject withdrawn = *testing::FakeOfficialCatalogFunction::catalogOf(QStringLiteral("retired"));
    withdrawn.insert(QStringLiteral("catalog_version"), 10);
    QJsonArray entries;
    for (const QJsonValue& entry : withdrawn.value(QStringLiteral("entries")).toArray())
        if (entry.toObject().value(QStringLiteral("id")) != QStringLiteral("official.agent.email_writer"))
            entries.append(entry);
    withdrawn.insert(QStringLiteral("entries"), entries);
    function.setCatalog(withdrawn);
    setLanguage(InterfaceLanguage::chinese);
    const int writes = workspaceWrites;
    ASSERT_TRUE(testing::resultOf(host->refreshDiscoverCatalog(), "the withdrawing catalog"));
    EXPECT_EQ(workspaceWrites, writes + 1) << "one commit, one write";
    const DiscoverState& discover = workspace().discover;
    EXPECT_EQ(discover.added.keys(), (QStringList { "official.smart_reply", "official.voice_translation.learning" }));
    ASSERT_EQ(discover.retiredItemNotices.size(), 2);
    EXPECT_EQ(discover.retiredItemNotices.at(0), (RetiredOfficialItemNotice { "official.agent.email_writer", "邮件助手" }));
    // The unreadable catalog before it had no entry of the check: the action's stored title names it.
    EXPECT_EQ(discover.retiredItemNotices.at(1), (RetiredOfficialItemNotice { "official.writing_check", "Writing check" }));
    EXPECT_FALSE(host->localOfficialAgent(QStringLiteral("official.agent.email_writer")));
    EXPECT_NE(workspace().selectedAgentID, selected.selectedAgentID) << "the selection moved off the retired assistant";
    EXPECT_TRUE(workspace().selectedAgentID);
    EXPECT_FALSE(customIDs().contains(QStringLiteral("official.writing_check")));
    const QStringList removedKinds = textsOf(QStringLiteral("extension_removed"), QStringLiteral("item_kind"));
    EXPECT_EQ(removedKinds, (QStringList { "official_agent", "official_action" }));
    EXPECT_EQ(textsOf(QStringLiteral("extension_removed"), QStringLiteral("surface")),
        (QStringList { "catalog_retired", "catalog_retired" }));
    EXPECT_EQ(textsOf(QStringLiteral("extension_removed"), QStringLiteral("official_id")), (QStringList { "<none>", "<none>" }));
    EXPECT_EQ(textsOf(QStringLiteral("content_action_configuration_changed"), QStringLiteral("change_kind")),
        QStringList { "official_retired" });

    // Served again and withdrawn again, the notice is not repeated.
    function.setScenario(QStringLiteral("studio"));
    function.setCatalog(*testing::FakeOfficialCatalogFunction::catalogOf(QStringLiteral("studio")));
    ASSERT_TRUE(testing::resultOf(host->refreshDiscoverCatalog(), "served again"));
    ASSERT_EQ(add("official.writing_check"), DiscoverAddResult::added);
    withdrawn.insert(QStringLiteral("catalog_version"), 11);
    function.setCatalog(withdrawn);
    ASSERT_TRUE(testing::resultOf(host->refreshDiscoverCatalog(), "withdrawn again"));
    EXPECT_EQ(workspace().discover.retiredItemNotices.size(), 2);

    // A catalog without entries is refused: the cached one stays (what the added items are
    // shown by), nothing is withdrawn and the error shows.
    const std::optional<QDateTime> cachedAt = workspace().discover.cachedCatalogAt;
    const auto addedBefore = workspace().discover.added;
    function.setCatalog(QJsonObject { { "catalog_version", 12 }, { "entries", QJsonArray() } });
    EXPECT_FALSE(testing::resultOf(host->refreshDiscoverCatalog(), "the empty catalog"));
    EXPECT_EQ(workspace().discover.cachedCatalog->catalogVersion, 11);
    EXPECT_EQ(workspace().discover.cachedCatalogAt, cachedAt);
    EXPECT_EQ(workspace().discover.added, addedBefore);
    EXPECT_TRUE(hub->userData().discoverCatalogError());

    host->dismissRetiredOfficialItemNotices();
    EXPECT_TRUE(workspace().discover.retiredItemNotices.isEmpty());
}

TEST_F(DiscoverCatalogRefreshTest, OfficialTitlesFollowTheCatalogToSixtyCharacters)
{
    function.setScenario(QStringLiteral("studio"));
    ASSERT_TRUE(testing::resultOf(host->refreshDiscoverCatalog(), "the studio catalog"));
    ASSERT_EQ(add("official.smart_reply"), DiscoverAddResult::added);
    QJsonObject renamed = *testing::FakeOfficialCatalogFunction::catalogOf(QStringLiteral("studio"));
    QJsonArray entries = renamed.value(QStringLiteral("entries")).toArray();
    QJsonObject reply = entries.at(1).toObject();
    const QString longName = QString(QStringLiteral("e\u0301")).repeated(70);
    reply.insert(QStringLiteral("copy"),
        QJsonObject { { "en", QJsonObject { { "name", "  " + longName + "  " }, { "summary", "" }, { "example_input", "" },
                                  { "example_output", "" } } } });
    entries.replace(1, reply);
    renamed.insert(QStringLiteral("entries"), entries);
    function.setCatalog(renamed);
    ASSERT_TRUE(testing::resultOf(host->refreshDiscoverCatalog(), "the renaming catalog"));
    const auto title = [&] {
        for (const ContentActionDefinition& definition : ContentActionConfiguration::of(workspace()).customActions)
            if (definition.id == QLatin1String("official.smart_reply"))
                return definition.title;
        return QString();
    };
    EXPECT_EQ(title(), QString(QStringLiteral("e\u0301")).repeated(60)) << "sixty user-perceived characters";
    const ContentActionConfiguration configuration = ContentActionConfiguration::of(workspace());
    EXPECT_EQ(host->configurationRefreshingOfficialTitles(configuration, *workspace().discover.cachedCatalog), configuration)
        << "an unchanged long name changes nothing";
}

TEST_F(DiscoverCatalogRefreshTest, OnlyTheUnavailableCodesRefresh)
{
    ASSERT_TRUE(testing::waitUntil([&] { return host->cachedCatalogConfirmed(); }, "the start-up sync"));
    const struct {
        std::optional<QString> code;
        bool refreshes;
    } cases[] = {
        { std::nullopt, false },
        { QStringLiteral("Official_Action_Retired"), false },
        { QStringLiteral("catalog_unavailable"), false },
        { QStringLiteral("official_action_retired"), true },
        { QStringLiteral("unknown_official_action"), true },
        { QStringLiteral("unknown_official_id"), true },
    };
    for (const auto& c : cases) {
        const int before = function.requestCount();
        EXPECT_EQ(testing::resultOf(host->refreshCatalogIfOfficialItemUnavailable(c.code), "the answer"), c.refreshes);
        EXPECT_EQ(function.requestCount() - before, c.refreshes ? 1 : 0) << c.code.value_or("<none>").toStdString();
    }
}

} // namespace
} // namespace venkal
