// The studio's operations on its one shown connection: the listed apps by category and search,
// the save ("Saved", or the commit's message), the disconnect (a deletion replacing the product,
// no request), and the read-only test (refused for unsaved edits or a disabled connector, its
// result words, and nothing shown for a cancelled one).

#include "connector-settings/studio/mcp_settings_studio_operations.h"

#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "tests/connectors/settings/mcp_settings_fake_operations.h"
#include "tests/support/desktop/desktop_default_application.h"
#include "tests/support/runner/test_wait.h"

#include <QCoroTimer>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>

namespace venkal {
namespace {

using StudioPreset = MCPSettingsConnectorPreset;
using StudioKind = VoiceWorkflowConnectorKind;

VoiceWorkflowConnectorConfig studioSaved(StudioKind kind, const QString& name = QString())
{
    VoiceWorkflowConnectorConfig made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.displayName = name;
    made.isEnabled = true;
    made.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    made.updatedAt = made.createdAt;
    return made;
}

// The settings view in its studio presentation over the recorder, with a read-only check that
// answers as told, once released.
struct StudioRig {
    MCPSettingsFakeOperations operations;
    StarterPackSettingsSaveCoordinator coordinator;
    std::unique_ptr<MCPSettingsViewModel> view;
    std::unique_ptr<MCPSettingsStudioOperations> studio;
    std::optional<StudioConnectionTestEvidence> answer;
    bool held = false;
    bool answerIsNone = false;
    QList<std::pair<VoiceWorkflowConnectorConfig, QString>> checks;

    void make(StudioPreset preset = StudioPreset::appleNotes)
    {
        MCPSettingsViewModel::Inputs inputs;
        inputs.presentation = MCPSettingsPresentation::studio;
        inputs.saveCoordinator = &coordinator;
        view = std::make_unique<MCPSettingsViewModel>(operations, std::move(inputs));
        studio = std::make_unique<MCPSettingsStudioOperations>(*view,
            [this](VoiceWorkflowConnectorConfig connector, QString secret,
                CancellationToken) -> QCoro::Task<std::optional<StudioConnectionTestEvidence>> {
                checks.append({ connector, secret });
                while (held)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                if (answerIsNone)
                    co_return std::nullopt;
                StudioConnectionTestEvidence evidence = answer.value_or(StudioConnectionTestEvidence {});
                evidence.configuration = connector;
                co_return evidence;
            });
        view->initializeSettingsView();
        ASSERT_TRUE(testing::waitUntil([&] { return view->editorHoldsCurrentKey(); }, "the first draft in the editor"));
        testing::resultOf(view->applyPreset(preset, false));
    }
    QString status() const { return view->state().studioStatus.value_or(QString()); }
    // Waits for the desktop's answer about "things:" addresses and shows the task apps; the answer.
    std::optional<bool> tasksOnceTheDesktopAnswered()
    {
        EXPECT_TRUE(testing::waitUntil([&] { return studio->thingsHandlerRegistered().has_value(); }, "the desktop's answer"));
        view->mutableState().studioCategory = StudioAppCategory::tasks;
        return studio->thingsHandlerRegistered();
    }
};

TEST(MCPSettingsStudioOperations, ListsTheAppsOfTheCategoryAndTheSearch)
{
    StudioRig rig;
    rig.operations.saved = { studioSaved(StudioKind::remoteMCP, QStringLiteral("Team")), studioSaved(StudioKind::notionAPI),
        studioSaved(StudioKind::remoteMCP, QStringLiteral("gcal")) };
    rig.make();
    MCPSettingsViewState& state = rig.view->mutableState();
    // This desktop has no application for "things:" addresses: Things is not offered.
    ASSERT_TRUE(testing::waitUntil([&] { return rig.studio->thingsHandlerRegistered().has_value(); }, "the desktop's answer"));
    EXPECT_FALSE(*rig.studio->thingsHandlerRegistered());
    EXPECT_EQ(rig.studio->studioPresets().size(), 9);
    const struct {
        StudioAppCategory category;
        const char* search;
        QList<StudioPreset> listed;
    } cases[] = {
        { StudioAppCategory::tasks, "", { StudioPreset::appleReminders, StudioPreset::todoist } },
        { StudioAppCategory::all, "things", {} },
        { StudioAppCategory::advanced, "", { StudioPreset::customMCP } },
        { StudioAppCategory::drafts, "", { StudioPreset::appleMail } },
        { StudioAppCategory::all, "NOTIÓN", { StudioPreset::notion } },
        { StudioAppCategory::tasks, "notion", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        state.studioCategory = c.category;
        state.studioSearch = QString::fromUtf8(c.search);
        EXPECT_EQ(rig.studio->studioPresets(), c.listed);
    }
    EXPECT_EQ(rig.studio->studioConnections(StudioPreset::customMCP).size(), 2) << "every remote server, whatever its name";
    EXPECT_EQ(rig.studio->health(StudioPreset::todoist), StudioConnectionHealth::notConnected);
}

// A Things connection saved earlier stays listed on a desktop without an application for its
// addresses, so that it can be seen and removed.
TEST(MCPSettingsStudioOperations, ASavedThingsConnectionStaysListedWithoutAnApplicationForIt)
{
    StudioRig rig;
    rig.operations.saved = { studioSaved(StudioKind::thingsURLScheme) };
    rig.make();
    EXPECT_EQ(rig.tasksOnceTheDesktopAnswered(), false);
    EXPECT_EQ(rig.studio->studioPresets(), (QList<StudioPreset> { StudioPreset::appleReminders, StudioPreset::things, StudioPreset::todoist }));
}

// Things is offered where the desktop has an application for "things:" addresses.
TEST(MCPSettingsStudioThingsOwnProcess, ThingsIsOfferedWhereItsAddressesHaveAnApplication)
{
    testing::registerDefaultApplication(QStringLiteral("x-scheme-handler/things"), QStringLiteral("venkal-test-things.desktop"), "true %u");
    StudioRig rig;
    rig.make();
    EXPECT_EQ(rig.tasksOnceTheDesktopAnswered(), true);
    EXPECT_EQ(rig.studio->studioPresets(), (QList<StudioPreset> { StudioPreset::appleReminders, StudioPreset::things, StudioPreset::todoist }));
}

TEST(MCPSettingsStudioOperations, ASaveSaysSavedOrTheCommitsMessageAndReloadsTheEditor)
{
    for (const bool succeeds : { true, false }) {
        SCOPED_TRACE(succeeds ? "saved" : "refused");
        StudioRig rig;
        rig.make(StudioPreset::obsidian);
        rig.view->setEndpointOrWebhook(QStringLiteral("/home/me/Vault"));
        rig.operations.commitSucceeds = succeeds;
        rig.operations.status = QStringLiteral("Choose a valid Obsidian vault folder.");

        EXPECT_EQ(testing::resultOf(rig.studio->commitStudioConnection()), succeeds);

        ASSERT_EQ(rig.operations.commits.size(), 1);
        EXPECT_EQ(rig.status(), succeeds ? QStringLiteral("Saved") : QStringLiteral("Choose a valid Obsidian vault folder."));
        EXPECT_FALSE(rig.view->state().isSaving);
        EXPECT_FALSE(rig.coordinator.isBusy());
        EXPECT_TRUE(rig.view->editorHoldsCurrentKey());
        // A refused save keeps the edit for correction; a saved one shows the saved state.
        EXPECT_EQ(rig.view->state().endpointOrWebhook, succeeds ? QString() : QStringLiteral("/home/me/Vault"));
    }
}

TEST(MCPSettingsStudioOperations, ADisconnectDeletesTheShownConnectorAndReplacesTheProduct)
{
    for (const bool succeeds : { true, false }) {
        SCOPED_TRACE(succeeds ? "removed" : "refused");
        StudioRig rig;
        const VoiceWorkflowConnectorConfig notion = studioSaved(StudioKind::notionAPI);
        rig.operations.saved = { notion };
        rig.make(StudioPreset::notion);
        rig.view->mutableState().studioStatus = QStringLiteral("Saved");
        rig.operations.commitSucceeds = succeeds;
        rig.operations.status = QStringLiteral("The connection could not be removed.");

        testing::resultOf(rig.studio->disconnectStudioConnection());

        ASSERT_EQ(rig.operations.commits.size(), 1);
        const MCPSettingsCommitCall& commit = rig.operations.commits.first();
        EXPECT_TRUE(commit.mutations.isEmpty());
        EXPECT_EQ(commit.deleted, QSet<QUuid> { notion.id });
        EXPECT_TRUE(std::holds_alternative<VoiceWorkflowConnectorSettingsMutationScope::ProductReplacement>(commit.scope.value));
        EXPECT_FALSE(commit.request);
        EXPECT_FALSE(commit.showsErrorHUD);
        EXPECT_EQ(rig.status(), succeeds ? QStringLiteral("Saved") : QStringLiteral("The connection could not be removed."));
        EXPECT_FALSE(rig.view->state().isSaving);
    }
    StudioRig nothing;
    nothing.make(StudioPreset::notion);
    testing::resultOf(nothing.studio->disconnectStudioConnection());
    EXPECT_TRUE(nothing.operations.commits.isEmpty()) << "nothing saved, nothing to disconnect";
}

TEST(MCPSettingsStudioOperations, ATestReportsItsResultInWordsAndConcernsOnlyTheSavedState)
{
    const auto evidence = [](StudioConnectionHealth health, std::optional<StudioConnectionTestFailure> failure = std::nullopt) {
        StudioConnectionTestEvidence made;
        made.health = health;
        made.failure = failure;
        return made;
    };
    const struct {
        const char* name;
        StudioPreset preset;
        StudioKind kind;
        std::optional<ConnectedAppTransportKind> transport;
        StudioConnectionTestEvidence answer;
        const char* words;
    } cases[] = {
        { "things found", StudioPreset::things, StudioKind::thingsURLScheme, std::nullopt, evidence(StudioConnectionHealth::configured),
            "App found" },
        { "flomo webhook", StudioPreset::flomo, StudioKind::flomoMCP, ConnectedAppTransportKind::webhook,
            evidence(StudioConnectionHealth::configured), "Configuration valid" },
        { "notion passed", StudioPreset::notion, StudioKind::notionAPI, std::nullopt, evidence(StudioConnectionHealth::tested),
            "Connection successful" },
        { "notion token refused", StudioPreset::notion, StudioKind::notionAPI, std::nullopt,
            evidence(StudioConnectionHealth::needsAttention, StudioConnectionTestFailure::credentials), "Check your token and try again." },
        { "no class of failure", StudioPreset::notion, StudioKind::notionAPI, std::nullopt,
            evidence(StudioConnectionHealth::needsAttention), "Couldn’t connect. Try again." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StudioRig rig;
        VoiceWorkflowConnectorConfig saved = studioSaved(c.kind);
        saved.connectedAppTransport = c.transport;
        rig.operations.saved = { saved };
        if (c.kind == StudioKind::notionAPI)
            rig.operations.storeSecret(saved.id, QStringLiteral(" ntn_secret "));
        rig.make(c.preset);
        if (c.transport) {
            rig.view->setSelectedFlomoTransport(*c.transport);
            testing::resultOf(rig.view->applyPreset(c.preset, false));
        }
        rig.answer = c.answer;
        rig.held = true;

        QCoro::Task<void> testing = rig.studio->testStudioConnection();
        EXPECT_TRUE(rig.view->state().isTestingConnector);
        EXPECT_TRUE(rig.coordinator.isBusy());
        EXPECT_EQ(rig.status(), QStringLiteral("Testing…"));
        rig.held = false;
        testing::resultOf(std::move(testing));

        ASSERT_EQ(rig.checks.size(), 1);
        EXPECT_EQ(rig.checks.first().second, c.kind == StudioKind::notionAPI ? QStringLiteral("ntn_secret") : QString());
        EXPECT_EQ(rig.status(), QString::fromUtf8(c.words));
        EXPECT_FALSE(rig.view->state().isTestingConnector);
        EXPECT_TRUE(rig.view->state().studioTestEvidence.contains(saved.id));
        EXPECT_TRUE(rig.view->editorHoldsCurrentKey());
    }
}

TEST(MCPSettingsStudioOperations, ARefusedCancelledOrVoidTestShowsNoResult)
{
    StudioRig rig;
    VoiceWorkflowConnectorConfig off = studioSaved(StudioKind::thingsURLScheme);
    off.isEnabled = false;
    VoiceWorkflowConnectorConfig notion = studioSaved(StudioKind::notionAPI);
    rig.operations.saved = { off, notion };
    rig.make(StudioPreset::things);
    testing::resultOf(rig.studio->testStudioConnection());
    EXPECT_TRUE(rig.checks.isEmpty()) << "a disabled connector";

    testing::resultOf(rig.view->applyPreset(StudioPreset::notion, false));
    const QString name = rig.view->state().displayName;
    rig.view->setDisplayName(QStringLiteral("Edited"));
    ASSERT_TRUE(rig.view->studioHasChanges());
    testing::resultOf(rig.studio->testStudioConnection());
    EXPECT_TRUE(rig.checks.isEmpty()) << "unsaved edits";
    rig.view->setDisplayName(name);
    ASSERT_FALSE(rig.view->studioHasChanges());

    // Cancelled by the test button before the answer, which then arrives: nothing shown or kept.
    rig.answer = StudioConnectionTestEvidence { notion, StudioConnectionHealth::tested, std::nullopt };
    rig.held = true;
    QCoro::Task<void> testing = rig.studio->testStudioConnection();
    ASSERT_EQ(rig.checks.size(), 1);
    rig.studio->cancelStudioTest();
    EXPECT_FALSE(rig.view->state().isTestingConnector);
    EXPECT_TRUE(rig.status().isEmpty());
    rig.held = false;
    testing::resultOf(std::move(testing));
    EXPECT_TRUE(rig.status().isEmpty());
    EXPECT_TRUE(rig.view->state().studioTestEvidence.isEmpty());

    // A check that came back void (the account or the connector changed): the test just ends.
    rig.answerIsNone = true;
    testing::resultOf(rig.studio->testStudioConnection());
    EXPECT_EQ(rig.checks.size(), 2);
    EXPECT_FALSE(rig.view->state().isTestingConnector);
    EXPECT_TRUE(rig.status().isEmpty());
    EXPECT_TRUE(rig.view->state().studioTestEvidence.isEmpty());
}

} // namespace
} // namespace venkal
