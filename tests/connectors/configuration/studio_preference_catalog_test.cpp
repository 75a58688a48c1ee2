#include "connectors/configuration/studio_preference_catalog.h"
#include "connectors/configuration/studio_preference_loading_state.h"

#include "app/localization/interface_language.h"
#include "tests/support/runner/test_wait.h"

#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <memory>

namespace venkal {
namespace {

using PreferenceKind = VoiceCommandOutcomeKind;

const VoiceCommandCapabilityProfileScope scopeA { QStringLiteral("uid-a"), QStringLiteral("live") };
const VoiceCommandCapabilityProfileScope scopeB { QStringLiteral("uid-b"), QStringLiteral("live") };

StudioPreferenceOption option(const QString& instance, const char* token, PreferenceKind kind = PreferenceKind::reminder)
{
    return { kind, QStringLiteral("apple_reminders.reminder"), QStringLiteral("apple_reminders"), instance, QStringLiteral("rev-1"),
        QString::fromLatin1(token) };
}

VoiceCommandStoredAppPreference stored(const StudioPreferenceOption& chosen, const VoiceCommandCapabilityProfileScope& scope,
    VoiceCommandPreferenceSelectionMode mode = VoiceCommandPreferenceSelectionMode::explicit_)
{
    VoiceCommandStoredAppPreference preference;
    preference.key = { scope.accountScope, scope.environment, chosen.outcomeKind, VoiceCommandPreferenceContext::default_ };
    preference.profileID = chosen.profileID;
    preference.connectorID = chosen.connectorID;
    preference.connectorInstanceID = chosen.connectorInstanceID;
    preference.capabilityRevision = chosen.capabilityRevision;
    preference.targetToken = chosen.targetToken;
    preference.selectionMode = mode;
    return preference;
}

TEST(StudioPreferenceCatalog, TheSelectionTitleIsTheOfferedLabelElseTheConnectorElseASavedDestination)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.displayName = QStringLiteral("Reminders");
    const QString instance = connector.id.toString(QUuid::WithoutBraces).toUpper();
    const StudioPreferenceOption labelled = option(instance, "list-a");
    const StudioPreferenceOption unlabelled = option(instance, "list-b");
    const StudioPreferenceOption elsewhere = option(QStringLiteral("gone"), "list-c");

    StudioPreferenceCatalog catalog { scopeA, { labelled, unlabelled }, { { labelled, QStringLiteral("Reminders · Home") } }, {} };
    const auto title = [&](const StudioPreferenceOption& saved) {
        StudioPreferenceCatalog with = catalog;
        with.saved = { stored(saved, scopeA) };
        return with.selectionTitle(PreferenceKind::reminder, { connector }, InterfaceLanguage::english);
    };
    EXPECT_EQ(catalog.selectionTitle(PreferenceKind::reminder, { connector }, InterfaceLanguage::chinese), QStringLiteral("无偏好"));
    EXPECT_EQ(title(labelled), QStringLiteral("Reminders · Home"));
    EXPECT_EQ(title(unlabelled), QStringLiteral("Reminders")) << "offered without a label: the connector, by its identifier in any case";
    EXPECT_EQ(title(elsewhere), QStringLiteral("Saved destination"));

    // Only the first equal option counts, labelled or not.
    catalog.options = { unlabelled, unlabelled };
    catalog.labels = { { unlabelled, QStringLiteral("never") } };
    catalog.labels.remove(unlabelled);
    EXPECT_EQ(title(unlabelled), QStringLiteral("Reminders"));

    EXPECT_EQ(StudioPreferenceCatalog::explicitPreferences(
                  { stored(labelled, scopeA), stored(labelled, scopeB), stored(unlabelled, scopeA, VoiceCommandPreferenceSelectionMode::history) },
                  scopeA),
        (QList<VoiceCommandStoredAppPreference> { stored(labelled, scopeA) }));
    EXPECT_EQ(StudioPreferenceCopy::text(StudioPreferenceCopy::Key::loadFailed, InterfaceLanguage::english),
        QStringLiteral("Couldn’t load preferences"));
}

TEST(StudioPreferenceCatalog, OffersOnlyTheDestinationsItCanName)
{
    VoiceWorkflowConnectorConfig lists;
    lists.id = QUuid::createUuid();
    lists.displayName = QStringLiteral("Reminders");
    VoiceWorkflowConnectorConfig single = lists;
    single.id = QUuid::createUuid();
    single.displayName = QStringLiteral("Notes");
    VoiceWorkflowConnectorConfig unlabelled = lists;
    unlabelled.id = QUuid::createUuid();
    const auto instance = [](const VoiceWorkflowConnectorConfig& connector) { return connector.id.toString(QUuid::WithoutBraces); };
    VoiceCommandCapabilitySnapshot snapshot;
    const auto listing = [](const QString& id, QStringList tokens) {
        VoiceCommandCapabilityConnection connection;
        connection.connectorInstanceID = id;
        connection.targetTokens = std::move(tokens);
        return connection;
    };
    snapshot.connections = { listing(instance(lists), { "home", "work" }), listing(instance(single), { "only" }),
        listing(instance(unlabelled), { "a", "b" }), listing(QStringLiteral("unsaved"), { "x" }) };
    const QMap<QString, QString> targetLabels { { QStringLiteral("home"), QStringLiteral("Home") }, { QStringLiteral("work"), QStringLiteral("Work") } };
    const QList<StudioPreferenceOption> offered { option(instance(lists), "home"), option(instance(single), "only"),
        option(instance(lists).toUpper(), "work"), option(instance(unlabelled), "a"), option(instance(unlabelled), "b"),
        option(QStringLiteral("unsaved"), "x"), option(instance(lists), "not-listed") };

    const StudioPreferenceCatalog::Labelled labelled = StudioPreferenceCatalog::labelled(offered, { lists, single, unlabelled }, snapshot, targetLabels);

    EXPECT_EQ(labelled.options, (QList<StudioPreferenceOption> { offered.at(0), offered.at(1) }))
        << "an instance the snapshot lists in another case, two unlabelled destinations, an unsaved connector and an unlisted "
           "destination give nothing";
    EXPECT_EQ(labelled.labels.value(offered.at(0)), QStringLiteral("Reminders \u00B7 Home"));
    EXPECT_EQ(labelled.labels.value(offered.at(1)), QStringLiteral("Notes")) << "one destination: the connector's name";
}

QCoro::Task<void> settleEvents(int milliseconds = 5)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(milliseconds));
}

// A loader whose answer the test gives when it likes. Its task keeps the shared state, so
// one that is still waiting when the test ends writes into live memory.
struct HeldLoader {
    struct Shared {
        std::optional<StudioPreferenceCatalog> answer;
        bool released = false;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    void release(std::optional<StudioPreferenceCatalog> answer = std::nullopt)
    {
        shared->answer = std::move(answer);
        shared->released = true;
    }
    StudioPreferenceLoadingState::Loader loader() const
    {
        return [shared = shared](CancellationToken) -> QCoro::Task<std::optional<StudioPreferenceCatalog>> {
            while (!shared->released)
                co_await settleEvents(1);
            co_return shared->answer;
        };
    }
};

TEST(StudioPreferenceLoadingState, RunsOneTaskTakesOnlyResultsOfItsScopeAndNeverShowsASaveEarly)
{
    StudioPreferenceLoadingState state;
    HeldLoader first;
    EXPECT_FALSE(state.refresh(first.loader())) << "nothing to load without a catalog";
    state.showLocal(std::nullopt);
    EXPECT_TRUE(state.hasError());

    const StudioPreferenceCatalog local { scopeA, {}, {}, {} };
    state.showLocal(local);
    EXPECT_FALSE(state.hasError());
    ASSERT_TRUE(state.refresh(first.loader()));
    EXPECT_TRUE(state.isLoading());
    EXPECT_FALSE(state.refresh(first.loader())) << "one load at a time";

    // A save takes over from the load; the load's late answer changes nothing.
    HeldLoader saving;
    StudioPreferenceCatalog saved = local;
    saved.options = { option(QStringLiteral("x"), "t") };
    ASSERT_TRUE(state.save(PreferenceKind::reminder, saving.loader()));
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.savingKind(), PreferenceKind::reminder);
    EXPECT_FALSE(state.save(PreferenceKind::note, saving.loader()));
    EXPECT_FALSE(state.refresh(first.loader()));
    EXPECT_EQ(state.catalog(), local) << "a save shows nothing before its result";
    first.release(StudioPreferenceCatalog { scopeA, { option(QStringLiteral("late"), "t") }, {}, {} });
    testing::resultOf(settleEvents());
    EXPECT_EQ(state.catalog(), local);
    saving.release(saved);
    ASSERT_TRUE(testing::waitUntil([&] { return !state.savingKind(); }));
    EXPECT_EQ(state.catalog(), saved);
    EXPECT_TRUE(state.hasLoadedOptions());
    EXPECT_FALSE(state.hasError());

    // Another account's answer is refused and the catalog kept.
    HeldLoader other;
    other.release(StudioPreferenceCatalog { scopeB, {}, {}, {} });
    ASSERT_TRUE(state.refresh(other.loader()));
    ASSERT_TRUE(testing::waitUntil([&] { return !state.isLoading(); }));
    EXPECT_TRUE(state.hasError());
    EXPECT_EQ(state.catalog(), saved);

    // A failure keeps it too; a cancel drops the running work at once.
    HeldLoader failing;
    failing.release();
    ASSERT_TRUE(state.refresh(failing.loader()));
    ASSERT_TRUE(testing::waitUntil([&] { return !state.isLoading(); }));
    EXPECT_TRUE(state.hasError());
    HeldLoader cancelled;
    ASSERT_TRUE(state.refresh(cancelled.loader()));
    state.cancel();
    EXPECT_FALSE(state.isLoading());
    cancelled.release(StudioPreferenceCatalog { scopeA, {}, {}, {} });
    testing::resultOf(settleEvents());
    EXPECT_EQ(state.catalog(), saved);
}

TEST(StudioPreferenceLoadingState, AClearedPreferenceKeepsTheLoadedOptionsOfTheSameScopeOnly)
{
    StudioPreferenceLoadingState state;
    const StudioPreferenceOption offered = option(QStringLiteral("x"), "t");
    const StudioPreferenceCatalog loaded { scopeA, { offered }, { { offered, QStringLiteral("X") } }, { stored(offered, scopeA) } };
    state.showLocal(StudioPreferenceCatalog { scopeA, {}, {}, {} });
    HeldLoader loader;
    loader.release(loaded);
    ASSERT_TRUE(state.refresh(loader.loader()));
    ASSERT_TRUE(testing::waitUntil([&] { return state.hasLoadedOptions(); }));

    state.updateLocal(StudioPreferenceCatalog { scopeA, {}, {}, { stored(offered, scopeB) } });
    ASSERT_TRUE(state.catalog());
    EXPECT_EQ(state.catalog()->options, loaded.options);
    EXPECT_EQ(state.catalog()->labels, loaded.labels);
    EXPECT_TRUE(state.catalog()->saved.isEmpty()) << "only the scope's explicit preferences";
    EXPECT_TRUE(state.hasLoadedOptions());

    const StudioPreferenceCatalog otherAccount { scopeB, {}, {}, {} };
    state.updateLocal(otherAccount);
    EXPECT_EQ(state.catalog(), otherAccount);
    EXPECT_FALSE(state.hasLoadedOptions());
    EXPECT_FALSE(state.hasError());
}

} // namespace
} // namespace venkal
