#include "app/assistants/agents/expression_agent_remote_sync_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/home/custom_assistant_save.h"
#include "tests/app/home/hub_actions_test_hub.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using SyncState = ExpressionAgentRemoteSyncState;

// The backend saves the hub started, as the assistant service received them.
class RecordingAgentSync final : public AssistantHubService {
public:
    struct Call {
        QUuid id;
        QString saveMode;
        quint64 revision;
        QString syncState;
    };
    explicit RecordingAgentSync(QList<Call>& calls) : m_calls(calls) { }
    void synchronizeRemoteCustomAgents(std::function<void()> finished) override { finished(); }
    void cancelRemoteCustomAgentSync() override { }
    void syncCustomAgent(const ExpressionAgent& agent, const QString& saveMode, int revision, const QUuid&,
        const HubTaskHandle&) override
    {
        m_calls.append({ agent.id, saveMode, quint64(revision), rawValue(agent.remoteSyncState) });
    }

private:
    QList<Call>& m_calls;
};

ExpressionAgent customAgent(ExpressionAgentMode mode = ExpressionAgentMode::polish)
{
    ExpressionAgent agent;
    agent.id = QUuid::createUuid();
    agent.name = QStringLiteral("Release notes");
    agent.mode = mode;
    agent.createdAt = QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC);
    agent.instructions = QStringLiteral("Write crisp release notes.");
    agent.accent = ExpressionAgentAccent::cyan;
    return agent;
}

class CustomAssistantSaveTest : public ::testing::Test {
protected:
    // Puts an assistant into the workspace as an earlier save would have left it.
    void storeDirectly(ExpressionAgent agent, std::optional<SyncState> state)
    {
        if (state)
            agent.remoteSyncState = *state;
        ExpressionWorkspace workspace = t.hub->userData().workspace();
        workspace.agents.append(agent);
        t.hub->userData().setWorkspace(workspace);
        t.analytics->events.clear();
    }
    void runQueuedTasks() { QCoreApplication::processEvents(); }

    QList<RecordingAgentSync::Call> syncs;
    testing::HubActionsTestHub t { [this](AppState::Environment&, HubServices& services) {
        services.assistants = std::make_unique<RecordingAgentSync>(syncs);
    } };
};

// The remote state after a save, for every previous state with and without an account.
TEST(CustomAssistantRemoteState, FollowsWhetherTheBackendAlreadyHasTheAssistant)
{
    struct Row {
        std::optional<SyncState> previous;
        SyncState withAccount;
        SyncState withoutAccount;
    };
    const Row rows[] = {
        { std::nullopt, SyncState::pendingCreate, SyncState::localOnly },
        { SyncState::localOnly, SyncState::pendingCreate, SyncState::localOnly },
        { SyncState::synced, SyncState::pendingUpdate, SyncState::pendingUpdate },
        { SyncState::pendingCreate, SyncState::pendingCreate, SyncState::localOnly },
        { SyncState::pendingUpdate, SyncState::pendingUpdate, SyncState::pendingUpdate },
        { SyncState::failedCreate, SyncState::pendingCreate, SyncState::localOnly },
        { SyncState::failedUpdate, SyncState::pendingUpdate, SyncState::pendingUpdate },
    };
    using custom_assistant_save::remoteSyncStateAfterSave;
    for (const Row& row : rows) {
        const QString previous = row.previous ? rawValue(*row.previous) : QStringLiteral("none");
        for (const ExpressionAgentOrigin origin : { ExpressionAgentOrigin::custom, ExpressionAgentOrigin::officialMarket }) {
            EXPECT_EQ(remoteSyncStateAfterSave(row.previous, true, origin), row.withAccount) << previous.toStdString();
            EXPECT_EQ(remoteSyncStateAfterSave(row.previous, false, origin), row.withoutAccount) << previous.toStdString();
        }
        // A core built-in that is not marked built-in stays synced whatever came before.
        EXPECT_EQ(remoteSyncStateAfterSave(row.previous, true, ExpressionAgentOrigin::coreBuiltin), SyncState::synced);
        EXPECT_EQ(remoteSyncStateAfterSave(row.previous, false, ExpressionAgentOrigin::coreBuiltin), SyncState::synced);
    }
}

TEST_F(CustomAssistantSaveTest, NewWritingAssistantWithAnAccountIsCreatedOnTheBackend)
{
    t.signIn();
    t.analytics->events.clear();
    const ExpressionAgent edited = customAgent(ExpressionAgentMode::write);
    const std::optional<QUuid> id = t.hub->upsertExpressionAgent(edited);
    ASSERT_EQ(id, edited.id);

    const std::optional<ExpressionAgent> stored = t.hub->expressionAgent(edited.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->remoteSyncState, SyncState::pendingCreate);
    // The assistant's other settings travel with it.
    EXPECT_EQ(stored->accent, ExpressionAgentAccent::cyan);
    EXPECT_EQ(t.eventNames(), QStringList({ "custom_agent_saved", "extension_added" }));
    EXPECT_EQ(t.parameter("custom_agent_saved", "save_mode"), QStringLiteral("create"));
    EXPECT_EQ(t.parameter("custom_agent_saved", "sync_status"), QStringLiteral("pendingCreate"));
    EXPECT_EQ(t.parameter("custom_agent_saved", "agent_mode"), QStringLiteral("write"));
    EXPECT_EQ(t.parameter("custom_agent_saved", "auth_state"), QStringLiteral("signed_in"));
    EXPECT_EQ(t.parameter("custom_agent_saved", "has_shortcut"), QStringLiteral("false"));
    EXPECT_EQ(t.parameter("extension_added", "item_kind"), QStringLiteral("custom_agent"));
    EXPECT_EQ(t.parameter("extension_added", "surface"), QStringLiteral("agent_editor"));
    EXPECT_EQ(t.status(),
        QStringLiteral("Saved locally and syncing to Firebase. The writing workflow will be available after sync completes."));

    // The sync starts on a later turn, with the assistant as stored.
    EXPECT_TRUE(syncs.isEmpty());
    runQueuedTasks();
    ASSERT_EQ(syncs.size(), 1);
    EXPECT_EQ(syncs[0].id, edited.id);
    EXPECT_EQ(syncs[0].saveMode, QStringLiteral("create"));
    EXPECT_EQ(syncs[0].revision, 1u);
    EXPECT_EQ(syncs[0].syncState, QStringLiteral("pendingCreate"));
}

TEST_F(CustomAssistantSaveTest, ResavingBeforeTheSyncStartsReplacesIt)
{
    t.signIn();
    ExpressionAgent edited = customAgent();
    ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
    const std::optional<HubTaskHandle> first = t.hub->remoteCustomAgentSyncTask(edited.id);
    edited.name = QStringLiteral("Release notes v2");
    ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isCancelled());
    runQueuedTasks();
    // Only the newer content reaches the backend, as an update of the second revision.
    ASSERT_EQ(syncs.size(), 1);
    EXPECT_EQ(syncs[0].saveMode, QStringLiteral("update"));
    EXPECT_EQ(syncs[0].revision, 2u);
}

TEST_F(CustomAssistantSaveTest, SyncedAssistantSavedWithAnAccountIsAnUpdate)
{
    // Signing in loads that account's workspace: the synced assistant is already in it.
    t.signIn();
    const ExpressionAgent edited = customAgent();
    storeDirectly(edited, SyncState::synced);
    ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
    EXPECT_EQ(t.hub->expressionAgent(edited.id)->remoteSyncState, SyncState::pendingUpdate);
    EXPECT_EQ(t.eventNames(), QStringList({ "custom_agent_saved" }));
    EXPECT_EQ(t.parameter("custom_agent_saved", "save_mode"), QStringLiteral("update"));
    EXPECT_EQ(t.status(), QStringLiteral("Saved locally and syncing to Firebase in the background."));
}

TEST_F(CustomAssistantSaveTest, WithoutAnAccountNothingIsSentAndAFailedCreationStaysLocal)
{
    const ExpressionAgent fresh = customAgent();
    ASSERT_TRUE(t.hub->upsertExpressionAgent(fresh));
    EXPECT_EQ(t.hub->expressionAgent(fresh.id)->remoteSyncState, SyncState::localOnly);
    EXPECT_EQ(t.status(), QStringLiteral("Saved assistant locally: Release notes."));
    EXPECT_EQ(t.parameter("custom_agent_saved", "auth_state"), QStringLiteral("signed_out"));

    ExpressionAgent failed = customAgent();
    failed.name = QStringLiteral("Standup");
    storeDirectly(failed, SyncState::failedCreate);
    ASSERT_TRUE(t.hub->upsertExpressionAgent(failed));
    EXPECT_EQ(t.hub->expressionAgent(failed.id)->remoteSyncState, SyncState::localOnly);
    runQueuedTasks();
    EXPECT_TRUE(syncs.isEmpty());
    EXPECT_FALSE(t.hub->remoteCustomAgentSyncTask(fresh.id));
}

TEST_F(CustomAssistantSaveTest, BuiltInAndOfficialAgentsAreStoredWithoutSyncOrAnalytics)
{
    ExpressionAgent builtIn = t.hub->userData().workspace().orderedAgents().first();
    ASSERT_TRUE(builtIn.isBuiltIn);
    const SyncState before = builtIn.remoteSyncState;
    builtIn.name = QStringLiteral("My dictation");
    ASSERT_EQ(t.hub->upsertExpressionAgent(builtIn), builtIn.id);
    EXPECT_EQ(t.hub->expressionAgent(builtIn.id)->name, QStringLiteral("My dictation"));
    EXPECT_EQ(t.hub->expressionAgent(builtIn.id)->remoteSyncState, before);
    EXPECT_EQ(t.status(), QStringLiteral("Saved assistant: My dictation."));

    // An official agent is only ever edited: one no longer in the workspace is not created.
    ExpressionAgent official = customAgent();
    official.origin = ExpressionAgentOrigin::officialAgent;
    official.instructions.clear();
    const qsizetype count = t.hub->userData().workspace().agents.size();
    EXPECT_FALSE(t.hub->upsertExpressionAgent(official));
    EXPECT_EQ(t.hub->userData().workspace().agents.size(), count);
    EXPECT_EQ(t.status(), QStringLiteral("Saved assistant: My dictation."));

    storeDirectly(official, std::nullopt);
    official.name = QStringLiteral("Catalog writer, renamed");
    EXPECT_EQ(t.hub->upsertExpressionAgent(official), official.id);
    EXPECT_EQ(t.hub->expressionAgent(official.id)->name, QStringLiteral("Catalog writer, renamed"));
    runQueuedTasks();
    EXPECT_TRUE(t.analytics->events.isEmpty());
    EXPECT_TRUE(syncs.isEmpty());
}

// Each refusal stores nothing and says why; the checks run in this order.
TEST_F(CustomAssistantSaveTest, RefusalsStoreNothingAndSayWhy)
{
    struct Case {
        const char* name;
        std::function<void(ExpressionAgent&)> edit;
        QString status;
    };
    const Case cases[] = {
        { "retired type, even without instructions",
            [](ExpressionAgent& a) {
                a.mode = ExpressionAgentMode::smartProcessing;
                a.instructions.clear();
            },
            QStringLiteral("This custom assistant type is no longer supported. Use Workflow or Input instead.") },
        { "blank name", [](ExpressionAgent& a) { a.name = QStringLiteral(" \n "); },
            QStringLiteral("Add a name and describe what this assistant should do before saving.") },
        { "blank instructions",
            [](ExpressionAgent& a) { a.instructions = QStringLiteral("  "); },
            QStringLiteral("Add a name and describe what this assistant should do before saving.") },
        { "1001 characters",
            [](ExpressionAgent& a) {
                a.instructions = QString(1001, QLatin1Char('x'));
            },
            QStringLiteral("Assistant instructions must stay within 1000 characters. Shorten them before saving.") },
        { "shortcut without a modifier", [](ExpressionAgent& a) { a.shortcut = Hotkey { 0, 0 }; },
            message(HotkeyValidationIssue::missingModifier, InterfaceLanguage::english) },
        // The refusal the shortcut recorder gave when the shortcut was recorded.
        { "shortcut of the snippet palette", [](ExpressionAgent& a) { a.shortcut = Hotkey { 8, Hotkey::option }; },
            QStringLiteral("Already used by Snippets") },
    };
    for (const Case& c : cases) {
        ExpressionAgent agent = customAgent();
        c.edit(agent);
        const ExpressionWorkspace before = t.hub->userData().workspace();
        EXPECT_FALSE(t.hub->upsertExpressionAgent(agent)) << c.name;
        EXPECT_EQ(t.status(), c.status) << c.name;
        EXPECT_EQ(t.hub->userData().workspace(), before) << c.name;
    }
    EXPECT_TRUE(t.analytics->events.isEmpty());

    // 1000 characters, counted as a reader counts them, are within the limit; a translation
    // assistant needs no instructions; its own shortcut does not conflict with itself.
    ExpressionAgent atLimit = customAgent();
    QString emoji;
    for (int i = 0; i < 1000; ++i)
        emoji += QStringLiteral("👍🏽");
    atLimit.instructions = emoji;
    EXPECT_TRUE(t.hub->upsertExpressionAgent(atLimit));
    ExpressionAgent translator = customAgent(ExpressionAgentMode::translate);
    translator.instructions.clear();
    translator.shortcut = Hotkey { 18, Hotkey::control };
    ASSERT_TRUE(t.hub->upsertExpressionAgent(translator));
    EXPECT_TRUE(t.hub->upsertExpressionAgent(*t.hub->expressionAgent(translator.id)));
    EXPECT_EQ(t.parameter("custom_agent_saved", "has_shortcut"), QStringLiteral("true"));
}

TEST_F(CustomAssistantSaveTest, LocalWriteKeepsThePlaceAndSelectionOfTheReplacedAssistant)
{
    const QUuid selectedBefore = *t.hub->userData().workspace().selectedAgentID;
    const ExpressionAgent first = t.hub->persistExpressionAgentLocally(customAgent(), std::nullopt);
    EXPECT_EQ(t.hub->userData().workspace().selectedAgentID, selectedBefore);
    const qint64 firstPlace = first.sortOrder;
    ExpressionWorkspace workspace = t.hub->userData().workspace();
    workspace.selectedAgentID = first.id;
    t.hub->userData().setWorkspace(workspace);

    ExpressionAgent second = customAgent();
    second.name = QStringLiteral("Second");
    const ExpressionAgent storedSecond = t.hub->persistExpressionAgentLocally(second, std::nullopt);
    EXPECT_GT(storedSecond.sortOrder, firstPlace);
    EXPECT_EQ(t.hub->userData().workspace().selectedAgentID, first.id);

    // Replacing the first by a new identifier keeps its place and, being selected, the selection.
    ExpressionAgent replacement = customAgent();
    replacement.name = QStringLiteral("Replacement");
    const ExpressionAgent stored = t.hub->persistExpressionAgentLocally(replacement, first.id);
    EXPECT_EQ(stored.sortOrder, firstPlace);
    EXPECT_FALSE(t.hub->expressionAgent(first.id));
    EXPECT_EQ(t.hub->userData().workspace().selectedAgentID, replacement.id);
}

TEST_F(CustomAssistantSaveTest, DuplicateIsANewCustomAssistantWithTheNextFreeShortcut)
{
    const Hotkey control1 { 18, Hotkey::control };
    const Hotkey control2 { 19, Hotkey::control };
    struct Case {
        const char* what;
        InterfaceLanguage language;
        QList<Hotkey> taken;
        QString name;
        Hotkey shortcut;
    };
    const Case cases[] = {
        { "English, Control-1 taken", InterfaceLanguage::english, { control1 }, QStringLiteral("Notes Copy"), control2 },
        { "Chinese, nothing taken", InterfaceLanguage::chinese, {}, QStringLiteral("Notes 副本"), control1 },
        { "all five taken (Control-4 is no candidate)", InterfaceLanguage::english,
            { control1, control2, Hotkey { 20, Hotkey::control }, Hotkey { 23, Hotkey::control },
                Hotkey { 22, Hotkey::control } },
            QStringLiteral("Notes Copy"), Hotkey::off() },
    };
    for (const Case& c : cases) {
        t.setLanguage(c.language);
        ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
        for (const Hotkey& shortcut : c.taken) {
            ExpressionAgent holder = customAgent();
            holder.shortcut = shortcut;
            workspace.agents.append(holder);
        }
        t.hub->userData().setWorkspace(workspace);

        ExpressionAgent source = customAgent(ExpressionAgentMode::workflow);
        source.name = QStringLiteral("  Notes \n");
        source.sourceOfficialAgentID = QStringLiteral("official.notes");
        source.sourceTemplateHash = QStringLiteral("hash");
        source.usageCount = 12;
        source.workflowAppsEnabled = true;
        storeDirectly(source, SyncState::synced);

        ASSERT_TRUE(t.hub->duplicateExpressionAgent(source)) << c.what << ": " << t.status().toStdString();
        const std::optional<QUuid> selected = t.hub->userData().workspace().selectedAgentID;
        ASSERT_TRUE(selected) << c.what;
        EXPECT_NE(*selected, source.id) << c.what;
        const std::optional<ExpressionAgent> copy = t.hub->expressionAgent(*selected);
        ASSERT_TRUE(copy) << c.what;
        EXPECT_EQ(copy->name, c.name) << c.what;
        EXPECT_EQ(copy->shortcut, c.shortcut) << c.what;
        EXPECT_EQ(copy->origin, ExpressionAgentOrigin::custom) << c.what;
        EXPECT_FALSE(copy->isBuiltIn) << c.what;
        EXPECT_EQ(copy->sourceOfficialAgentID, std::nullopt) << c.what;
        EXPECT_EQ(copy->sourceTemplateHash, std::nullopt) << c.what;
        EXPECT_EQ(copy->usageCount, 0) << c.what;
        EXPECT_EQ(copy->instructions, source.instructions) << c.what;
        EXPECT_EQ(copy->mode, ExpressionAgentMode::workflow) << c.what;
        EXPECT_TRUE(copy->workflowAppsEnabled) << c.what;
        EXPECT_GT(copy->sortOrder, t.hub->expressionAgent(source.id)->sortOrder) << c.what;
        EXPECT_EQ(t.parameter("custom_agent_dup", "agent_mode"), QStringLiteral("workflow")) << c.what;
        EXPECT_EQ(t.parameter("custom_agent_dup", "new_agent_id"), selected->toString(QUuid::WithoutBraces).toUpper())
            << c.what;
        EXPECT_EQ(t.parameter("custom_agent_dup", "source_agent_id"), source.id.toString(QUuid::WithoutBraces).toUpper())
            << c.what;
        EXPECT_EQ(t.status(),
            c.language == InterfaceLanguage::chinese ? QStringLiteral("已创建助手副本：Notes 副本。")
                                                     : QStringLiteral("Created assistant duplicate: Notes Copy."))
            << c.what;
    }
}

TEST_F(CustomAssistantSaveTest, ADuplicateThatCannotBeSavedIsNotMade)
{
    ExpressionAgent source = customAgent();
    source.instructions = QString(1001, QLatin1Char('x'));
    storeDirectly(source, SyncState::synced);
    const ExpressionWorkspace before = t.hub->userData().workspace();
    EXPECT_FALSE(t.hub->duplicateExpressionAgent(source));
    EXPECT_EQ(t.hub->userData().workspace(), before);
    EXPECT_FALSE(t.eventNames().contains(QStringLiteral("custom_agent_dup")));
}

TEST_F(CustomAssistantSaveTest, LocalDeletionMovesTheSelectionAndClearingOwedRemovalsWritesOnlyAChange)
{
    ExpressionAgent first = customAgent();
    first.name = QStringLiteral("first");
    ExpressionWorkspace workspace;
    first.sortOrder = 0;
    ExpressionAgent second = customAgent();
    second.sortOrder = 1;
    workspace.agents = { second, first };
    workspace.selectedAgentID = second.id;
    t.hub->userData().setWorkspace(workspace);
    const QUuid firstInOrder = t.hub->userData().workspace().orderedAgents().first().id;

    t.hub->deleteExpressionAgentLocally(second.id);
    EXPECT_FALSE(t.hub->expressionAgent(second.id));
    EXPECT_EQ(t.hub->userData().workspace().selectedAgentID, firstInOrder);
    // An unselected one leaves the selection as it is.
    t.hub->deleteExpressionAgentLocally(first.id);
    EXPECT_EQ(t.hub->userData().workspace().selectedAgentID, firstInOrder);

    const QUuid owed = QUuid::createUuid();
    workspace = t.hub->userData().workspace();
    workspace.pendingRemoteDeletedAgentIDs = { owed, first.id };
    t.hub->userData().setWorkspace(workspace);
    QSignalSpy changes(&t.hub->userData(), &HubUserDataState::workspaceChanged);
    t.hub->clearExpressionAgentPendingRemoteDelete({ QUuid::createUuid() });
    EXPECT_EQ(changes.count(), 0) << "nothing was owed: nothing written";
    t.hub->clearExpressionAgentPendingRemoteDelete({ owed, QUuid::createUuid() });
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs, QSet<QUuid> { first.id });
}

} // namespace
} // namespace venkal
