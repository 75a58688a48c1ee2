#include "assistants/sync/custom_agent_remote_sync.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/assistants/workspace/expression_workspace_store.h"
#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/design/feedback/venkal_toast_widget.h"
#include "app/errors/error_center_log.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "assistants/editor/agent_editor_model.h"
#include "assistants/editor/agent_editor_sheet.h"
#include "assistants/sync/remote_agent_record_mapping.h"
#include "tests/app/home/hub_actions_test_hub.h"
#include "tests/assistants/main_window_with_editor.h"
#include "tests/assistants/custom_agent_sync_fixture.h"
#include "tests/support/services/fake_agent_functions.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/qt_test_printing.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <algorithm>

namespace venkal {
namespace {

using State = ExpressionAgentRemoteSyncState;
using Fault = testing::FakeAgentFunctions::Fault;

using testing::MainWindowWithEditor;

class CustomAgentRemoteSyncTest : public ::testing::Test {
protected:
    explicit CustomAgentRemoteSyncTest(testing::AgentSyncAdjustment adjust = {}) : adjustSync(std::move(adjust))
    {
        sync->attach(*t.hub);
        t.signIn();
        // Signing in runs a pass of its own; the tests start once it is over.
        settlePass(0);
        t.analytics->events.clear();
    }

    // Nothing may stay suspended on a request the backend will never answer.
    void TearDown() override
    {
        backend.releaseHeld();
        EXPECT_TRUE(testing::waitUntil([&] { return sync->runningTaskCount() == 0; }, "the running tasks"));
    }

    // Waits until a pass that began after `listsBefore` listings has listed both pages and ended.
    void settlePass(qsizetype listsBefore)
    {
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                return listCount() >= listsBefore + 2 && !t.hub->userData().synchronizingRemoteAgentsGeneration();
            },
            "the sync pass"));
    }
    void runPass()
    {
        const qsizetype before = listCount();
        t.hub->scheduleRemoteAgentSync();
        settlePass(before);
    }
    qsizetype listCount() const { return agents.log().filter(QStringLiteral("agent_list ")).size(); }
    QStringList writeLog() const
    {
        QStringList writes = agents.log();
        writes.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("agent_list ")); });
        return writes;
    }
    // The assistant as stored here, or none.
    std::optional<ExpressionAgent> local(const QUuid& id) const { return t.hub->expressionAgent(id); }
    void storeLocally(ExpressionAgent agent)
    {
        ExpressionWorkspace workspace = t.hub->userData().workspace();
        workspace.agents.append(agent);
        t.hub->userData().setWorkspace(workspace);
    }
    // The assistant synced: alike here and on the backend.
    void storeSynced(ExpressionAgent& agent)
    {
        agent.remoteSyncState = State::synced;
        putRemote(testing::remoteRecord(agent, QStringLiteral("active")));
        storeLocally(agent);
    }
    // How many listings the backend's outage has cut off so far.
    qsizetype cutListings() const { return agents.log().filter(QStringLiteral("agent_list -> outage")).size(); }
    // An assistant synced, then edited to `instructions` once the network is gone; `cutBefore`
    // takes the listings cut off before the edit.
    ExpressionAgent editedDuringAnOutage(const QString& name, const QString& instructions, qsizetype& cutBefore)
    {
        ExpressionAgent agent = testing::customAgent(name);
        storeSynced(agent);
        agents.setOutage(true);
        cutBefore = cutListings();
        agent.instructions = instructions;
        EXPECT_TRUE(t.hub->upsertExpressionAgent(agent));
        return agent;
    }
    // The backend's one listing page filled, by an assistant of this computer's (which keeps a
    // pass from importing the page) and 199 others: what is written after them is past it.
    void fillTheListingsPage()
    {
        ExpressionAgent kept = testing::customAgent(QStringLiteral("Kept here"));
        storeSynced(kept);
        QList<QJsonObject> page;
        for (int i = 0; i < 199; ++i)
            page.append(testing::remoteRecord(testing::customAgent(QStringLiteral("Remote %1").arg(i)), QStringLiteral("active")));
        putRemote(page);
    }
    void putRemote(const QJsonObject& record) { agents.store(QStringLiteral("account-1"), record); }
    void putRemote(const QList<QJsonObject>& records)
    {
        for (const QJsonObject& record : records)
            putRemote(record);
    }
    QList<QJsonObject> remoteRecords() const { return agents.records(QStringLiteral("account-1")); }
    QStringList errorTitles() const
    {
        QStringList titles;
        for (const AppErrorLogEntry& entry : t.hub->errorCenter().appErrorLogEntries())
            titles.append(entry.title);
        return titles;
    }
    // The workspace as it stands on disk now, read past the store (which would write first).
    QJsonObject workspaceOnDisk() const
    {
        const QString key = t.hub->workspaceStore().storage().currentStorageKey(ExpressionWorkspaceStore::storageKey());
        QFile file(files->fileURL(key));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    testing::VenkalFakeBackend backend;
    testing::FakeAgentFunctions agents { backend };
    QNetworkAccessManager network;
    testing::CustomAgentSyncFixture fixture { backend, network };
    testing::AgentSyncAdjustment adjustSync;
    CustomAgentRemoteSync* sync = nullptr;
    std::shared_ptr<BackgroundFileStore> files;
    testing::HubActionsTestHub t { [this](AppState::Environment& environment, HubServices& services) {
        // The store would write a workspace only an hour after a change: whatever is on disk when
        // the backend hears of a change was written for it.
        files = std::make_shared<BackgroundFileStore>(
            environment.files->directory(), std::chrono::hours(1), QStringLiteral("test-slow-store"));
        environment.files = files;
        auto made = fixture.makeSync(adjustSync);
        sync = made.get();
        services.assistants = std::move(made);
    } };
};

TEST_F(CustomAgentRemoteSyncTest, ASavedAssistantIsOnDiskBeforeTheBackendHearsOfItAndSyncedAfter)
{
    const ExpressionAgent edited = testing::customAgent(QStringLiteral("Release notes"));
    agents.scriptNext(QStringLiteral("agent_create_with_pending_files"), Fault::held);
    ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
    t.analytics->events.clear();
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the held create"));

    // The backend holds the create: the workspace on disk already has the assistant, still owed.
    const QString diskState = testing::agentField(workspaceOnDisk(), edited.id, QStringLiteral("remoteSyncState"));
    EXPECT_EQ(diskState, QStringLiteral("pendingCreate"));
    backend.releaseHeld();
    ASSERT_TRUE(testing::waitUntil([&] { return local(edited.id)->remoteSyncState == State::synced; }, "synced"));

    // An update first (the backend does not know it yet), then the create, once.
    EXPECT_EQ(writeLog(),
        QStringList({ "agent_update " + testing::wireID(edited.id) + " -> 404",
            "agent_create_with_pending_files " + testing::wireID(edited.id) + " -> held" }));
    EXPECT_EQ(agents.createCount(testing::wireID(edited.id)), 1);
    EXPECT_EQ(t.eventNames(), QStringList({ "custom_agent_sync_done" }));
    EXPECT_EQ(t.parameter("custom_agent_sync_done", "save_mode"), QStringLiteral("create"));
    EXPECT_FALSE(t.hub->remoteCustomAgentSyncTask(edited.id));
}

// The backend forgot the session (as after its restart): an upload and a pass that meet 401
// renew the session, as a dictation's request renews it, and go on once with the fresh token for
// the same account; the assistant is kept and synced.
TEST_F(CustomAgentRemoteSyncTest, ARefusedSessionIsRenewedAndTheSyncGoesOnWithTheFreshToken)
{
    backend.forgetSessions();
    backend.acceptIDToken(testing::renewedAgentToken(), QStringLiteral("account-1"));
    const ExpressionAgent kept = testing::customAgent(QStringLiteral("Weekly report"));
    ASSERT_TRUE(t.hub->upsertExpressionAgent(kept));
    ASSERT_TRUE(testing::waitUntil([&] { return local(kept.id)->remoteSyncState == State::synced; }, "synced"));
    EXPECT_EQ(writeLog(),
        QStringList({ "agent_update -> 401", "agent_update " + testing::wireID(kept.id) + " -> 404",
            "agent_create_with_pending_files " + testing::wireID(kept.id) + " -> 200" }));
    EXPECT_EQ(agents.createCount(testing::wireID(kept.id)), 1);

    const qsizetype listedBefore = agents.log().filter(QStringLiteral("agent_list")).size();
    runPass();
    const QStringList listed = agents.log().filter(QStringLiteral("agent_list")).mid(listedBefore);
    EXPECT_EQ(listed.filter(QStringLiteral(" -> 401")).size(), 2) << listed.join(u'|').toStdString();
    EXPECT_EQ(listed.filter(QStringLiteral("agent_list 200 -> 200")).size(), 2) << listed.join(u'|').toStdString();
    ASSERT_TRUE(local(kept.id));
    EXPECT_EQ(local(kept.id)->remoteSyncState, State::synced);
}

TEST_F(CustomAgentRemoteSyncTest, OnlyTheNewestSaveOfAnAssistantIsApplied)
{
    ExpressionAgent edited = testing::customAgent(QStringLiteral("Release notes"));
    edited.remoteSyncState = State::synced;
    putRemote(testing::remoteRecord(edited, QStringLiteral("active")));
    storeLocally(edited);
    agents.scriptNext(QStringLiteral("agent_update"), Fault::held);
    ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the first upload held"));
    edited.name = QStringLiteral("Release notes v2");
    ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
    // The second write waits for the first one's answer, which changes nothing here.
    ASSERT_TRUE(testing::waitUntil([&] { return sync->waitingWriteCount() == 1; }, "the second waiting"));
    backend.releaseHeld();
    ASSERT_TRUE(testing::waitUntil([&] { return local(edited.id)->remoteSyncState == State::synced; }, "the second"));
    ASSERT_TRUE(testing::waitUntil([&] { return sync->runningTaskCount() == 0; }, "both answers"));
    EXPECT_EQ(local(edited.id)->name, QStringLiteral("Release notes v2"));
    EXPECT_EQ(local(edited.id)->remoteSyncState, State::synced);
    EXPECT_EQ(t.eventNames().count(QStringLiteral("custom_agent_sync_done")), 1);
    EXPECT_EQ(agents.createCount(testing::wireID(edited.id)), 0);
}

// Two quick saves on a slow network: the second waits for the first request's answer (the first
// is never withdrawn), so the backend takes the writes in the order they were made and ends with
// the last version, which is what this computer shows as synced. A removal waits the same way.
TEST_F(CustomAgentRemoteSyncTest, OneWriteOfAnAssistantIsOnTheWireAtATime)
{
    ExpressionAgent edited = testing::customAgent(QStringLiteral("Version one"));
    edited.remoteSyncState = State::synced;
    putRemote(testing::remoteRecord(edited, QStringLiteral("active")));
    storeLocally(edited);
    const QString update = QStringLiteral("agent_update ") + testing::wireID(edited.id);
    agents.scriptNext(QStringLiteral("agent_update"), Fault::held);
    edited.name = QStringLiteral("Version two");
    ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the first write held"));
    edited.name = QStringLiteral("Version three");
    ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
    ASSERT_TRUE(testing::waitUntil([&] { return sync->waitingWriteCount() == 1; }, "the second write waiting"));
    EXPECT_EQ(agents.log().filter(update).size(), 1) << agents.log().join(u'|').toStdString();

    backend.releaseHeld();
    ASSERT_TRUE(testing::waitUntil([&] { return sync->runningTaskCount() == 0 && agents.log().filter(update).size() == 2; },
        "both writes"));
    EXPECT_EQ(agents.log().filter(update), QStringList({ update + " -> held", update + " -> 200" }));
    ASSERT_EQ(remoteRecords().size(), 1);
    EXPECT_EQ(remoteRecords().first().value(QStringLiteral("name")).toString(), QStringLiteral("Version three"));
    EXPECT_EQ(local(edited.id)->name, QStringLiteral("Version three"));
    EXPECT_EQ(local(edited.id)->remoteSyncState, State::synced);

    // Removed while a save of it is on the wire: the removal goes out after it, and the answer of
    // the save (even a 404) never makes the assistant again on the backend.
    agents.scriptNext(QStringLiteral("agent_update"), Fault::held);
    edited.name = QStringLiteral("Version four");
    ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the save held"));
    ASSERT_TRUE(t.hub->removeExpressionAgent(edited.id));
    ASSERT_TRUE(testing::waitUntil([&] { return sync->waitingWriteCount() == 1; }, "the removal waiting"));
    EXPECT_TRUE(agents.log().filter(QStringLiteral("agent_delete")).isEmpty());
    backend.releaseHeld();
    ASSERT_TRUE(testing::waitUntil([&] { return sync->runningTaskCount() == 0 && !agents.log().filter(QStringLiteral("agent_delete")).isEmpty(); },
        "the removal"));
    EXPECT_EQ(remoteRecords().first().value(QStringLiteral("status")).toString(), QStringLiteral("deleted"));
    EXPECT_EQ(agents.createCount(testing::wireID(edited.id)), 0);
}

TEST_F(CustomAgentRemoteSyncTest, FailedUploadsLeaveTheirStateAndSayWhy)
{
    struct Row {
        const char* name;
        State stored; // before the save
        QStringList faults; // "operation:fault"
        std::optional<State> after; // none: the assistant is gone
        bool reported;
    };
    const Row rows[] = {
        { "update refused", State::synced, { "agent_update:empty_502" }, State::failedUpdate, true },
        { "create refused after a 404", State::localOnly, { "agent_create_with_pending_files:empty_502" },
            State::failedCreate, true },
        { "update unreadable", State::synced, { "agent_update:not_json" }, State::failedUpdate, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpressionAgent agent = testing::customAgent(QString::fromLatin1(row.name));
        agent.remoteSyncState = row.stored;
        if (row.stored == State::synced)
            putRemote(testing::remoteRecord(agent, QStringLiteral("active")));
        storeLocally(agent);
        t.hub->runtimeStatus().setStatusMessage(QString());
        const qsizetype errorsBefore = errorTitles().size();
        for (const QString& fault : row.faults) {
            const QStringList parts = fault.split(u':');
            agents.scriptNext(parts[0], *testing::FakeAgentFunctions::faultNamed(parts[1]));
        }
        t.analytics->events.clear();
        ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
        ASSERT_TRUE(testing::waitUntil([&] { return !t.hub->remoteCustomAgentSyncTask(agent.id); }, "the upload"));
        if (row.after) {
            ASSERT_TRUE(local(agent.id));
            EXPECT_EQ(local(agent.id)->remoteSyncState, *row.after);
        } else {
            EXPECT_FALSE(local(agent.id));
        }
        if (row.reported) {
            EXPECT_EQ(t.status(), QStringLiteral("Saved locally, but Firebase sync failed."));
            ASSERT_EQ(errorTitles().size(), errorsBefore + 1);
            EXPECT_EQ(errorTitles().first(), QStringLiteral("Assistant sync failed."));
            EXPECT_EQ(t.parameter("custom_agent_save_failed", "sync_status"), QStringLiteral("failed"));
        } else {
            EXPECT_EQ(errorTitles().size(), errorsBefore);
            EXPECT_FALSE(t.eventNames().contains(QStringLiteral("custom_agent_save_failed")));
        }
    }
}

// Another device removed the assistant on the backend; the person saves it here: the update meets
// 404 and the assistant is made again from this copy, with what was just written, never removed,
// and the person is told so.
TEST_F(CustomAgentRemoteSyncTest, AnAssistantRemovedElsewhereIsMadeAgainFromThisCopyWhenSaved)
{
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Weekly notes"));
    agent.remoteSyncState = State::synced;
    storeLocally(agent);
    agent.instructions = QStringLiteral("Written just now.");
    t.analytics->events.clear();
    ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
    ASSERT_TRUE(testing::waitUntil([&] { return !t.hub->remoteCustomAgentSyncTask(agent.id) && sync->runningTaskCount() == 0; },
        "the upload"));
    EXPECT_EQ(writeLog().first(), "agent_update " + testing::wireID(agent.id) + " -> 404");
    EXPECT_EQ(agents.createCount(testing::wireID(agent.id)), 1);
    ASSERT_TRUE(local(agent.id));
    EXPECT_EQ(local(agent.id)->instructions, QStringLiteral("Written just now."));
    EXPECT_EQ(local(agent.id)->remoteSyncState, State::synced);
    ASSERT_EQ(remoteRecords().size(), 1);
    EXPECT_TRUE(QJsonDocument(remoteRecords().first()).toJson().contains("Written just now."));
    EXPECT_TRUE(t.eventNames().contains(QStringLiteral("custom_agent_sync_done")));
    // Not only "syncing": the other device's delete did not happen here, and the person decides.
    const QString told = QStringLiteral("“Weekly notes” had been deleted on another device. It was kept here with your changes "
                                        "and saved to Firebase again.");
    EXPECT_EQ(t.status(), told);
    EXPECT_EQ(t.hub->takeAssistantSyncNotices(), QStringList { told });
}

// Another device saved the assistant on the backend since this computer last read it, and the
// person saves their own edit here: the other device's work is never overwritten. Both are kept:
// the person's version in its place (with its shortcut) as a new assistant on the backend, the
// other device's copy as an assistant of its own; the person is told once. No change elsewhere,
// or one that says what this computer says, is simply written. A document from before the
// backend's time was kept knows none: a copy there that differs is then taken for another
// device's (keeping both loses nothing), unless a pass found both saying the same and took the
// backend's time.
TEST_F(CustomAgentRemoteSyncTest, AChangeMadeElsewhereSinceThisComputerReadItIsKeptBesideThisOne)
{
    struct Case {
        const char* name;
        bool changedElsewhere;
        bool sameTextsElsewhere;
        bool timeUnknown;
        bool passBeforeTheEdit;
        bool keptBoth;
    };
    const Case cases[] {
        { "unchanged elsewhere", false, false, false, false, false },
        { "changed elsewhere", true, false, false, false, true },
        { "changed elsewhere to the same texts", true, true, false, false, false },
        { "an older document, changed elsewhere", true, false, true, false, true },
        { "an older document, unchanged and read by a pass", false, false, true, true, false },
        { "an older document, unchanged but not read again", false, false, true, false, true },
    };
    const QString written = QStringLiteral("Written here.");
    const QString elsewhere = QStringLiteral("Written on the laptop.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpressionAgent agent = testing::customAgent(QString::fromLatin1(c.name).left(20));
        agent.shortcut = Hotkey { 18, Hotkey::control };
        ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
        ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced && sync->runningTaskCount() == 0; },
            "the first upload"));
        // Learnt after the create, whose answer carries no time.
        ASSERT_TRUE(local(agent.id)->remoteUpdatedAt);
        if (c.timeUnknown) {
            ExpressionAgent older = *local(agent.id);
            older.remoteUpdatedAt.reset();
            t.hub->persistExpressionAgentLocally(older, std::nullopt);
        }
        if (c.changedElsewhere) {
            ASSERT_TRUE(agents.changeElsewhere({ { QStringLiteral("agent_id"), testing::wireID(agent.id) },
                { QStringLiteral("instruction"), c.sameTextsElsewhere ? written : elsewhere } }));
        }
        if (c.passBeforeTheEdit) {
            runPass();
            EXPECT_TRUE(local(agent.id)->remoteUpdatedAt);
        }
        const QString update = QStringLiteral("agent_update ") + testing::wireID(agent.id);
        const qsizetype updatesBefore = agents.log().filter(update).size();
        t.hub->runtimeStatus().setStatusMessage(QString());

        ExpressionAgent edited = *local(agent.id);
        edited.instructions = written;
        ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
        const auto named = [&] {
            QList<ExpressionAgent> found;
            for (const ExpressionAgent& candidate : t.hub->userData().workspace().userCustomAgents()) {
                if (candidate.name == agent.name)
                    found.append(candidate);
            }
            return found;
        };
        ASSERT_TRUE(testing::waitUntil([&] {
            const QList<ExpressionAgent> found = named();
            return sync->runningTaskCount() == 0 && found.size() == (c.keptBoth ? 2 : 1)
                && std::all_of(found.begin(), found.end(), [](const ExpressionAgent& a) { return a.remoteSyncState == State::synced; });
        }, "the save settled")) << agents.log().join(u'|').toStdString();

        const auto remoteInstruction = [&](const QUuid& id) {
            for (const QJsonObject& record : remoteRecords()) {
                if (record.value(QStringLiteral("agent_id")).toString() == testing::wireID(id))
                    return record.value(QStringLiteral("instruction")).toString();
            }
            return QString();
        };
        if (!c.keptBoth) {
            EXPECT_EQ(agents.log().filter(update).size(), updatesBefore + 1);
            EXPECT_EQ(remoteInstruction(agent.id), written);
            EXPECT_EQ(local(agent.id)->instructions, written);
            EXPECT_EQ(local(agent.id)->shortcut, agent.shortcut);
            EXPECT_EQ(t.status(), QStringLiteral("Saved locally and syncing to Firebase in the background."));
        } else {
            // Nothing was sent over the other device's copy.
            EXPECT_EQ(agents.log().filter(update).size(), updatesBefore);
            const QString theirs = c.timeUnknown && !c.changedElsewhere ? QStringLiteral("Keep it short.") : elsewhere;
            EXPECT_EQ(remoteInstruction(agent.id), theirs);
            ASSERT_TRUE(local(agent.id));
            EXPECT_EQ(local(agent.id)->instructions, theirs);
            EXPECT_EQ(local(agent.id)->shortcut, Hotkey::off());
            std::optional<ExpressionAgent> mine;
            for (const ExpressionAgent& candidate : named()) {
                if (candidate.id != agent.id)
                    mine = candidate;
            }
            ASSERT_TRUE(mine);
            EXPECT_EQ(mine->instructions, written);
            EXPECT_EQ(mine->shortcut, agent.shortcut);
            EXPECT_EQ(remoteInstruction(mine->id), written);
            const QString keptBoth = QStringLiteral("“%1” was changed on another device since this computer last read it. Both versions are kept: "
                                                    "yours here, and the other device's as an assistant of its own.")
                                         .arg(agent.name);
            EXPECT_EQ(t.status(), keptBoth);
            // Said where the person is, not only on a tray's status line.
            EXPECT_TRUE(t.hub->takeAssistantSyncNotices().contains(keptBoth));
        }
        // The next case's shortcut is free again.
        for (const ExpressionAgent& left : named())
            ASSERT_TRUE(t.hub->removeExpressionAgent(left.id));
        ASSERT_TRUE(testing::waitUntil([&] { return sync->runningTaskCount() == 0; }, "the removals"));
    }
}

// A change whose upload failed (the network or the backend down) is still owed: the next pass,
// which a later moment or the next start runs, sends it again without the person saving again.
// One the backend acted on before the connection closed without its answer is not sent again by
// the network layer itself (a second copy could land after a newer write): only the pass does.
TEST_F(CustomAgentRemoteSyncTest, AFailedUploadIsSentAgainByTheNextPass)
{
    struct Case {
        const char* name;
        State stored;
        QString operation;
        State failed;
        Fault fault;
    };
    const Case cases[] {
        { "an update", State::synced, QStringLiteral("agent_update"), State::failedUpdate, Fault::emptyBadGateway },
        { "a create", State::localOnly, QStringLiteral("agent_create_with_pending_files"), State::failedCreate,
            Fault::emptyBadGateway },
        { "an update left unanswered", State::synced, QStringLiteral("agent_update"), State::failedUpdate,
            Fault::closedUnanswered },
        { "a create left unanswered", State::localOnly, QStringLiteral("agent_create_with_pending_files"),
            State::failedCreate, Fault::closedUnanswered },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpressionAgent agent = testing::customAgent(QString::fromLatin1(c.name));
        agent.remoteSyncState = c.stored;
        if (c.stored == State::synced)
            putRemote(testing::remoteRecord(agent, QStringLiteral("active")));
        storeLocally(agent);
        agent.instructions = QStringLiteral("Saved while offline: %1.").arg(QString::fromLatin1(c.name));
        agents.scriptNext(c.operation, c.fault);
        ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
        ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == c.failed; }, "the failed upload"));
        const QString sent = c.operation + QLatin1Char(' ') + testing::wireID(agent.id);
        EXPECT_EQ(agents.log().filter(sent).size(), 1) << agents.log().join(u'|').toStdString();

        runPass();
        ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced; }, "sent again"));
        bool onBackend = false;
        for (const QJsonObject& record : remoteRecords())
            onBackend = onBackend || QJsonDocument(record).toJson().contains(agent.instructions.toUtf8());
        EXPECT_TRUE(onBackend);
        EXPECT_EQ(local(agent.id)->instructions, agent.instructions);
    }
}

// The save's toast says the write is under way and the sheet closes; the write then fails. The
// window where the person saved tells them so (a desktop may have no tray), in their language,
// and the editor says the assistant is not synced yet until a pass sends it.
TEST_F(CustomAgentRemoteSyncTest, AFailedUploadIsToldInTheWindowWhereTheAssistantWasSaved)
{
    MainWindowWithEditor window(*t.hub);
    TarvoRootViewModel& root = window.root;
    TarvoRootViewWidget& view = window.view;
    const auto toastSays = [&](const QString& message, VenkalToastModel::Kind kind) { return window.toastSays(message, kind); };
    struct Case {
        InterfaceLanguage language;
        QString failed;
        QString notSynced;
    };
    const Case cases[] {
        { InterfaceLanguage::english, QStringLiteral("Saved locally, but Firebase sync failed."), QStringLiteral("Not synced to Firebase yet") },
        { InterfaceLanguage::german, QStringLiteral("Lokal gespeichert, aber die Firebase-Synchronisierung ist fehlgeschlagen."),
            QStringLiteral("Noch nicht mit Firebase synchronisiert") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        AppSettings settings = t.hub->settingsModel().value();
        settings.interfaceLanguage = c.language;
        t.hub->settingsModel().setValue(settings);
        ExpressionAgent agent = testing::customAgent(QStringLiteral("Notes %1").arg(int(c.language)));
        agent.remoteSyncState = State::synced;
        putRemote(testing::remoteRecord(agent, QStringLiteral("active")));
        storeLocally(agent);
        // The failure comes within moments of the save, while its toast still shows.
        agents.scriptNext(QStringLiteral("agent_update"), Fault::emptyBadGateway);
        root.openAgentEditor(agent);
        ASSERT_TRUE(testing::waitUntil([&] { return root.agentEditorSheet() != nullptr; }, "the editor sheet"));
        auto* sheet = qobject_cast<QWidget*>(root.agentEditorSheet());
        auto* save = sheet->findChild<QAbstractButton*>(QStringLiteral("save"));
        ASSERT_TRUE(save);
        save->click();
        ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::failedUpdate; }, "the failure"));
        ASSERT_TRUE(toastSays(c.failed, VenkalToastModel::Kind::error)) << c.failed.toStdString();
        ASSERT_TRUE(testing::waitUntil([&] { return !root.editingAgent().has_value(); }, "the editing ended"));

        AgentEditorModel reopened(*t.hub, *local(agent.id), [] { });
        EXPECT_EQ(reopened.customEditorHeaderSubtitle(), std::optional<QString>(c.notSynced));

        // Written by the next pass: the editor no longer says so, and nothing more is shown.
        runPass();
        ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced; }, "sent again"));
        EXPECT_EQ(AgentEditorModel(*t.hub, *local(agent.id), [] { }).customEditorHeaderSubtitle(), std::nullopt);
    }

    // A write that succeeds leaves the save's own answer as it was.
    AppSettings settings = t.hub->settingsModel().value();
    settings.interfaceLanguage = InterfaceLanguage::english;
    t.hub->settingsModel().setValue(settings);
    ExpressionAgent kept = testing::customAgent(QStringLiteral("Kept"));
    kept.remoteSyncState = State::synced;
    putRemote(testing::remoteRecord(kept, QStringLiteral("active")));
    storeLocally(kept);
    root.openAgentEditor(kept);
    ASSERT_TRUE(testing::waitUntil([&] { return root.agentEditorSheet() != nullptr; }, "the editor sheet"));
    qobject_cast<QWidget*>(root.agentEditorSheet())->findChild<QAbstractButton*>(QStringLiteral("save"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return agents.log().contains("agent_update " + testing::wireID(kept.id) + " -> 200"); },
        "the write"));
    ASSERT_TRUE(testing::waitUntil([&] { return !t.hub->remoteCustomAgentSyncTask(kept.id); }, "the upload ended"));
    EXPECT_EQ(local(kept.id)->remoteSyncState, State::synced);
    // The save's answer (gone by itself after a while on a slow machine) is never replaced by an error.
    if (const VenkalToastWidget* toast = VenkalToastPresenter::shown(view)) {
        EXPECT_EQ(toast->model().kind, VenkalToastModel::Kind::success);
        EXPECT_EQ(toast->model().message, QStringLiteral("Saved locally and syncing to Firebase in the background."));
    }
}

TEST_F(CustomAgentRemoteSyncTest, AnUpdateAnsweredWithAnInactiveRecordIsAFailure)
{
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Suspended"));
    agent.remoteSyncState = State::synced;
    putRemote(testing::remoteRecord(agent, QStringLiteral("suspended")));
    storeLocally(agent);
    ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::failedUpdate; }, "failed"));
}

TEST_F(CustomAgentRemoteSyncTest, AnAnswerForAnEarlierAccountIsDropped)
{
    ExpressionAgent edited = testing::customAgent(QStringLiteral("Release notes"));
    edited.remoteSyncState = State::synced;
    putRemote(testing::remoteRecord(edited, QStringLiteral("active")));
    storeLocally(edited);
    agents.scriptNext(QStringLiteral("agent_update"), Fault::held);
    auto writing = sync->persistCustomExpressionAgentToFirebase(edited, t.hub->account().agentAccountGeneration());
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the held update"));
    t.hub->handleFirebaseSessionChange(FirebaseAuthenticatedUser { QStringLiteral("bo"), std::nullopt, std::nullopt, false });
    backend.releaseHeld();
    const auto written = testing::resultOf(std::move(writing));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, CustomAgentSyncFailure::Kind::cancelled);
}

// The removal's status and backend request for each kind of assistant, with and without an
// account, and how the backend's answer settles the owed removal.
TEST_F(CustomAgentRemoteSyncTest, RemovingACustomAssistant)
{
    struct Row {
        const char* name;
        ExpressionAgentMode mode;
        bool signedIn;
        std::optional<Fault> fault;
        QString status;
        bool stillOwed;
        QString remoteAfter; // the record's status on the backend; "gone" when removed
    };
    const Row rows[] = {
        { "writing, signed in", ExpressionAgentMode::write, true, std::nullopt,
            "Removed the writing workflow. Cleaning up cloud data in the background.", false, "gone" },
        { "polish, signed in", ExpressionAgentMode::polish, true, std::nullopt,
            "Removed the custom assistant. Deletion is syncing in the background.", false, "deleted" },
        { "writing, deferred", ExpressionAgentMode::write, true, Fault::deferredDelete,
            "Removed the writing workflow. Cleaning up cloud data in the background.", true, "active" },
        { "polish, already gone", ExpressionAgentMode::polish, true, Fault::notFound,
            "Removed the custom assistant. Deletion is syncing in the background.", false, "active" },
        { "polish, refused", ExpressionAgentMode::polish, true, Fault::emptyBadGateway,
            "Removed the custom assistant. Deletion is syncing in the background.", true, "active" },
        { "writing, signed out", ExpressionAgentMode::write, false, std::nullopt,
            "Removed the writing workflow. Cloud cleanup will continue on the next sync.", true, "active" },
        { "polish, signed out", ExpressionAgentMode::polish, false, std::nullopt, "Custom assistant removed.", true,
            "active" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.signedIn)
            t.hub->handleFirebaseSessionChange(std::nullopt);
        ExpressionAgent agent = testing::customAgent(QString::fromLatin1(row.name), row.mode);
        agent.remoteSyncState = State::synced;
        putRemote(testing::remoteRecord(agent, QStringLiteral("active")));
        storeLocally(agent);
        const qsizetype writesBefore = writeLog().size();
        if (row.fault)
            agents.scriptNext(QStringLiteral("agent_delete"), *row.fault);
        t.analytics->events.clear();

        ASSERT_TRUE(t.hub->removeExpressionAgent(agent.id));
        EXPECT_FALSE(local(agent.id));
        EXPECT_EQ(t.status(), row.status);
        EXPECT_EQ(t.eventNames(), QStringList({ "custom_agent_deleted", "extension_removed" }));
        if (row.signedIn) {
            ASSERT_TRUE(testing::waitUntil(
                [&] { return t.hub->userData().customAgentRemoteDeleteTasks().isEmpty(); }, "the removal"));
            const QString line = writeLog().value(writesBefore);
            EXPECT_TRUE(line.startsWith("agent_delete " + testing::wireID(agent.id))) << line.toStdString();
        } else {
            ASSERT_TRUE(testing::waitUntil([&] { return sync->runningTaskCount() == 0; }, "the removal's task"));
            EXPECT_EQ(writeLog().size(), writesBefore);
        }
        EXPECT_EQ(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.contains(agent.id), row.stillOwed);
        QString remote = QStringLiteral("gone");
        for (const QJsonObject& record : remoteRecords()) {
            if (record.value(QStringLiteral("agent_id")).toString() == testing::wireID(agent.id))
                remote = record.value(QStringLiteral("status")).toString();
        }
        EXPECT_EQ(remote, row.remoteAfter);
        if (!row.signedIn) {
            const qsizetype before = listCount();
            t.signIn();
            settlePass(before);
        }
    }
    // Built-in assistants are not removed this way.
    const ExpressionAgent builtIn = t.hub->userData().workspace().orderedAgents().first();
    ASSERT_TRUE(builtIn.isBuiltIn);
    EXPECT_FALSE(t.hub->removeExpressionAgent(builtIn.id));
    EXPECT_TRUE(local(builtIn.id));
}

// A removal made offline was decided on the copy this computer had: when the other device has
// changed the backend's copy since, sending it later would destroy that work unseen.
TEST_F(CustomAgentRemoteSyncTest, AnOwedRemovalNeverDestroysAChangeMadeElsewhereAfterIt)
{
    struct Case {
        const char* name;
        std::optional<QString> instructionElsewhere;
        bool kept;
    };
    const Case cases[] {
        { "unchanged elsewhere", std::nullopt, false },
        { "changed elsewhere", QStringLiteral("Written on the phone after the delete."), true },
        { "same texts elsewhere", QStringLiteral("Keep it short."), false },
    };
    // Owed while the network is gone and sent by a later pass, or sent at once while online: the
    // other device's change since this computer last had the copy is checked either way.
    for (const bool online : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(online ? "sent at once: " : "owed: ") + c.name);
            ExpressionAgent agent = testing::customAgent(QString::fromLatin1(c.name));
            ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
            ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced && sync->runningTaskCount() == 0; },
                "the first upload"));
            ASSERT_TRUE(local(agent.id)->remoteUpdatedAt);
            const QString removal = QStringLiteral("agent_delete ") + testing::wireID(agent.id);
            const auto changeElsewhere = [&] {
                if (c.instructionElsewhere) {
                    ASSERT_TRUE(agents.changeElsewhere({ { QStringLiteral("agent_id"), testing::wireID(agent.id) },
                        { QStringLiteral("instruction"), *c.instructionElsewhere } }));
                }
            };
            qsizetype removalsBefore = 0;
            (void)t.hub->takeAssistantSyncNotices();
            if (online) {
                changeElsewhere();
                removalsBefore = agents.log().filter(removal).size();
                ASSERT_TRUE(t.hub->removeExpressionAgent(agent.id));
            } else {
                agents.setOutage(true);
                // The removal's reading of the backend's copy, or the removal itself, met the outage.
                const auto cutCalls = [&] { return agents.log().filter(QStringLiteral(" -> outage")).size(); };
                const qsizetype cutBefore = cutCalls();
                ASSERT_TRUE(t.hub->removeExpressionAgent(agent.id));
                ASSERT_TRUE(testing::waitUntil([&] {
                    return cutCalls() > cutBefore && t.hub->userData().customAgentRemoteDeleteTasks().isEmpty();
                }, "the failed removal"));
                ASSERT_TRUE(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.contains(agent.id));
                changeElsewhere();
                agents.setOutage(false);
                (void)t.hub->takeAssistantSyncNotices();
                removalsBefore = agents.log().filter(removal).size();
                runPass();
            }
            ASSERT_TRUE(testing::waitUntil([&] {
                return t.hub->userData().customAgentRemoteDeleteTasks().isEmpty() && sync->runningTaskCount() == 0;
            }, "the removals"));

            EXPECT_FALSE(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.contains(agent.id));
            const QString said = QStringLiteral("“%1” was changed on another device after you deleted it here. It was kept.").arg(agent.name);
            bool onBackend = false;
            for (const QJsonObject& record : remoteRecords()) {
                if (record.value(QStringLiteral("agent_id")).toString() == testing::wireID(agent.id)
                    && record.value(QStringLiteral("status")).toString() == QStringLiteral("active"))
                    onBackend = true;
            }
            EXPECT_EQ(onBackend, c.kept);
            if (c.kept) {
                EXPECT_EQ(agents.log().filter(removal).size(), removalsBefore);
                ASSERT_TRUE(local(agent.id));
                EXPECT_EQ(local(agent.id)->instructions, *c.instructionElsewhere);
                EXPECT_EQ(local(agent.id)->remoteSyncState, State::synced);
                EXPECT_EQ(t.hub->takeAssistantSyncNotices(), QStringList { said });
                ASSERT_TRUE(t.hub->removeExpressionAgent(agent.id));
                ASSERT_TRUE(testing::waitUntil([&] {
                    return t.hub->userData().customAgentRemoteDeleteTasks().isEmpty() && sync->runningTaskCount() == 0;
                }, "the second removal"));
                EXPECT_EQ(agents.log().filter(removal + QStringLiteral(" -> 200")).size(), 1) << "the second removal, of the copy shown";
            } else {
                EXPECT_EQ(agents.log().filter(removal).size(), removalsBefore + 1);
                EXPECT_FALSE(local(agent.id));
                EXPECT_FALSE(t.hub->takeAssistantSyncNotices().contains(said));
            }
        }
    }
}

// What a person types or pastes loses, as another device's copy does on import, the characters
// that make it read other than it shows: kept, they would reach the backend reversed or padded,
// and the other devices, whose import cleans them, would show another text for the same assistant.
TEST_F(CustomAgentRemoteSyncTest, APastedTextIsSavedAndSentWithoutWhatChangesHowItReads)
{
    struct Case {
        const char* name;
        QString typedName;
        QString typedSummary;
        QString typedInstructions;
        QString savedName;
        QString savedSummary;
        QString savedInstructions;
    };
    const QString thousand(1000, u'a');
    const Case cases[] {
        { "override and zero-width in the name", QString::fromUtf8("\u202eLocal\u200b\ufeffPaste"), QString(),
            QStringLiteral("Keep it short."), QStringLiteral("LocalPaste"), QString(), QStringLiteral("Keep it short.") },
        { "isolates and marks in every text", QString::fromUtf8("Notes\u2066 Bot\u2069"), QString::fromUtf8("\u200fSum\u202dmary"),
            QString::fromUtf8("Answer \u202ein reverse\u202c and\n\u2066isolate\u2069 end"), QStringLiteral("Notes Bot"),
            QStringLiteral("Summary"), QStringLiteral("Answer in reverse and\nisolate end") },
        { "joiners stay", QString::fromUtf8("Fam \U0001F468\u200d\U0001F469"), QString(), QString::fromUtf8("ab\u200ccd"),
            QString::fromUtf8("Fam \U0001F468\u200d\U0001F469"), QString(), QString::fromUtf8("ab\u200ccd") },
        // Counted once cleaned: invisible characters take no place of the thousand.
        { "a full thousand with hidden ones", QStringLiteral("Long"), QString(), QString::fromUtf8("\u200b\u202e") + thousand,
            QStringLiteral("Long"), QString(), thousand },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpressionAgent agent = testing::customAgent(c.typedName);
        agent.summary = c.typedSummary;
        agent.instructions = c.typedInstructions;
        const std::optional<QUuid> saved = t.hub->upsertExpressionAgent(agent);
        ASSERT_TRUE(saved) << t.status().toStdString();
        ASSERT_TRUE(testing::waitUntil([&] { return local(*saved) && local(*saved)->remoteSyncState == State::synced && sync->runningTaskCount() == 0; },
            "the upload"));
        EXPECT_EQ(local(*saved)->name, c.savedName);
        EXPECT_EQ(local(*saved)->summary, c.savedSummary);
        EXPECT_EQ(local(*saved)->instructions, c.savedInstructions);
        std::optional<QJsonObject> sent;
        for (const QJsonObject& record : remoteRecords()) {
            if (record.value(QStringLiteral("agent_id")).toString() == testing::wireID(*saved))
                sent = record;
        }
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->value(QStringLiteral("name")).toString(), c.savedName);
        EXPECT_EQ(sent->value(QStringLiteral("summary")).toString(), c.savedSummary);
        EXPECT_EQ(sent->value(QStringLiteral("instruction")).toString(), c.savedInstructions);
    }
}

TEST_F(CustomAgentRemoteSyncTest, TheOwedRemovalIsOnDiskBeforeTheBackendIsAsked)
{
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Old notes"));
    agent.remoteSyncState = State::synced;
    putRemote(testing::remoteRecord(agent, QStringLiteral("active")));
    storeLocally(agent);
    agents.scriptNext(QStringLiteral("agent_delete"), Fault::held);
    ASSERT_TRUE(t.hub->removeExpressionAgent(agent.id));
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the held removal"));
    const QJsonObject disk = workspaceOnDisk();
    EXPECT_TRUE(testing::agentField(disk, agent.id, QStringLiteral("id")).isEmpty());
    EXPECT_TRUE(disk.value(QStringLiteral("pendingRemoteDeletedAgentIDs"))
                    .toArray()
                    .contains(agent.id.toString(QUuid::WithoutBraces).toUpper()));
    backend.releaseHeld();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.isEmpty(); }, "settled"));
}

// Every workspace the removal publishes is written, and a kill may keep any of them: each must
// be the assistant listed and not owed, or gone and owed, never listed with its removal owed.
TEST_F(CustomAgentRemoteSyncTest, ARemovalIsWrittenWholeInOneStep)
{
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Kira"));
    storeSynced(agent);
    agents.scriptNext(QStringLiteral("agent_delete"), Fault::held);
    QStringList published;
    const QMetaObject::Connection watch
        = QObject::connect(&t.hub->userData(), &HubUserDataState::workspaceChanged, [&] {
              const ExpressionWorkspace& workspace = t.hub->userData().workspace();
              const bool listed = std::ranges::any_of(
                  workspace.agents, [&](const ExpressionAgent& each) { return each.id == agent.id; });
              const bool owed = workspace.pendingRemoteDeletedAgentIDs.contains(agent.id);
              published.append((listed ? QStringLiteral("listed") : QStringLiteral("gone"))
                  + (owed ? QStringLiteral(" owed") : QStringLiteral(" not owed")));
          });
    ASSERT_TRUE(t.hub->removeExpressionAgent(agent.id));
    QObject::disconnect(watch);
    ASSERT_FALSE(published.isEmpty());
    for (const QString& state : std::as_const(published))
        EXPECT_EQ(state, QStringLiteral("gone owed")) << published.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the held removal"));
    backend.releaseHeld();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.isEmpty(); }, "settled"));
}

TEST_F(CustomAgentRemoteSyncTest, APermanentCleanupFailureIsShown)
{
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Pinned"));
    agent.remoteSyncState = State::synced;
    storeLocally(agent);
    backend.server().route("POST", "/agent_delete", [](const testing::LoopbackHttpRequest&) {
        return testing::LoopbackHttpResponse::json(500, R"({"error_code":"storage_identity_mismatch"})");
    });
    ASSERT_TRUE(t.hub->removeExpressionAgent(agent.id));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return errorTitles().contains(QStringLiteral("Background assistant deletion failed.")); }, "failure"));
    EXPECT_EQ(t.status(),
        QStringLiteral("The assistant was removed from this computer, but cloud cleanup is incomplete. Retry, or "
                       "contact support if the issue continues."));
    EXPECT_TRUE(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.contains(agent.id));
}

TEST_F(CustomAgentRemoteSyncTest, APassImportsTheBackendsAssistantsOnlyIntoAComputerWithoutAnyOfItsOwn)
{
    QList<QJsonObject> remote;
    for (const char* name : { "Alpha", "Beta", "Gamma" })
        remote.append(testing::remoteRecord(testing::customAgent(QString::fromLatin1(name)), QStringLiteral("active")));
    putRemote(remote);
    runPass();
    const QList<ExpressionAgent> imported = t.hub->userData().workspace().userCustomAgents();
    ASSERT_EQ(imported.size(), 3);
    for (const ExpressionAgent& agent : imported)
        EXPECT_EQ(agent.remoteSyncState, State::synced) << agent.name.toStdString();
    EXPECT_TRUE(writeLog().isEmpty()) << writeLog().join(u'\n').toStdString();

    // One created elsewhere later is not brought in: this computer has custom assistants now.
    putRemote(testing::remoteRecord(testing::customAgent(QStringLiteral("Delta")), QStringLiteral("active")));
    runPass();
    EXPECT_EQ(t.hub->userData().workspace().userCustomAgents().size(), 3);
}

// What the import cut or cleaned is said, once, by name; an import that took everything whole
// says nothing.
TEST_F(CustomAgentRemoteSyncTest, AnImportThatCutTextsSaysWhichAssistants)
{
    ExpressionAgent longName = testing::customAgent(QStringLiteral("Weekly planning"));
    ExpressionAgent whole = testing::customAgent(QStringLiteral("Whole"));
    ExpressionAgent overridden = testing::customAgent(QStringLiteral("Notes"));
    QJsonObject longRecord = testing::remoteRecord(longName, QStringLiteral("active"));
    longRecord.insert(QStringLiteral("name"), QStringLiteral("Weekly planning for the whole team"));
    QJsonObject overriddenRecord = testing::remoteRecord(overridden, QStringLiteral("active"));
    overriddenRecord.insert(QStringLiteral("name"), QString::fromUtf8("Notes\u202eevil"));
    putRemote({ longRecord, testing::remoteRecord(whole, QStringLiteral("active")), overriddenRecord });
    t.hub->runtimeStatus().setStatusMessage(QString());
    runPass();
    ASSERT_EQ(t.hub->userData().workspace().userCustomAgents().size(), 3);
    EXPECT_EQ(t.status(),
        QString::fromUtf8("These assistants from Firebase were shortened or cleaned to fit the editor's limits: "
                          "“Weekly planning for ”, “Notesevil”."));

    // Nothing more is said by later passes, nor by a first import that cut nothing.
    t.hub->runtimeStatus().setStatusMessage(QString());
    runPass();
    EXPECT_EQ(t.status(), QString());
}

// The chords gone with their assistants are listed in the person's language's quotes.
TEST_F(CustomAgentRemoteSyncTest, TheShortcutsGoneWithTheirAssistantsAreListedInThePersonsQuotes)
{
    t.setLanguage(InterfaceLanguage::japanese);
    ExpressionAgent first = testing::customAgent(QStringLiteral("Standup notes"));
    first.remoteSyncState = State::synced;
    first.shortcut = Hotkey { 40, Hotkey::option };
    ExpressionAgent second = testing::customAgent(QStringLiteral("Weekly report"));
    second.remoteSyncState = State::synced;
    second.shortcut = Hotkey { 41, Hotkey::option };
    putRemote({ testing::remoteRecord(first, QStringLiteral("deleted")), testing::remoteRecord(second, QStringLiteral("deleted")) });
    storeLocally(first);
    storeLocally(second);
    t.hub->runtimeStatus().setStatusMessage(QString());

    runPass();
    EXPECT_EQ(t.status(),
        QStringLiteral("次のアシスタントは Firebase で削除されたため、このコンピューターからも削除され、そのショートカットも使えなくなりました: "
                       "「Standup notes」（%1）、「Weekly report」（%2）。")
            .arg(first.shortcut.displayString(), second.shortcut.displayString()));
}

// Assistants that came without a name are alike on their cards: the import's notice says how
// many took the untitled name instead of listing it once for each, and every name in its list
// wears the quotes of the person's language.
TEST_F(CustomAgentRemoteSyncTest, AnImportSaysHowManyCameWithoutANameInThePersonsQuotes)
{
    struct Case {
        const char* name;
        InterfaceLanguage language;
        int nameless;
        const char* said;
    };
    const Case cases[] {
        { "several without a name", InterfaceLanguage::english, 3,
            "These assistants from Firebase were shortened or cleaned to fit the editor's limits: “Notesevil”, "
            "“Untitled assistant” (3 assistants that had no name)." },
        { "one without a name", InterfaceLanguage::english, 1,
            "These assistants from Firebase were shortened or cleaned to fit the editor's limits: “Notesevil”, "
            "“Untitled assistant” (it had no name)." },
        { "in Japanese", InterfaceLanguage::japanese, 2,
            "Firebase から取得した次のアシスタントは、エディターの制限に合わせて短縮または整理されました: "
            "「Notesevil」、「無題のアシスタント」（名前のなかった 2 個のアシスタント）。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case imports into a computer without assistants of its own, from a backend
        // holding only its records.
        for (const QJsonObject& record : remoteRecords())
            agents.deleteElsewhere(record.value(QStringLiteral("agent_id")).toString(), true);
        ExpressionWorkspace emptied = t.hub->userData().workspace();
        emptied.agents.removeIf([](const ExpressionAgent& agent) { return agent.origin == ExpressionAgentOrigin::custom && !agent.isBuiltIn; });
        t.hub->userData().setWorkspace(emptied);
        t.setLanguage(c.language);
        QList<QJsonObject> records;
        QJsonObject overridden = testing::remoteRecord(testing::customAgent(QStringLiteral("Notes")), QStringLiteral("active"));
        overridden.insert(QStringLiteral("name"), QString::fromUtf8("Notes\u202eevil"));
        records.append(overridden);
        records.append(testing::remoteRecord(testing::customAgent(QStringLiteral("Whole")), QStringLiteral("active")));
        for (int i = 0; i < c.nameless; ++i) {
            QJsonObject blank = testing::remoteRecord(testing::customAgent(QStringLiteral("Blank")), QStringLiteral("active"));
            blank.insert(QStringLiteral("name"), i % 2 ? QStringLiteral("   ") : QString());
            records.append(blank);
        }
        putRemote(records);
        t.hub->runtimeStatus().setStatusMessage(QString());
        runPass();
        ASSERT_EQ(t.hub->userData().workspace().userCustomAgents().size(), 2 + c.nameless);
        EXPECT_EQ(t.status(), QString::fromUtf8(c.said));
    }
}

TEST_F(CustomAgentRemoteSyncTest, APassSettlesLocalAssistantsAgainstTheBackend)
{
    ExpressionAgent neverUploaded = testing::customAgent(QStringLiteral("Never uploaded"));
    ExpressionAgent goneRemotely = testing::customAgent(QStringLiteral("Gone remotely"));
    goneRemotely.remoteSyncState = State::synced;
    ExpressionAgent createdButUnconfirmed = testing::customAgent(QStringLiteral("Unconfirmed"));
    createdButUnconfirmed.remoteSyncState = State::pendingCreate;
    ExpressionAgent owedWriting = testing::customAgent(QStringLiteral("Owed writing"), ExpressionAgentMode::write);
    ExpressionAgent owedDeleted = testing::customAgent(QStringLiteral("Owed, deleted"));
    ExpressionAgent waitingUpdate = testing::customAgent(QStringLiteral("Waiting update"));
    waitingUpdate.remoteSyncState = State::pendingUpdate;
    putRemote({ testing::remoteRecord(createdButUnconfirmed, QStringLiteral("active")),
        testing::remoteRecord(owedWriting, QStringLiteral("active")),
        testing::remoteRecord(owedDeleted, QStringLiteral("deleted")),
        testing::remoteRecord(waitingUpdate, QStringLiteral("active")) });
    for (const ExpressionAgent& agent : { neverUploaded, goneRemotely, createdButUnconfirmed, waitingUpdate })
        storeLocally(agent);
    ExpressionWorkspace workspace = t.hub->userData().workspace();
    workspace.pendingRemoteDeletedAgentIDs = { owedWriting.id, owedDeleted.id };
    t.hub->userData().setWorkspace(workspace);

    runPass();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            return t.hub->userData().customAgentRemoteDeleteTasks().isEmpty()
                && t.hub->userData().customAgentRemoteSyncTasks().isEmpty();
        },
        "the queued writes"));
    // Uploaded once and synced; gone; confirmed without a write; re-queued as an update.
    EXPECT_EQ(local(neverUploaded.id)->remoteSyncState, State::synced);
    EXPECT_EQ(agents.createCount(testing::wireID(neverUploaded.id)), 1);
    EXPECT_FALSE(local(goneRemotely.id));
    EXPECT_EQ(local(createdButUnconfirmed.id)->remoteSyncState, State::synced);
    EXPECT_EQ(agents.createCount(testing::wireID(createdButUnconfirmed.id)), 0);
    EXPECT_EQ(local(waitingUpdate.id)->remoteSyncState, State::synced);
    // The still active owed removal is sent (hard for a writing workflow); the deleted one is settled.
    EXPECT_TRUE(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.isEmpty());
    EXPECT_EQ(writeLog().filter(QStringLiteral("agent_delete")), QStringList({ "agent_delete " + testing::wireID(owedWriting.id) + " -> 200" }));
    for (const QJsonObject& record : remoteRecords())
        EXPECT_NE(record.value(QStringLiteral("agent_id")).toString(), testing::wireID(owedWriting.id));
}

// Assistants deleted on the backend go from this computer with their shortcuts: the person is
// told once which chords stopped working (an assistant without a shortcut is not named), and a
// later pass says nothing more.
TEST_F(CustomAgentRemoteSyncTest, AnAssistantTheBackendDeletedTakesItsShortcutAndSaysSoOnce)
{
    ExpressionAgent withShortcut = testing::customAgent(QStringLiteral("Standup notes"));
    withShortcut.remoteSyncState = State::synced;
    withShortcut.shortcut = Hotkey { 40, Hotkey::option };
    ExpressionAgent without = testing::customAgent(QStringLiteral("Weekly report"));
    without.remoteSyncState = State::synced;
    putRemote({ testing::remoteRecord(withShortcut, QStringLiteral("deleted")), testing::remoteRecord(without, QStringLiteral("deleted")) });
    storeLocally(withShortcut);
    storeLocally(without);
    ASSERT_EQ(local(withShortcut.id)->shortcut, withShortcut.shortcut);
    t.hub->runtimeStatus().setStatusMessage(QString());

    runPass();
    EXPECT_FALSE(local(withShortcut.id));
    EXPECT_FALSE(local(without.id));
    EXPECT_EQ(t.status(),
        QStringLiteral("These assistants were deleted in Firebase and are gone from this computer, their shortcuts with them: "
                       "“Standup notes” (%1).")
            .arg(withShortcut.shortcut.displayString()));

    t.hub->runtimeStatus().setStatusMessage(QString());
    runPass();
    EXPECT_EQ(t.status(), QString());
}

TEST_F(CustomAgentRemoteSyncTest, APassOverAnIncompleteListingRemovesNothingForBeingAbsent)
{
    QList<QJsonObject> remote;
    for (int i = 0; i < 201; ++i)
        remote.append(testing::remoteRecord(testing::customAgent(QStringLiteral("Remote %1").arg(i)), QStringLiteral("active")));
    putRemote(remote);
    ExpressionAgent synced = testing::customAgent(QStringLiteral("Synced elsewhere"));
    synced.remoteSyncState = State::synced;
    ExpressionAgent localOnly = testing::customAgent(QStringLiteral("Local only"));
    storeLocally(synced);
    storeLocally(localOnly);
    runPass();
    EXPECT_TRUE(local(synced.id));
    EXPECT_EQ(local(localOnly.id)->remoteSyncState, State::localOnly);
    EXPECT_TRUE(writeLog().isEmpty()) << writeLog().join(u'\n').toStdString();
    EXPECT_EQ(agents.log().filter(QStringLiteral("agent_list 200")).size(), agents.log().filter(QStringLiteral("agent_list ")).size());
}

// The backend's listing is one page of the first 200, with no continuation: a write over an
// assistant past it cannot be checked against another device's change, and would destroy that
// change unseen. It is held back and stays owed, and the person is told; only the write's own
// reading of the page goes out.
TEST_F(CustomAgentRemoteSyncTest, AWriteOverAnAssistantPastTheListingsPageIsHeldBackNotSentUnchecked)
{
    enum class Act { edit, remove };
    struct Case {
        const char* name;
        Act act;
        bool owed;
        bool changedElsewhere;
        InterfaceLanguage language;
        // What the person is told, {0} the assistant's name: what stayed here, and why.
        QString told;
    };
    const QString editHeld = QStringLiteral("“{0}” is saved on this computer but was not sent to Firebase: Firebase lists "
        "only its first 200 assistants and this one is not among them, so a change made on another device could not be "
        "checked first. It stays here, not synced.");
    // A pass meets an owed removal with the name kept beside it: the assistant is gone here.
    const QString owedRemovalHeld = QStringLiteral("“{0}” was removed from this computer, but its removal was not sent to "
        "Firebase: Firebase lists only its first 200 assistants and this one is not among them, so a change made on "
        "another device could not be checked first. The removal is sent once the listing includes it.");
    const Case cases[] {
        { "online edit", Act::edit, false, true, InterfaceLanguage::english, editHeld },
        { "online delete", Act::remove, false, true, InterfaceLanguage::german,
            QStringLiteral("„{0}“ wurde von diesem Computer entfernt, aber das Löschen wurde nicht an Firebase gesendet: "
                           "Firebase listet nur seine ersten 200 Assistenten, und dieser ist nicht darunter. Eine Änderung auf "
                           "einem anderen Gerät konnte daher nicht zuerst geprüft werden. Das Löschen wird gesendet, sobald die "
                           "Liste ihn enthält.") },
        { "owed delete", Act::remove, true, false, InterfaceLanguage::english, owedRemovalHeld },
        { "owed delete changed elsewhere", Act::remove, true, true, InterfaceLanguage::english, owedRemovalHeld },
    };
    fillTheListingsPage();
    const QString elsewhere = QStringLiteral("Written on the phone.");
    // The error center's titles, in either language a row runs in.
    const auto saidCount = [&](const QStringList& title) {
        qsizetype count = 0;
        for (const QString& said : errorTitles())
            count += title.contains(said) ? 1 : 0;
        return count;
    };
    const QStringList uploadFailed { QStringLiteral("Assistant sync failed."), QStringLiteral("Synchronisierung des Assistenten fehlgeschlagen.") };
    const QStringList removalFailed { QStringLiteral("Background assistant deletion failed."),
        QStringLiteral("Löschen des Assistenten im Hintergrund fehlgeschlagen.") };
    // A row that fails stops there; the next rows are still tried.
    const auto tryRow = [&](const Case& c) {
        AppSettings settings = t.hub->settingsModel().value();
        settings.interfaceLanguage = c.language;
        t.hub->settingsModel().setValue(settings);
        ExpressionAgent agent = testing::customAgent(QString::fromLatin1(c.name).left(20));
        ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
        ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced && sync->runningTaskCount() == 0; },
            "the first upload, past the page"));
        if (c.changedElsewhere) {
            ASSERT_TRUE(agents.changeElsewhere(
                { { QStringLiteral("agent_id"), testing::wireID(agent.id) }, { QStringLiteral("instruction"), elsewhere } }));
        }
        const QString id = testing::wireID(agent.id);
        const QStringList writesBefore = writeLog();
        const qsizetype listsBefore = listCount();
        const qsizetype uploadsSaid = saidCount(uploadFailed);
        const qsizetype removalsSaid = saidCount(removalFailed);
        (void)t.hub->takeAssistantSyncNotices();
        QStringList endedMessages;
        const QMetaObject::Connection watching = QObject::connect(t.hub.get(), &AppState::customAgentUploadEnded,
            [&](const QUuid& ended, bool, const QString& message) { if (ended == agent.id) endedMessages.append(message); });
        if (c.owed) {
            agents.setOutage(true);
            const auto cutCalls = [&] { return agents.log().filter(QStringLiteral(" -> outage")).size(); };
            const qsizetype cutBefore = cutCalls();
            ASSERT_TRUE(t.hub->removeExpressionAgent(agent.id));
            ASSERT_TRUE(testing::waitUntil([&] {
                return cutCalls() > cutBefore && t.hub->userData().customAgentRemoteDeleteTasks().isEmpty() && sync->runningTaskCount() == 0;
            }, "the removal cut off"));
            agents.setOutage(false);
            const qsizetype saidBefore = saidCount(removalFailed);
            runPass();
            EXPECT_EQ(saidCount(removalFailed), saidBefore + 1) << "the removal the pass could not reach is said";
            runPass();
            EXPECT_EQ(saidCount(removalFailed), saidBefore + 1) << "said once";
        } else if (c.act == Act::edit) {
            ExpressionAgent edited = *local(agent.id);
            edited.instructions = QStringLiteral("Written here.");
            ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
            ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::failedUpdate && sync->runningTaskCount() == 0; },
                "the edit held back"));
            EXPECT_EQ(local(agent.id)->instructions, QStringLiteral("Written here."));
            EXPECT_EQ(saidCount(uploadFailed), uploadsSaid + 1);
            EXPECT_EQ(saidCount(removalFailed), removalsSaid);
            EXPECT_FALSE(sync->retryIsWaiting()) << "a retry would meet the same page";
            EXPECT_EQ(listCount(), listsBefore + 1) << "one reading of the page";
        } else {
            ASSERT_TRUE(t.hub->removeExpressionAgent(agent.id));
            ASSERT_TRUE(testing::waitUntil([&] {
                return t.hub->userData().customAgentRemoteDeleteTasks().isEmpty() && sync->runningTaskCount() == 0;
            }, "the removal held back"));
            EXPECT_EQ(saidCount(removalFailed), removalsSaid + 1);
            EXPECT_EQ(saidCount(uploadFailed), uploadsSaid);
            EXPECT_FALSE(sync->retryIsWaiting()) << "a retry would meet the same page";
            EXPECT_EQ(listCount(), listsBefore + 1) << "one reading of the page";
        }
        QObject::disconnect(watching);
        EXPECT_EQ(writeLog(), writesBefore) << "nothing written unchecked";
        // The name as stored: a save trims it.
        const QString told = QString(c.told).replace(QStringLiteral("{0}"), agent.name.trimmed());
        EXPECT_EQ(t.hub->runtimeStatus().statusMessage(), told);
        EXPECT_EQ(t.hub->takeAssistantSyncNotices(), QStringList { told }) << "said in the main window, once";
        if (c.act == Act::edit) {
            EXPECT_EQ(endedMessages, QStringList { told }) << "what the window where it was saved shows";
        }
        if (c.act == Act::remove) {
            EXPECT_TRUE(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.contains(agent.id)) << "still owed";
        }
        bool active = false;
        for (const QJsonObject& record : remoteRecords()) {
            if (record.value(QStringLiteral("agent_id")).toString() == id) {
                active = record.value(QStringLiteral("status")).toString() == QStringLiteral("active");
                EXPECT_EQ(record.value(QStringLiteral("instruction")).toString(),
                    c.changedElsewhere ? elsewhere : QStringLiteral("Keep it short."));
            }
        }
        EXPECT_TRUE(active);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tryRow(c);
    }
}

// What one pass holds back is told in one notice, so that no held change replaces another's
// text in the same moment: every edit and removal named, past a few the rest counted, and a
// removal owed from a document that kept no name counted.
TEST(CustomAgentHeldBackNotice, OnePassTellsEveryHeldChangeTogether)
{
    const QString together = QStringLiteral("These changes stayed on this computer and were not sent to Firebase: {0}. "
        "Firebase lists only its first 200 assistants and these are not among them, so a change made on another device "
        "could not be checked first. Edits stay here, not synced; removals are sent once the listing includes them.");
    const auto all = [&](const QString& list) { return QString(together).replace(QStringLiteral("{0}"), list); };
    struct Case {
        const char* name;
        InterfaceLanguage language;
        QStringList edited;
        QStringList removed;
        int unnamed;
        QString told;
    };
    const Case cases[] {
        { "nothing held", InterfaceLanguage::english, {}, {}, 0, QString() },
        { "one edit", InterfaceLanguage::english, { QStringLiteral("Fill 10") }, {}, 0,
            QStringLiteral("“Fill 10” is saved on this computer but was not sent to Firebase: Firebase lists only its first "
                           "200 assistants and this one is not among them, so a change made on another device could not be "
                           "checked first. It stays here, not synced.") },
        { "one removal", InterfaceLanguage::english, {}, { QStringLiteral("Fill 9") }, 0,
            QStringLiteral("“Fill 9” was removed from this computer, but its removal was not sent to Firebase: Firebase lists "
                           "only its first 200 assistants and this one is not among them, so a change made on another device "
                           "could not be checked first. The removal is sent once the listing includes it.") },
        { "one removal without a name", InterfaceLanguage::english, {}, {}, 1,
            QStringLiteral("An assistant removed from this computer still has its removal unsent to Firebase: Firebase lists "
                           "only its first 200 assistants and this one is not among them, so a change made on another "
                           "device could not be checked first. The removal is sent once the listing includes it.") },
        { "an edit and a removal", InterfaceLanguage::english, { QStringLiteral("Fill 10") }, { QStringLiteral("Fill 9") }, 0,
            all(QStringLiteral("“Fill 10” (edited), “Fill 9” (removed)")) },
        { "two removals", InterfaceLanguage::english, {}, { QStringLiteral("Fill 9"), QStringLiteral("Fill 10") }, 0,
            all(QStringLiteral("“Fill 9” (removed), “Fill 10” (removed)")) },
        { "two of each", InterfaceLanguage::english, { QStringLiteral("A"), QStringLiteral("B") },
            { QStringLiteral("C"), QStringLiteral("D") }, 0,
            all(QStringLiteral("“A” (edited), “B” (edited), “C” (removed), “D” (removed)")) },
        { "a named removal and one without a name", InterfaceLanguage::english, {}, { QStringLiteral("Fill 9") }, 1,
            all(QStringLiteral("“Fill 9” (removed), an assistant removed earlier")) },
        { "removals without names only", InterfaceLanguage::english, {}, {}, 2,
            all(QStringLiteral("2 assistants removed earlier")) },
        { "past a few, the rest counted", InterfaceLanguage::english,
            { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }, { QStringLiteral("D"), QStringLiteral("E") }, 1,
            all(QStringLiteral("“A” (edited), “B” (edited), “C” (edited), 3 more assistants")) },
        { "in German", InterfaceLanguage::german, { QStringLiteral("Fill 10") }, { QStringLiteral("Fill 9") }, 0,
            QStringLiteral("Diese Änderungen sind auf diesem Computer geblieben und wurden nicht an Firebase gesendet: "
                           "„Fill 10“ (bearbeitet), „Fill 9“ (entfernt). Firebase listet nur seine ersten 200 Assistenten, "
                           "und diese sind nicht darunter. Eine Änderung auf einem anderen Gerät konnte daher nicht zuerst "
                           "geprüft werden. Bearbeitungen bleiben hier, nicht synchronisiert; das Löschen wird gesendet, "
                           "sobald die Liste sie enthält.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CustomAgentRemoteSync::heldBackNotice(c.language, c.edited, c.removed, c.unnamed), c.told);
    }
}

// One pass that meets owed edits and owed removals past the listing's page tells them all in
// one notice, where the person is and on the status line; told in this run, they are not told
// again by the next pass.
TEST_F(CustomAgentRemoteSyncTest, APassTellsItsHeldEditsAndRemovalsInOneNotice)
{
    fillTheListingsPage();
    ExpressionWorkspace workspace = t.hub->userData().workspace();
    QList<QUuid> edited;
    for (const QString& name : { QStringLiteral("Fill 10"), QStringLiteral("Fill 11") }) {
        ExpressionAgent agent = testing::customAgent(name);
        putRemote(testing::remoteRecord(agent, QStringLiteral("active")));
        agent.instructions = QStringLiteral("Written offline.");
        agent.remoteSyncState = State::failedUpdate;
        workspace.agents.append(agent);
        edited.append(agent.id);
    }
    // One removal made by this build, its name kept beside it; one owed from an older document.
    const ExpressionAgent named = testing::customAgent(QStringLiteral("Fill 9"));
    const ExpressionAgent older = testing::customAgent(QStringLiteral("Fill 8"));
    for (const ExpressionAgent& removed : { named, older }) {
        putRemote(testing::remoteRecord(removed, QStringLiteral("active")));
        workspace.pendingRemoteDeletedAgentIDs.insert(removed.id);
    }
    workspace.pendingRemoteDeleteBases.insert(named.id, { std::nullopt, QStringLiteral("digest"), std::nullopt, named.name });
    t.hub->userData().setWorkspace(workspace);
    (void)t.hub->takeAssistantSyncNotices();
    const QStringList writesBefore = writeLog();

    runPass();
    ASSERT_TRUE(testing::waitUntil([&] { return sync->runningTaskCount() == 0; }, "the pass's work"));
    const QString told = CustomAgentRemoteSync::heldBackNotice(InterfaceLanguage::english,
        { QStringLiteral("Fill 10"), QStringLiteral("Fill 11") }, { QStringLiteral("Fill 9") }, 1);
    EXPECT_EQ(t.hub->takeAssistantSyncNotices(), QStringList { told }) << "one notice, said once";
    EXPECT_EQ(t.hub->runtimeStatus().statusMessage(), told);
    EXPECT_TRUE(told.contains(QStringLiteral("“Fill 9” (removed)"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("an assistant removed earlier"))) << told.toStdString();
    EXPECT_EQ(writeLog(), writesBefore) << "nothing written unchecked";
    for (const QUuid& id : edited)
        EXPECT_EQ(local(id)->remoteSyncState, State::failedUpdate);
    EXPECT_TRUE(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.contains(named.id));
    EXPECT_TRUE(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.contains(older.id));

    runPass();
    ASSERT_TRUE(testing::waitUntil([&] { return sync->runningTaskCount() == 0; }, "the next pass's work"));
    EXPECT_EQ(t.hub->takeAssistantSyncNotices(), QStringList {}) << "told once a run";
    EXPECT_EQ(writeLog(), writesBefore);
    for (const QUuid& id : edited)
        EXPECT_EQ(local(id)->remoteSyncState, State::failedUpdate) << "still owed";
}

TEST_F(CustomAgentRemoteSyncTest, APassScheduledAgainWhileTheBackendListsIsCancelledAndAppliesNothing)
{
    putRemote(testing::remoteRecord(testing::customAgent(QStringLiteral("Remote")), QStringLiteral("active")));
    agents.scriptNext(QStringLiteral("agent_list"), Fault::held);
    t.hub->scheduleRemoteAgentSync();
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the held listing"));
    ASSERT_TRUE(t.hub->userData().synchronizingRemoteAgentsGeneration());
    const qsizetype listsBefore = listCount();
    const int passesBefore = sync->finishedPassCount();
    // The new pass finds the old one's mark and ends at once; the old one stops at its check.
    t.hub->scheduleRemoteAgentSync();
    ASSERT_TRUE(testing::waitUntil([&] { return sync->finishedPassCount() == passesBefore + 1; }, "the new pass's end"));
    EXPECT_EQ(sync->runningTaskCount(), 1);
    backend.releaseHeld();
    ASSERT_TRUE(testing::waitUntil([&] { return sync->finishedPassCount() == passesBefore + 2; }, "the old pass's end"));
    EXPECT_EQ(listCount(), listsBefore);
    EXPECT_TRUE(t.hub->userData().workspace().userCustomAgents().isEmpty());
    EXPECT_FALSE(t.hub->userData().synchronizingRemoteAgentsGeneration());
    // The next pass reconciles.
    runPass();
    EXPECT_EQ(t.hub->userData().workspace().userCustomAgents().size(), 1);
}

// A change saved here that had not reached the backend when the other device deleted the
// assistant is the person's newest text: the listing that no longer holds the assistant never
// takes it away; its owed upload makes it again with that text, and the person is told, in the
// main window too. Whether the other device's delete was soft or hard, whether the change was an
// edit cut off by the outage or a create whose answer was lost.
TEST_F(CustomAgentRemoteSyncTest, AChangeNotYetSentOutlivesTheOtherDevicesDelete)
{
    struct Case {
        const char* name;
        State before;
        bool answerLost; // the write reached the backend, its answer did not come back
        bool hardDelete;
        bool told;
    };
    const Case cases[] {
        { "an edit offline, deleted elsewhere", State::synced, false, false, true },
        { "an edit offline, hard deleted elsewhere", State::synced, false, true, true },
        { "a create whose answer was lost, deleted elsewhere", State::localOnly, true, false, true },
        // Nothing left on the backend tells a create that never arrived from one deleted there:
        // it is made again as any create not yet sent, and nothing is said that could be false.
        { "a create whose answer was lost, hard deleted elsewhere", State::localOnly, true, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpressionAgent agent = testing::customAgent(QString::fromLatin1(c.name).left(20));
        agent.remoteSyncState = c.before;
        if (c.before == State::synced)
            putRemote(testing::remoteRecord(agent, QStringLiteral("active")));
        storeLocally(agent);
        agent.instructions = QStringLiteral("Written here: %1.").arg(QString::fromLatin1(c.name));
        if (c.answerLost)
            agents.scriptNext(QStringLiteral("agent_create_with_pending_files"), Fault::closedUnanswered);
        else
            agents.setOutage(true);
        ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
        ASSERT_TRUE(testing::waitUntil([&] {
            const State state = local(agent.id)->remoteSyncState;
            return !t.hub->remoteCustomAgentSyncTask(agent.id) && (state == State::failedUpdate || state == State::failedCreate);
        }, "the write cut off"));
        agents.setOutage(false);
        ASSERT_TRUE(agents.deleteElsewhere(testing::wireID(agent.id), c.hardDelete));
        t.hub->runtimeStatus().setStatusMessage(QString());
        t.hub->takeAssistantSyncNotices();

        runPass();
        ASSERT_TRUE(local(agent.id)) << agents.log().join(u'|').toStdString();
        ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced && sync->runningTaskCount() == 0; },
            "made again")) << agents.log().join(u'|').toStdString();
        EXPECT_EQ(local(agent.id)->instructions, agent.instructions);
        bool onBackend = false;
        for (const QJsonObject& record : remoteRecords()) {
            if (record.value(QStringLiteral("agent_id")).toString() == testing::wireID(agent.id))
                onBackend = record.value(QStringLiteral("status")).toString() == QLatin1String("active")
                    && record.value(QStringLiteral("instruction")).toString() == agent.instructions;
        }
        EXPECT_TRUE(onBackend);
        const QString told = QStringLiteral("“%1” had been deleted on another device. It was kept here with your changes and saved "
                                            "to Firebase again.")
                                 .arg(agent.name);
        EXPECT_EQ(t.status(), c.told ? told : QString());
        EXPECT_EQ(t.hub->takeAssistantSyncNotices(), c.told ? QStringList { told } : QStringList {});
    }
}

// A save in the editor of an assistant the other device had deleted: the window where the person
// saved says it was kept here, not only the save's "syncing" answer.
TEST_F(CustomAgentRemoteSyncTest, ASaveAfterTheOtherDevicesDeleteIsToldInTheWindowWhereItWasSaved)
{
    MainWindowWithEditor window(*t.hub);
    TarvoRootViewModel& root = window.root;
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Weekly notes"));
    agent.remoteSyncState = State::synced;
    storeLocally(agent);
    root.openAgentEditor(agent);
    ASSERT_TRUE(testing::waitUntil([&] { return root.agentEditorSheet() != nullptr; }, "the editor sheet"));
    qobject_cast<QWidget*>(root.agentEditorSheet())->findChild<QAbstractButton*>(QStringLiteral("save"))->click();
    const QString kept = QStringLiteral("“Weekly notes” had been deleted on another device. It was kept here with your changes "
                                        "and saved to Firebase again.");
    ASSERT_TRUE(window.toastSays(kept, VenkalToastModel::Kind::success));
    EXPECT_EQ(local(agent.id)->remoteSyncState, State::synced);
}

// The backend made the assistant but its answer was lost, and the person edited it since while
// the network was gone: the next pass finds the backend's copy, which is this computer's own
// create, and sends the edit over it instead of taking the older copy for the newest.
TEST_F(CustomAgentRemoteSyncTest, AnEditAfterACreateWhoseAnswerWasLostIsSentOverIt)
{
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Answer lost"));
    storeLocally(agent);
    agents.scriptNext(QStringLiteral("agent_create_with_pending_files"), Fault::closedUnanswered);
    ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
    ASSERT_TRUE(testing::waitUntil([&] {
        return !t.hub->remoteCustomAgentSyncTask(agent.id) && local(agent.id)->remoteSyncState == State::failedCreate;
    }, "the create's answer lost"));
    agents.setOutage(true);
    agent.instructions = QStringLiteral("Edited after the create.");
    ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
    ASSERT_TRUE(testing::waitUntil([&] {
        return !t.hub->remoteCustomAgentSyncTask(agent.id) && local(agent.id)->remoteSyncState == State::failedCreate
            && sync->runningTaskCount() == 0;
    }, "the edit cut off"));
    agents.setOutage(false);

    runPass();
    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced && sync->runningTaskCount() == 0; },
        "settled"));
    ASSERT_EQ(remoteRecords().size(), 1);
    EXPECT_EQ(remoteRecords().first().value(QStringLiteral("instruction")).toString(), agent.instructions);
    EXPECT_EQ(local(agent.id)->instructions, agent.instructions);
    EXPECT_EQ(agents.createCount(testing::wireID(agent.id)), 1);
}

// The backend applied an update of this computer's but its answer was lost, and the person edited
// again: the backend's copy, newer than the time stored here, is this computer's own write, and the
// second edit goes over it; nothing is said of another device.
TEST_F(CustomAgentRemoteSyncTest, AnEditAfterAnUpdateWhoseAnswerWasLostIsSentOverIt)
{
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Weekly report"));
    ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced && sync->runningTaskCount() == 0; },
        "the first upload"));
    agents.scriptNext(QStringLiteral("agent_update"), Fault::closedUnanswered);
    agent.instructions = QStringLiteral("Keep it short. First.");
    ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
    ASSERT_TRUE(testing::waitUntil([&] {
        return !t.hub->remoteCustomAgentSyncTask(agent.id) && local(agent.id)->remoteSyncState == State::failedUpdate
            && sync->runningTaskCount() == 0;
    }, "the update's answer lost"));
    ASSERT_EQ(remoteRecords().first().value(QStringLiteral("instruction")).toString(), agent.instructions);
    t.hub->runtimeStatus().setStatusMessage(QString());

    agent.instructions = QStringLiteral("Keep it short. First. Second.");
    ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced && sync->runningTaskCount() == 0; },
        "the second edit sent")) << agents.log().join(u'|').toStdString();
    ASSERT_EQ(remoteRecords().size(), 1);
    EXPECT_EQ(remoteRecords().first().value(QStringLiteral("instruction")).toString(), agent.instructions);
    EXPECT_EQ(t.hub->userData().workspace().userCustomAgents().size(), 1);
    EXPECT_FALSE(t.status().contains(QStringLiteral("another device"))) << t.status().toStdString();
}

// The sync with its first retry delay set: short, so that a failed pass or write is tried again
// within moments, doubling as it goes (a test waits for the outcome and never for a delay); or an
// hour, so that only something else can bring the retry within a test.
template <long long Milliseconds> class CustomAgentSyncRetryingAfter : public CustomAgentRemoteSyncTest {
protected:
    CustomAgentSyncRetryingAfter()
        : CustomAgentRemoteSyncTest([](CustomAgentRemoteSync::Dependencies& dependencies) {
            dependencies.firstRetryDelay = std::chrono::milliseconds(Milliseconds);
        })
    {
    }
};
using CustomAgentSyncRetryTest = CustomAgentSyncRetryingAfter<5>;
using CustomAgentSyncSlowRetryTest = CustomAgentSyncRetryingAfter<3'600'000>;

// A create, an edit or a removal made while the network is gone goes out once it is back, once,
// whatever failed meanwhile: the write itself, then the passes that try it again, whose listings
// the outage cuts off too. So does an assistant made before signing in, which only a pass
// uploads. Nobody saves again, nothing waits for the next start.
TEST_F(CustomAgentSyncRetryTest, AChangeMadeOfflineIsSentOnceTheNetworkIsBack)
{
    enum class Change { create, edit, removal, madeBeforeSignIn };
    for (const Change change : { Change::create, Change::edit, Change::removal, Change::madeBeforeSignIn }) {
        SCOPED_TRACE(int(change));
        ExpressionAgent agent = testing::customAgent(QStringLiteral("Offline %1").arg(int(change)));
        const QString wire = testing::wireID(agent.id);
        if (change == Change::edit || change == Change::removal)
            storeSynced(agent);
        agents.setOutage(true);
        const qsizetype cutBefore = cutListings();
        if (change == Change::removal) {
            ASSERT_TRUE(t.hub->removeExpressionAgent(agent.id));
        } else if (change == Change::madeBeforeSignIn) {
            storeLocally(agent);
            t.hub->scheduleRemoteAgentSync();
        } else {
            agent.instructions = QStringLiteral("Written offline, change %1.").arg(int(change));
            ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
        }
        // Two passes at least (two listings each) met the outage after the write did; with no
        // server answering, the delay stopped growing at twice the first.
        ASSERT_TRUE(testing::waitUntil([&] { return cutListings() >= cutBefore + 6; }, "passes during the outage"));
        EXPECT_LE(sync->retryDelayGiven(), std::chrono::milliseconds(10));
        agents.setOutage(false);

        const auto backendCopy = [&]() -> std::optional<QJsonObject> {
            for (const QJsonObject& record : remoteRecords()) {
                if (record.value(QStringLiteral("agent_id")).toString() == wire)
                    return record;
            }
            return std::nullopt;
        };
        if (change == Change::removal) {
            ASSERT_TRUE(testing::waitUntil([&] {
                return t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.isEmpty()
                    && t.hub->userData().customAgentRemoteDeleteTasks().isEmpty();
            }, "the removal sent")) << agents.log().join(u'|').toStdString();
            ASSERT_TRUE(backendCopy());
            EXPECT_EQ(backendCopy()->value(QStringLiteral("status")).toString(), QStringLiteral("deleted"));
            EXPECT_EQ(agents.log().filter("agent_delete " + wire + " -> 200").size(), 1);
            EXPECT_FALSE(local(agent.id));
        } else {
            ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced; }, "the change sent"))
                << agents.log().join(u'|').toStdString();
            ASSERT_TRUE(backendCopy());
            EXPECT_EQ(backendCopy()->value(QStringLiteral("instruction")).toString(), agent.instructions);
            EXPECT_EQ(agents.createCount(wire), change == Change::edit ? 0 : 1);
            if (change == Change::edit) {
                EXPECT_EQ(agents.log().filter("agent_update " + wire + " -> 200").size(), 1);
            }
        }
        ASSERT_TRUE(testing::waitUntil([&] { return sync->runningTaskCount() == 0; }, "the writes ended"));
    }
}

// However long no server answers, the next try is never further off than the first delay: the
// change goes out within it of the network's return, with room to spare within the minute that
// a person waits, even when nothing else of the program's reaches a server to say so.
TEST_F(CustomAgentSyncRetryTest, WhileNoServerAnswersEachTryWaitsOnlyTheFirstDelay)
{
    qsizetype cutBefore = 0;
    const ExpressionAgent agent = editedDuringAnOutage(QStringLiteral("During the outage"), QStringLiteral("Written during the outage."), cutBefore);
    for (int pass = 1; pass <= 4; ++pass) {
        ASSERT_TRUE(testing::waitUntil([&] { return cutListings() >= cutBefore + 2 * pass && sync->retryIsWaiting(); },
            "a pass cut off by the outage"));
        EXPECT_EQ(sync->retryDelayGiven(), std::chrono::milliseconds(5)) << "after pass " << pass;
    }
    agents.setOutage(false);
    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced && sync->runningTaskCount() == 0; },
        "the change sent"));
}

// A long outage is no refusal: the passes that met no server leave the delay where a refusal
// would find it short. A backend that answers 502 once as the network comes back (still coming
// up) gets the change on the next retry, not after the minutes that the doubling of every
// offline pass had reached.
TEST_F(CustomAgentSyncRetryTest, TheFirstRefusalAfterALongOutageIsRetriedSoon)
{
    qsizetype cutBefore = 0;
    const ExpressionAgent agent = editedDuringAnOutage(QStringLiteral("After the outage"), QStringLiteral("Written during a long outage."), cutBefore);
    // Enough passes that doubling each of them would have passed the cap many times over.
    ASSERT_TRUE(testing::waitUntil([&] { return cutListings() >= cutBefore + 16; }, "passes during the outage"));
    agents.scriptNext(QStringLiteral("agent_list"), Fault::emptyBadGateway);
    agents.setOutage(false);

    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced; }, "the change sent"))
        << agents.log().join(u'|').toStdString();
    EXPECT_FALSE(agents.log().filter(QStringLiteral("-> 502")).filter(QStringLiteral("agent_list")).isEmpty()) << agents.log().join(u'|').toStdString();
    // The retry after the refusal waited what a first refusal waits, at most twice the first delay.
    EXPECT_LE(sync->retryDelayGiven(), std::chrono::milliseconds(10));
    EXPECT_EQ(agents.log().filter("agent_update " + testing::wireID(agent.id) + " -> 200").size(), 1);
    ASSERT_TRUE(testing::waitUntil([&] { return sync->runningTaskCount() == 0; }, "the writes ended"));
}

// With the network gone, the pass that sends the owed change again waits; the first answer a
// server gives to any request of the program's (a dictation, a token) says the network is back,
// and the change goes out then, not at the end of the delay. After a server's refusal the
// network was never gone: an answer elsewhere changes nothing, and the delay holds.
TEST_F(CustomAgentSyncSlowRetryTest, AnAnswerAfterTheNetworkWasGoneSendsTheOwedChangeAtOnce)
{
    backend.server().route("GET", "/__ping", [](const testing::LoopbackHttpRequest&) {
        return testing::LoopbackHttpResponse::json(200, "{}");
    });
    struct Case {
        const char* name;
        bool outage;
        bool sentAtOnce;
    };
    const Case cases[] { { "the network was gone", true, true }, { "the backend refused", false, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpressionAgent agent = testing::customAgent(QString::fromLatin1(c.name).left(20));
        agent.remoteSyncState = State::synced;
        putRemote(testing::remoteRecord(agent, QStringLiteral("active")));
        storeLocally(agent);
        if (c.outage)
            agents.setOutage(true);
        else
            agents.scriptNext(QStringLiteral("agent_update"), Fault::emptyBadGateway);
        agent.instructions = QStringLiteral("Saved while %1.").arg(QString::fromLatin1(c.name));
        ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
        ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::failedUpdate; }, "the failure"));
        ASSERT_TRUE(sync->retryIsWaiting());
        agents.setOutage(false);

        std::unique_ptr<QNetworkReply> ping(t.hub->sharedNetworkSession()->get(QNetworkRequest(backend.server().url(QStringLiteral("/__ping")))));
        ASSERT_TRUE(testing::waitUntil([&] { return ping->isFinished(); }, "the other request"));
        EXPECT_EQ(sync->retryIsWaiting(), !c.sentAtOnce);
        if (c.sentAtOnce) {
            ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced; }, "sent at once"));
        } else {
            EXPECT_EQ(local(agent.id)->remoteSyncState, State::failedUpdate);
        }
    }
}

// The network comes back while a pass (the account's, a start's) waits for the backend: that pass
// sends the owed change. The waiting retry does not cancel it for one of its own, which would
// find the first one's mark and do nothing, leaving the change unsent.
TEST_F(CustomAgentSyncSlowRetryTest, ARetryLeavesAPassUnderWayToSendTheOwedChange)
{
    backend.server().route("GET", "/__ping", [](const testing::LoopbackHttpRequest&) {
        return testing::LoopbackHttpResponse::json(200, "{}");
    });
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Under way"));
    agent.remoteSyncState = State::synced;
    putRemote(testing::remoteRecord(agent, QStringLiteral("active")));
    storeLocally(agent);
    agents.setOutage(true);
    agent.instructions = QStringLiteral("Saved while the network was gone.");
    ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::failedUpdate; }, "the failure"));
    agents.setOutage(false);
    agents.scriptNext(QStringLiteral("agent_list"), Fault::held);
    t.hub->scheduleRemoteAgentSync();
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the pass waiting for the backend"));

    std::unique_ptr<QNetworkReply> ping(t.hub->sharedNetworkSession()->get(QNetworkRequest(backend.server().url(QStringLiteral("/__ping")))));
    ASSERT_TRUE(testing::waitUntil([&] { return ping->isFinished(); }, "the other request"));
    EXPECT_FALSE(sync->retryIsWaiting());
    backend.releaseHeld();
    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced; }, "sent by the pass"))
        << agents.log().join(u'|').toStdString();
}

// Behind a proxy or a router that holds connections while the network past it is gone, the
// listings of a pass sent then hang until the transport gives up, long after the network is
// back. They are sent again: at once when a server answers any other request, or after the
// first retry delay when nothing else does; the owed change then goes out once, without the
// hanging requests ever being answered.
TEST_F(CustomAgentSyncSlowRetryTest, AListingLeftHangingByTheNetworksLossIsSentAgainWhenAServerAnswers)
{
    backend.server().route("GET", "/__ping", [](const testing::LoopbackHttpRequest&) {
        return testing::LoopbackHttpResponse::json(200, "{}");
    });
    qsizetype cutBefore = 0;
    const ExpressionAgent agent = editedDuringAnOutage(QStringLiteral("Held listing"), QStringLiteral("Saved behind a held proxy."), cutBefore);
    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::failedUpdate; }, "the failure"));
    agents.setHeldOutage(true);
    t.hub->scheduleRemoteAgentSync();
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 2; }, "the pass's listings hanging"));
    agents.setHeldOutage(false);

    std::unique_ptr<QNetworkReply> ping(t.hub->sharedNetworkSession()->get(QNetworkRequest(backend.server().url(QStringLiteral("/__ping")))));
    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced; }, "the change sent"))
        << agents.log().join(u'|').toStdString();
    EXPECT_EQ(agents.log().filter("agent_update " + testing::wireID(agent.id) + " -> 200").size(), 1);
    ASSERT_EQ(remoteRecords().size(), 1);
    EXPECT_EQ(remoteRecords().front().value(QStringLiteral("instruction")).toString(), agent.instructions);
}

class CustomAgentSyncHangingListingTest : public CustomAgentRemoteSyncTest {
protected:
    CustomAgentSyncHangingListingTest()
        : CustomAgentRemoteSyncTest([](CustomAgentRemoteSync::Dependencies& dependencies) {
            dependencies.firstRetryDelay = std::chrono::milliseconds(5);
            // Long enough for a listing to reach the backend on a busy machine before it is sent again.
            dependencies.hangingListingDelay = std::chrono::seconds(2);
        })
    {
    }
};

TEST_F(CustomAgentSyncHangingListingTest, AListingLeftHangingByTheNetworksLossIsSentAgainWhenNothingElseAnswers)
{
    qsizetype cutBefore = 0;
    const ExpressionAgent agent = editedDuringAnOutage(QStringLiteral("Held, no answer"), QStringLiteral("Saved behind a held proxy."), cutBefore);
    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::failedUpdate; }, "the failure"));
    agents.setHeldOutage(true);
    // Sent again while the outage holds them too: the pass lives on, listing anew each delay.
    ASSERT_TRUE(testing::waitUntil([&] { return agents.log().filter(QStringLiteral("agent_list -> outage held")).size() >= 3; },
        "listings sent again during the held outage"));
    agents.setHeldOutage(false);

    ASSERT_TRUE(testing::waitUntil([&] { return local(agent.id)->remoteSyncState == State::synced; }, "the change sent"))
        << agents.log().join(u'|').toStdString();
    EXPECT_EQ(agents.log().filter("agent_update " + testing::wireID(agent.id) + " -> 200").size(), 1);
    ASSERT_EQ(remoteRecords().size(), 1);
    EXPECT_EQ(remoteRecords().front().value(QStringLiteral("instruction")).toString(), agent.instructions);
}

class CustomAgentSyncFirstHeldListingTest : public CustomAgentRemoteSyncTest {
protected:
    CustomAgentSyncFirstHeldListingTest()
        : CustomAgentRemoteSyncTest([](CustomAgentRemoteSync::Dependencies& dependencies) {
            // No retry within the test: only the held read's own sending again can deliver.
            dependencies.firstRetryDelay = std::chrono::hours(1);
            dependencies.hangingListingDelay = std::chrono::seconds(2);
        })
    {
    }
};

// The network goes behind a proxy that holds connections, and the first request to meet it is
// the read an edit or a removal makes of the backend's copy: no failure yet says the network is
// gone, and nothing else answers. Once it is back, the change goes out without waiting for the
// transport's limit, once; the held read itself is never answered.
TEST_F(CustomAgentSyncFirstHeldListingTest, AReadHeldFromTheFirstRequestIsSentAgainAndTheChangeGoesOut)
{
    for (const bool removal : { false, true }) {
        SCOPED_TRACE(removal ? "removal" : "edit");
        ExpressionAgent agent = testing::customAgent(removal ? QStringLiteral("Removed, held") : QStringLiteral("Edited, held"));
        storeSynced(agent);
        const QString wire = testing::wireID(agent.id);
        // The row before was answered once its network was back, as the hub's session would tell.
        sync->networkAnswered();
        const auto heldCalls = [&] { return agents.log().filter(QStringLiteral("agent_list -> outage held")).size(); };
        const qsizetype heldBefore = heldCalls();
        agents.setHeldOutage(true);
        if (removal) {
            ASSERT_TRUE(t.hub->removeExpressionAgent(agent.id));
        } else {
            agent.instructions = QStringLiteral("Saved as the proxy held.");
            ASSERT_TRUE(t.hub->upsertExpressionAgent(agent));
        }
        ASSERT_TRUE(testing::waitUntil([&] { return heldCalls() > heldBefore; }, "the read held"));
        agents.setHeldOutage(false);
        const QString write = (removal ? QStringLiteral("agent_delete ") : QStringLiteral("agent_update ")) + wire + QStringLiteral(" -> 200");
        ASSERT_TRUE(testing::waitUntil([&] { return agents.log().filter(write).size() >= 1 && sync->runningTaskCount() == 0; },
            "the change sent")) << agents.log().join(u'|').toStdString();
        EXPECT_EQ(agents.log().filter(write).size(), 1);
        for (const QJsonObject& record : remoteRecords()) {
            if (record.value(QStringLiteral("agent_id")).toString() != wire)
                continue;
            if (removal)
                EXPECT_EQ(record.value(QStringLiteral("status")).toString(), QStringLiteral("deleted"));
            else
                EXPECT_EQ(record.value(QStringLiteral("instruction")).toString(), agent.instructions);
        }
        if (!removal)
            EXPECT_EQ(local(agent.id)->remoteSyncState, State::synced);
        else
            EXPECT_FALSE(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.contains(agent.id));
    }
}

// Whose session the tokens come from, as the test plays it.
struct PlayedSession {
    QString token = QStringLiteral("agent-token");
    std::optional<QString> owner = QStringLiteral("ana");
};

QCoro::Task<Result<QString, IdentityOperationError>> playedToken(std::shared_ptr<PlayedSession> session)
{
    // A copy of its own: the task's return takes what it is given by move.
    const QString token = session->token;
    co_return token;
}

class CustomAgentSyncSessionTest : public CustomAgentRemoteSyncTest {
protected:
    CustomAgentSyncSessionTest() : CustomAgentSyncSessionTest(std::make_shared<PlayedSession>()) { }
    explicit CustomAgentSyncSessionTest(std::shared_ptr<PlayedSession> played)
        : CustomAgentRemoteSyncTest([played](CustomAgentRemoteSync::Dependencies& dependencies) {
            dependencies.idToken = [played] { return playedToken(played); };
            dependencies.sessionAccount = [played] { return played->owner; };
        })
        , session(std::move(played))
    {
    }
    std::shared_ptr<PlayedSession> session;
};

// Two profiles on one keyring: the other profile's guest took over the stored session before
// this hub adopted it, so the tokens reach that guest's store. Its complete listing lacks this
// account's assistants and holds others: neither removes nor brings anything here; nor is an
// edit or a removal made meanwhile sent there (a removal would meet 404 and count as done): both
// stay owed. Once the session is this account's again, everything settles with its own store.
TEST_F(CustomAgentSyncSessionTest, AnotherAccountsStoreChangesNothingHereAndTakesNothingOfThisOne)
{
    backend.acceptIDToken(QStringLiteral("other-token"), QStringLiteral("account-2"));
    ExpressionAgent mine = testing::customAgent(QStringLiteral("Mine"));
    mine.remoteSyncState = State::synced;
    ExpressionAgent goneHere = testing::customAgent(QStringLiteral("Deleted in my store"));
    goneHere.remoteSyncState = State::synced;
    ExpressionAgent removed = testing::customAgent(QStringLiteral("Removed here"));
    removed.remoteSyncState = State::synced;
    putRemote({ testing::remoteRecord(mine, QStringLiteral("active")), testing::remoteRecord(goneHere, QStringLiteral("deleted")),
        testing::remoteRecord(removed, QStringLiteral("active")) });
    agents.store(QStringLiteral("account-2"),
        testing::remoteRecord(testing::customAgent(QStringLiteral("The other guest's")), QStringLiteral("active")));
    storeLocally(mine);
    storeLocally(goneHere);
    storeLocally(removed);

    session->token = QStringLiteral("other-token");
    session->owner = QStringLiteral("guest-of-the-other-profile");
    runPass();
    EXPECT_TRUE(local(mine.id));
    EXPECT_TRUE(local(goneHere.id));
    EXPECT_EQ(t.hub->userData().workspace().userCustomAgents().size(), 3);
    ExpressionAgent edited = *local(mine.id);
    edited.instructions = QStringLiteral("Edited while the session was the other's.");
    ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
    ASSERT_TRUE(t.hub->removeExpressionAgent(removed.id));
    ASSERT_TRUE(testing::waitUntil([&] {
        return sync->runningTaskCount() == 0 && !t.hub->remoteCustomAgentSyncTask(mine.id)
            && t.hub->userData().customAgentRemoteDeleteTasks().isEmpty();
    }, "the writes ended"));
    EXPECT_TRUE(writeLog().isEmpty()) << writeLog().join(u'|').toStdString();
    EXPECT_EQ(agents.records(QStringLiteral("account-2")).size(), 1);
    EXPECT_EQ(local(mine.id)->remoteSyncState, State::pendingUpdate);
    EXPECT_TRUE(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.contains(removed.id));

    session->token = QStringLiteral("agent-token");
    session->owner = QStringLiteral("ana");
    runPass();
    ASSERT_TRUE(testing::waitUntil([&] {
        return sync->runningTaskCount() == 0 && t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.isEmpty()
            && local(mine.id)->remoteSyncState == State::synced;
    }, "settled with this account's store")) << agents.log().join(u'|').toStdString();
    EXPECT_FALSE(local(goneHere.id));
    for (const QJsonObject& record : remoteRecords()) {
        const QString id = record.value(QStringLiteral("agent_id")).toString();
        if (id == testing::wireID(mine.id)) {
            EXPECT_EQ(record.value(QStringLiteral("instruction")).toString(), edited.instructions);
        }
        if (id == testing::wireID(removed.id)) {
            EXPECT_EQ(record.value(QStringLiteral("status")).toString(), QStringLiteral("deleted"));
        }
    }
}

// An edit and a removal are owed while the network is gone; the person signs out, and another
// account signs in on this computer. Nothing of the first account's goes to the other's store,
// nor is any of it lost: when the first account signs in again, its owed changes reach its own
// store, once.
TEST_F(CustomAgentSyncSessionTest, ChangesOwedWhenTheAccountChangesReachOnlyTheirOwnStoreWhenItIsBack)
{
    backend.acceptIDToken(QStringLiteral("other-token"), QStringLiteral("account-2"));
    ExpressionAgent edited = testing::customAgent(QStringLiteral("Edited offline"));
    storeSynced(edited);
    ExpressionAgent removed = testing::customAgent(QStringLiteral("Removed offline"));
    storeSynced(removed);
    const QJsonObject othersOwn = testing::remoteRecord(testing::customAgent(QStringLiteral("Bea's own")), QStringLiteral("active"));
    agents.store(QStringLiteral("account-2"), othersOwn);

    agents.setOutage(true);
    edited.instructions = QStringLiteral("Written offline before signing out.");
    ASSERT_TRUE(t.hub->upsertExpressionAgent(edited));
    ASSERT_TRUE(t.hub->removeExpressionAgent(removed.id));
    ASSERT_TRUE(testing::waitUntil([&] {
        return sync->runningTaskCount() == 0 && local(edited.id)->remoteSyncState == State::failedUpdate
            && t.hub->userData().customAgentRemoteDeleteTasks().isEmpty();
    }, "both cut off"));
    ASSERT_TRUE(t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.contains(removed.id));

    const qsizetype writesBefore = writeLog().size();
    t.hub->handleFirebaseSessionChange(std::nullopt);
    agents.setOutage(false);
    session->token = QStringLiteral("other-token");
    session->owner = QStringLiteral("bea");
    t.hub->handleFirebaseSessionChange(FirebaseAuthenticatedUser { QStringLiteral("bea"), std::nullopt, std::nullopt, false });
    ASSERT_TRUE(testing::waitUntil([&] {
        const QList<ExpressionAgent> custom = t.hub->userData().workspace().userCustomAgents();
        return sync->runningTaskCount() == 0 && custom.size() == 1 && custom.first().name == QStringLiteral("Bea's own");
    }, "the other account's assistants taken"));
    EXPECT_EQ(agents.records(QStringLiteral("account-2")), QList<QJsonObject> { othersOwn });
    EXPECT_EQ(writeLog().mid(writesBefore), QStringList {}) << "nothing written while the other account is signed in";

    session->token = QStringLiteral("agent-token");
    session->owner = QStringLiteral("ana");
    t.signIn();
    ASSERT_TRUE(testing::waitUntil([&] {
        const std::optional<ExpressionAgent> back = local(edited.id);
        return sync->runningTaskCount() == 0 && back && back->remoteSyncState == State::synced
            && t.hub->userData().workspace().pendingRemoteDeletedAgentIDs.isEmpty();
    }, "the owed changes settled with the first account's store")) << agents.log().join(u'|').toStdString();
    EXPECT_EQ(local(edited.id)->instructions, edited.instructions);
    EXPECT_FALSE(local(removed.id));
    for (const QJsonObject& record : remoteRecords()) {
        const QString id = record.value(QStringLiteral("agent_id")).toString();
        if (id == testing::wireID(edited.id)) {
            EXPECT_EQ(record.value(QStringLiteral("instruction")).toString(), edited.instructions);
        }
        if (id == testing::wireID(removed.id)) {
            EXPECT_EQ(record.value(QStringLiteral("status")).toString(), QStringLiteral("deleted"));
        }
    }
    EXPECT_EQ(agents.log().filter("agent_update " + testing::wireID(edited.id) + " -> 200").size(), 1);
    EXPECT_EQ(agents.log().filter("agent_delete " + testing::wireID(removed.id) + " -> 200").size(), 1);
    EXPECT_EQ(agents.records(QStringLiteral("account-2")), QList<QJsonObject> { othersOwn });
}

// What a pass changes on its own (texts cut on import, a shortcut gone with its assistant) is
// said in the main window, not only on the tray's status line: at once while the window shows,
// at its next showing when it was closed, and once.
TEST_F(CustomAgentRemoteSyncTest, WhatAPassChangesOnItsOwnIsSaidInTheMainWindow)
{
    MainWindowWithEditor window(*t.hub, false);
    TarvoRootViewWidget& view = window.view;
    const auto toastSays = [&](const QString& message) { return window.toastSays(message); };
    ExpressionAgent cut = testing::customAgent(QStringLiteral("Notes"));
    QJsonObject cutRecord = testing::remoteRecord(cut, QStringLiteral("active"));
    cutRecord.insert(QStringLiteral("name"), QString::fromUtf8("Notes\u200b"));
    putRemote(cutRecord);
    runPass();
    ASSERT_TRUE(local(cut.id));
    const QString imported
        = QString::fromUtf8("These assistants from Firebase were shortened or cleaned to fit the editor's limits: “Notes”.");
    // Closed while the pass ran: said when the window opens.
    EXPECT_FALSE(VenkalToastPresenter::shown(view));
    view.show();
    ASSERT_TRUE(toastSays(imported));

    ExpressionAgent withShortcut = *local(cut.id);
    withShortcut.shortcut = Hotkey { 40, Hotkey::option };
    t.hub->persistExpressionAgentLocally(withShortcut, std::nullopt);
    ASSERT_TRUE(agents.deleteElsewhere(testing::wireID(cut.id), false));
    runPass();
    ASSERT_FALSE(local(cut.id));
    ASSERT_TRUE(toastSays(QStringLiteral("These assistants were deleted in Firebase and are gone from this computer, their "
                                         "shortcuts with them: “Notes” (%1).")
                              .arg(withShortcut.shortcut.displayString())));
    EXPECT_TRUE(t.hub->takeAssistantSyncNotices().isEmpty());
}

// Only a test build's internal test run shortens the first retry; a release build (whose test
// backend is no loopback one) keeps the standard delay whatever it is handed.
TEST(CustomAgentSyncRetryDelay, AShorterFirstRetryIsTakenOnlyInATestBuildsInternalTestModeAndOnlyAsMilliseconds)
{
    using std::chrono::milliseconds;
    const milliseconds standard = CustomAgentRemoteSync::standardFirstRetryDelay;
    const QString loopback = QStringLiteral("http://127.0.0.1:8787");
    const struct {
        std::optional<QString> handed;
        bool internalTestMode;
        QString buildTestOrigin;
        milliseconds first;
    } cases[] = {
        { QStringLiteral("1500"), true, loopback, milliseconds(1500) },
        { QStringLiteral(" 1500 "), true, loopback, milliseconds(1500) },
        { QStringLiteral("1"), true, loopback, milliseconds(1) },
        { QStringLiteral("1500"), false, loopback, standard },
        { QStringLiteral("1500"), true, QStringLiteral("https://test.example.com"), standard },
        { QStringLiteral("1500"), true, QString(), standard },
        { std::nullopt, true, loopback, standard },
        { QStringLiteral(""), true, loopback, standard },
        { QStringLiteral("1.5s"), true, loopback, standard },
        { QStringLiteral("0"), true, loopback, standard },
        { QStringLiteral("-1"), true, loopback, standard },
        // Never longer than the program's own delay.
        { QString::number(standard.count() + 1), true, loopback, standard },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CustomAgentRemoteSync::effectiveFirstRetryDelay(c.handed, c.internalTestMode, c.buildTestOrigin), c.first)
            << c.handed.value_or(QStringLiteral("(unset)")).toStdString() << " " << c.internalTestMode << " "
            << c.buildTestOrigin.toStdString();
    }
}

TEST(RemoteAgentMapping, TheBackendsVocabularyReadBack)
{
    using namespace remote_agent_mapping;
    const std::pair<const char*, std::optional<ExpressionAgentMode>> modes[] = {
        { "polish", ExpressionAgentMode::polish }, { " Smart_Reply ", ExpressionAgentMode::reply },
        { "smart_translate", ExpressionAgentMode::translate }, { "quick_commands", ExpressionAgentMode::smartProcessing },
        { "pro_assistant", ExpressionAgentMode::write }, { "voice_workflow", ExpressionAgentMode::workflow },
        { "write", std::nullopt },
    };
    for (const auto& [word, mode] : modes)
        EXPECT_EQ(localMode(QString::fromLatin1(word)), mode) << word;

    const std::pair<const char*, std::optional<TranslationTargetLanguage>> targets[] = {
        { "", std::nullopt }, { "auto", std::nullopt }, { "en", std::nullopt },
        { "english", TranslationTargetLanguage::english }, { "De-CH", TranslationTargetLanguage::swissGerman },
        { "swiss german", TranslationTargetLanguage::swissGerman }, { "sv-se", TranslationTargetLanguage::swedish },
        { "ru", TranslationTargetLanguage::russian }, { "swissgerman", TranslationTargetLanguage::swissGerman },
    };
    for (const auto& [word, target] : targets)
        EXPECT_EQ(localTranslationLanguage(QString::fromLatin1(word)), target) << word;

    const std::pair<const char*, ExpressionInputLanguage> inputs[] = {
        { "auto", ExpressionInputLanguage::automatic }, { "", ExpressionInputLanguage::automatic },
        { "sv-se", ExpressionInputLanguage::swedish }, { "Korean", ExpressionInputLanguage::korean },
        { "klingon", ExpressionInputLanguage::automatic }, { "de-ch", ExpressionInputLanguage::automatic },
    };
    for (const auto& [word, input] : inputs)
        EXPECT_EQ(localInputLanguage(QString::fromLatin1(word)), input) << word;
}

TEST(RemoteAgentMapping, ARecordBecomesASyncedCustomAssistantWithoutShortcut)
{
    FirebaseRemoteAgentRecord record;
    record.agentID = QStringLiteral("abcdefabcdef4bcdaefabcdefabcdefa");
    record.name = QStringLiteral(" Brief ");
    record.agentType = QStringLiteral("pro_assistant");
    record.instruction = QStringLiteral("Write briefs.");
    record.outputLanguage = QStringLiteral("de-ch");
    record.origin = QStringLiteral("official_market");
    record.sourceTemplateHash = QStringLiteral("  ");
    record.sourceOfficialAgentID = QStringLiteral("brief-v1");
    const QDateTime now(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    const QString untitled = QStringLiteral("Untitled assistant");
    const std::optional<ExpressionAgent> agent = remote_agent_mapping::localExpressionAgentRecord(record, untitled, now);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->id, QUuid::fromString(QStringLiteral("ABCDEFAB-CDEF-4BCD-AEFA-BCDEFABCDEFA")));
    EXPECT_EQ(agent->name, QStringLiteral(" Brief "));
    EXPECT_EQ(agent->mode, ExpressionAgentMode::write);
    EXPECT_EQ(agent->outputLength, ExpressionOutputLength::detailed);
    EXPECT_EQ(agent->accent, ExpressionAgentAccent::amber);
    EXPECT_EQ(agent->symbol, QStringLiteral("doc.text.fill"));
    EXPECT_EQ(agent->translationTargetLanguage, TranslationTargetLanguage::swissGerman);
    EXPECT_TRUE(agent->shortcut.isOff());
    EXPECT_EQ(agent->remoteSyncState, ExpressionAgentRemoteSyncState::synced);
    EXPECT_EQ(agent->origin, ExpressionAgentOrigin::officialMarket);
    EXPECT_EQ(agent->sourceOfficialAgentID, QStringLiteral("brief-v1"));
    EXPECT_FALSE(agent->sourceTemplateHash);
    EXPECT_EQ(agent->createdAt, now);
    EXPECT_EQ(agent->sortOrder, -1);
    EXPECT_FALSE(agent->workflowAppsEnabled);

    record.agentType = QStringLiteral("voice_workflow");
    record.origin = QStringLiteral("elsewhere");
    EXPECT_TRUE(remote_agent_mapping::localExpressionAgentRecord(record, untitled, now)->workflowAppsEnabled);
    EXPECT_EQ(remote_agent_mapping::localExpressionAgentRecord(record, untitled, now)->origin, ExpressionAgentOrigin::custom);
    record.agentType = QStringLiteral("unknown");
    EXPECT_FALSE(remote_agent_mapping::localExpressionAgentRecord(record, untitled, now));
    record.agentType = QStringLiteral("polish");
    record.agentID = QStringLiteral("not-an-id");
    EXPECT_FALSE(remote_agent_mapping::localExpressionAgentRecord(record, untitled, now));
}

// A listing's texts are outside input: bounded and cleaned as the editor bounds what a person
// types, nothing left in them that shows them other than they are, and a record with no name
// left is taken under the untitled name (a blank card would say nothing, and dropping it would
// lose its instructions).
TEST(RemoteAgentRecordMapping, AListingsTextsAreBoundedAndCleanedAsTheEditorBoundsThem)
{
    FirebaseRemoteAgentRecord record;
    record.agentID = QStringLiteral("ABCDEFAB-CDEF-4BCD-AEFA-BCDEFABCDEFA");
    record.agentType = QStringLiteral("polish");
    struct Case {
        const char* what;
        QString name;
        QString instruction;
        std::optional<QString> readName;
        qsizetype instructionLength;
        std::optional<QString> readInstruction = std::nullopt;
    };
    const Case cases[] {
        { "a long name and instructions are cut", QString(100'000, u'n'), QString(100'000, u'i'), QString(20, u'n'), 1000 },
        { "control characters go, a line break in the name is a space", QStringLiteral("Tab\u0001le\nname"),
            QStringLiteral("Line one\nline\u001b two"), QStringLiteral("Table name"), 17 },
        { "a direction override cannot turn the name around", QStringLiteral("name\u202eevil"), QStringLiteral("x"),
            QStringLiteral("nameevil"), 1 },
        { "no name left takes the untitled name", QStringLiteral(" \u0002\u202e\u200b "), QStringLiteral("x"),
            QStringLiteral("Untitled"), 1 },
        { "an empty name takes the untitled name", QString(), QStringLiteral("x"), QStringLiteral("Untitled"), 1 },
        { "a name of letters that show nothing takes the untitled name",
            QStringLiteral("\u3164 \u2800\u2800\u115f\u1160\uffa0\u00a0\u3000"), QStringLiteral("x"), QStringLiteral("Untitled"), 1 },
        { "a name with one visible letter among them keeps them", QStringLiteral("\u3164a\u2800"), QStringLiteral("x"),
            QStringLiteral("\u3164a\u2800"), 1 },
        { "an override in the instructions goes, their line breaks stay", QStringLiteral("n"),
            QStringLiteral("\u202ebidi override\u202c\nline two\u2067x\u2069"), QStringLiteral("n"), 23,
            QStringLiteral("bidi override\nline two") + QStringLiteral("x") },
        { "zero-width space, byte-order mark and marks go from the name", QStringLiteral("\ufeffNa\u200bme\u200f"),
            QStringLiteral("Do\u200bit\u2060."), QStringLiteral("Name"), 5, QStringLiteral("Doit.") },
        { "the joiners of an emoji and of a script stay",
            QStringLiteral("\U0001F469\u200D\U0001F4BB \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"),
            QStringLiteral("x"), QStringLiteral("\U0001F469\u200D\U0001F4BB \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"), 1 },
    };
    for (const Case& c : cases) {
        record.name = c.name;
        record.instruction = c.instruction;
        const std::optional<ExpressionAgent> agent = remote_agent_mapping::localExpressionAgentRecord(record, QStringLiteral("Untitled"));
        ASSERT_EQ(agent.has_value(), c.readName.has_value()) << c.what;
        if (!agent)
            continue;
        EXPECT_EQ(agent->name, *c.readName) << c.what;
        EXPECT_EQ(agent->instructions.size(), c.instructionLength) << c.what;
        if (c.readInstruction) {
            EXPECT_EQ(agent->instructions, *c.readInstruction) << c.what;
        }
    }
}

} // namespace
} // namespace venkal
