// The custom assistants of the real program kept in step with the test backend on a private
// desktop (tests/support/desktop/dictation_session.h): a kill while the backend holds the first upload's
// answer, a write whose connection closes unanswered, a computer without assistants of its own
// taking the backend's, a change another device made kept beside the person's save, and an edit
// saved offline kept through the other device's delete, a create, an edit and a delete made
// offline sent once by the program's own retry when the network is back, an edit after a
// kill that lost the answer to the one before it, and an edit and a delete past the backend's
// one listing page held back and told together.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/runner/test_wait.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRect>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <signal.h>

#include <gtest/gtest.h>

namespace venkal::testing {
namespace {

class AssistantSyncEndToEnd : public E2eWindowTest {
protected:
    // The user's own assistants in the workspace document as it stands on disk.
    QList<QJsonObject> storedCustomAssistants() const
    {
        QList<QJsonObject> custom;
        for (const QJsonValue& value : e2eJsonDocument(session->workspaceDocumentPath()).value(QStringLiteral("agents")).toArray()) {
            const QJsonObject agent = value.toObject();
            if (!agent.value(QStringLiteral("isBuiltIn")).toBool() && agent.value(QStringLiteral("origin")).toString() == QLatin1String("custom"))
                custom.append(agent);
        }
        return custom;
    }
    // The backend's log lines that start with `prefix`.
    QStringList backendLog(const QString& prefix)
    {
        QStringList lines;
        if (const std::optional<QJsonObject> agents = session->backendAgents()) {
            for (const QJsonValue& line : agents->value(QStringLiteral("log")).toArray()) {
                if (line.toString().startsWith(prefix))
                    lines.append(line.toString());
            }
        }
        return lines;
    }
    // The person's one assistant, never uploaded and without a shortcut, with the backend's next
    // answer to `operation` scripted as `fault` before the program starts.
    DictationSession::Options oneNewAssistantAndAFault(const QString& operation, const QString& fault)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.customAssistant = DictationSession::Options::CustomAssistant { QStringLiteral("Standup notes"),
            QStringLiteral("Keep standup notes to three lines."), 4294967294u, 0, QString() };
        options.beforeVenkal = [this, operation, fault] {
            const QJsonObject scripted { { QStringLiteral("fault"),
                QJsonObject { { QStringLiteral("operation"), operation }, { QStringLiteral("kind"), fault } } } };
            return session->scriptBackendAgents(scripted) ? QString() : QStringLiteral("the backend refused the fault");
        };
        return options;
    }
    // The program started with the person's "Standup notes", written to the backend with the
    // backend's time kept, and the sign-in stored.
    void startWithStandupNotesSynced(DictationSession::Options options)
    {
        options.customAssistant = DictationSession::Options::CustomAssistant { QStringLiteral("Standup notes"),
            QStringLiteral("Keep standup notes to three lines."), 4294967294u, 0, QString() };
        ASSERT_EQ(start(options), QString());
        ASSERT_TRUE(waitUntil([&] { return theOneAssistantIsSynced() && storedCustomAssistants().first().contains(QStringLiteral("remoteUpdatedAt")); },
            "the assistant written and the backend's time kept"));
        ASSERT_TRUE(waitUntil([&] { return !session->storedSessionAccount().isEmpty(); }, "the stored sign-in"));
    }
    // The stored workspace holds the one assistant, synced.
    bool theOneAssistantIsSynced() const
    {
        const QList<QJsonObject> stored = storedCustomAssistants();
        return stored.size() == 1 && stored.first().value(QStringLiteral("remoteSyncState")).toString() == QLatin1String("synced");
    }
    // Two accounts of the test backend on this computer, the first signed in with "Standup notes"
    // synced.
    void startTwoAccountsWithStandupNotesSynced(const QString& first, const QString& other)
    {
        DictationSession::Options options = sweptAccount(true, e2eBuildSessionOptions(), first);
        options.otherSignedInAccounts = { other };
        startWithStandupNotesSynced(options);
    }
    // The backend's assistants of `account`.
    QJsonArray backendAssistantsOf(const QString& account)
    {
        const std::optional<QJsonObject> agents = session->backendAgents();
        return agents ? agents->value(QStringLiteral("accounts")).toObject().value(account).toArray() : QJsonArray();
    }
    qsizetype backendListings() { return backendLog(QStringLiteral("agent_list")).size(); }
    // An active dictation assistant as the backend's listing holds it, made on another device.
    static QJsonObject listedAssistant(const QString& name, const QString& instruction)
    {
        return QJsonObject { { QStringLiteral("agent_id"), QUuid::createUuid().toString(QUuid::Id128) },
            { QStringLiteral("name"), name }, { QStringLiteral("agent_type"), QStringLiteral("polish") },
            { QStringLiteral("summary"), QString() }, { QStringLiteral("instruction"), instruction },
            { QStringLiteral("input_language"), QStringLiteral("auto") }, { QStringLiteral("output_language"), QStringLiteral("auto") },
            { QStringLiteral("origin"), QStringLiteral("custom") }, { QStringLiteral("status"), QStringLiteral("active") },
            { QStringLiteral("created_at"), QStringLiteral("2026-01-02T08:00:00Z") } };
    }
    // The person opens "Standup notes" in the Studio's Mine, adds `addition` to its style
    // preferences and saves.
    void addToStandupNotesInTheStudio(const QString& addition)
    {
        ASSERT_TRUE(openStudio());
        ASSERT_TRUE(press(*venkal, QStringLiteral("Mine")));
        ASSERT_TRUE(press(*venkal, QStringLiteral("Edit Standup notes"))) << describedNames(*venkal);
        const std::optional<AccessibleTree::Node> sheet = waitForWindowWith(QStringLiteral("Style preferences"));
        ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
        ASSERT_NO_FATAL_FAILURE(typeInto(*sheet, QStringLiteral("Style preferences"), addition));
        ASSERT_NO_FATAL_FAILURE(saveSheet(QStringLiteral("Style preferences")));
    }
    // The person opens `name` in the Studio's Mine, deletes it with the editor's Delete and
    // confirms; the sheet closes.
    void deleteInTheStudio(const QString& name)
    {
        ASSERT_TRUE(openStudio());
        ASSERT_TRUE(press(*venkal, QStringLiteral("Mine")));
        ASSERT_TRUE(press(*venkal, QStringLiteral("Edit ") + name)) << describedNames(*venkal);
        const std::optional<AccessibleTree::Node> sheet = waitForWindowWith(QStringLiteral("Style preferences"));
        ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
        ASSERT_TRUE(press(*sheet, QStringLiteral("Delete")));
        // The question is a dialog inside the sheet, whose own Delete confirms.
        std::optional<AccessibleTree::Node> question;
        ASSERT_TRUE(waitUntil([&] { return (question = tree->firstNamed(*sheet, QStringLiteral("Delete this assistant?"))).has_value(); },
            "the question whether to delete"))
            << describedNames(*sheet);
        ASSERT_TRUE(press(*question, QStringLiteral("Delete"))) << describedNames(*question);
        ASSERT_TRUE(waitUntil([&] { return !windowWith(QStringLiteral("Style preferences")).has_value(); }, "the sheet closed"))
            << session->venkal().output().right(3000).toStdString();
    }
    // The person makes a new dictation assistant in the Studio's Mine with `name` and
    // `instructions` as its style preferences, and saves.
    void createInTheStudio(const QString& name, const QString& instructions)
    {
        ASSERT_TRUE(openStudio());
        ASSERT_TRUE(press(*venkal, QStringLiteral("Mine")));
        ASSERT_TRUE(press(*venkal, QStringLiteral("Create agent"))) << describedNames(*venkal);
        const std::optional<AccessibleTree::Node> sheet = waitForWindowWith(QStringLiteral("Record"));
        ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
        ASSERT_TRUE(press(*sheet, QStringLiteral("AI Dictation")));
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*sheet, QStringLiteral("Style preferences")).has_value(); }, "the AI Dictation tab"));
        ASSERT_NO_FATAL_FAILURE(typeInto(*sheet, QStringLiteral("Name"), name));
        ASSERT_NO_FATAL_FAILURE(typeInto(*sheet, QStringLiteral("Style preferences"), instructions));
        ASSERT_NO_FATAL_FAILURE(saveSheet(QStringLiteral("Style preferences")));
    }
    // The stored assistant named `name`, if the workspace holds it.
    std::optional<QJsonObject> storedAssistantNamed(const QString& name) const
    {
        for (const QJsonObject& agent : storedCustomAssistants()) {
            if (agent.value(QStringLiteral("name")).toString() == name)
                return agent;
        }
        return std::nullopt;
    }
    // The record of `wire` the backend holds in any account.
    std::optional<QJsonObject> backendRecord(const QString& wire)
    {
        for (const QJsonValue& account : session->backendAgents()->value(QStringLiteral("accounts")).toObject()) {
            for (const QJsonValue& value : account.toArray()) {
                if (value.toObject().value(QStringLiteral("agent_id")).toString() == wire)
                    return value.toObject();
            }
        }
        return std::nullopt;
    }
    // The backend's id of a stored assistant: its UUID without hyphens, lower-cased.
    static QString wireID(const QJsonObject& agent)
    {
        return agent.value(QStringLiteral("id")).toString().remove(u'-').toLower();
    }

    // A change the person makes while the network is gone: a new assistant, or an edit or the
    // removal of "Standup notes", which the program starts with, synced.
    enum class OfflineChange { create, edit, remove };
    static constexpr const char* offlineChangeName(OfflineChange change)
    {
        return change == OfflineChange::create ? "create" : change == OfflineChange::edit ? "edit" : "delete";
    }
    // Started for the change, the first retry a second after a failure.
    void startForAnOfflineChange(OfflineChange change)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.environment.insert(QStringLiteral("VENKAL_TEST_ASSISTANT_SYNC_RETRY_MS"), QStringLiteral("1000"));
        if (change != OfflineChange::create)
            options.customAssistant = DictationSession::Options::CustomAssistant { QStringLiteral("Standup notes"),
                QStringLiteral("Keep standup notes to three lines."), 4294967294u, 0, QString() };
        ASSERT_EQ(start(options), QString());
        if (change != OfflineChange::create) {
            ASSERT_TRUE(waitUntil([&] { return theOneAssistantIsSynced(); }, "the assistant written"));
        }
    }
    // Made in the Studio: `created` made with `offline` as its style preferences, or `offline`
    // added to those of "Standup notes", or "Standup notes" deleted.
    void makeInTheStudio(OfflineChange change, const QString& created, const QString& offline)
    {
        if (change == OfflineChange::create) {
            ASSERT_NO_FATAL_FAILURE(createInTheStudio(created, offline));
        } else if (change == OfflineChange::edit) {
            ASSERT_NO_FATAL_FAILURE(addToStandupNotesInTheStudio(QLatin1Char(' ') + offline));
        } else {
            ASSERT_NO_FATAL_FAILURE(deleteInTheStudio(QStringLiteral("Standup notes")));
        }
    }
    // The backend holds the change: the record of `wire` active with `offline` in its
    // instruction, or removed.
    bool offlineChangeOnTheBackend(OfflineChange change, const QString& wire, const QString& offline)
    {
        const std::optional<QJsonObject> record = backendRecord(wire);
        if (change == OfflineChange::remove)
            return !record || record->value(QStringLiteral("status")).toString() == QLatin1String("deleted");
        return record && record->value(QStringLiteral("status")).toString() == QLatin1String("active")
            && record->value(QStringLiteral("instruction")).toString().contains(offline);
    }
    // Nothing is owed here any more: the assistant `name` synced, or no assistant and no removal owed.
    bool offlineChangeSettledHere(OfflineChange change, const QString& name) const
    {
        if (change == OfflineChange::remove)
            return storedCustomAssistants().isEmpty()
                && e2eJsonDocument(session->workspaceDocumentPath()).value(QStringLiteral("pendingRemoteDeletedAgentIDs")).toArray().isEmpty();
        const std::optional<QJsonObject> stored = storedAssistantNamed(name);
        return stored && stored->value(QStringLiteral("remoteSyncState")).toString() == QLatin1String("synced");
    }
    // Before an offline change: the wire ID of the assistant it changes (a created one gets its
    // own once it is stored) and the backend's updates of it so far.
    struct BeforeAnOfflineChange {
        std::optional<QString> wire;
        qsizetype updates = 0;
    };
    BeforeAnOfflineChange beforeAnOfflineChange(OfflineChange change)
    {
        if (change == OfflineChange::create)
            return {};
        const QString wire = wireID(storedCustomAssistants().first());
        return { wire, backendLog(QStringLiteral("agent_update ") + wire + QStringLiteral(" -> 200")).size() };
    }
    // The network back: the change reaches the backend and nothing is owed here any more. How
    // long that took is printed, with `how` the change was made offline.
    void waitForTheChangeOnceTheNetworkIsBack(
        OfflineChange change, const QString& wire, const QString& name, const QString& offline, const char* how)
    {
        ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("outage"), false } }));
        QElapsedTimer sinceTheNetworkCameBack;
        sinceTheNetworkCameBack.start();
        ASSERT_TRUE(waitUntil([&] { return offlineChangeOnTheBackend(change, wire, offline) && offlineChangeSettledHere(change, name); },
            "the change on the backend and settled here"))
            << session->venkal().output().right(4000).toStdString();
        std::fprintf(stdout, "e2e: the %s made offline%s was on the backend %lld ms after the network came back\n", offlineChangeName(change),
            how, static_cast<long long>(sinceTheNetworkCameBack.elapsed()));
        std::fflush(stdout);
    }
    // One write of the change reached the backend; `updatesBefore` were there before the edit.
    void expectTheChangeWrittenOnce(OfflineChange change, const QString& wire, qsizetype updatesBefore)
    {
        switch (change) {
        case OfflineChange::create:
            EXPECT_EQ(session->backendAgents()->value(QStringLiteral("creates")).toObject().value(wire).toInt(), 1);
            EXPECT_EQ(backendLog(QStringLiteral("agent_create_with_pending_files ") + wire).size(), 1);
            break;
        case OfflineChange::edit:
            EXPECT_EQ(backendLog(QStringLiteral("agent_update ") + wire + QStringLiteral(" -> 200")).size(), updatesBefore + 1);
            EXPECT_EQ(session->backendAgents()->value(QStringLiteral("creates")).toObject().value(wire).toInt(), 1);
            break;
        case OfflineChange::remove:
            EXPECT_EQ(backendLog(QStringLiteral("agent_delete ") + wire).size(), 1);
            break;
        }
    }
};

TEST_F(AssistantSyncEndToEnd, AKillWhileTheFirstUploadIsHeldCreatesOnceAndTheRestartEndsSynced)
{
    // The first start's pass fails at a listing, so that nothing is uploaded before the guest
    // account it signed up with is stored by a clean quit (a kill would lose that sign-in too).
    session = std::make_unique<DictationSession>(oneNewAssistantAndAFault(QStringLiteral("agent_list"), QStringLiteral("empty_502")));
    ASSERT_EQ(session->start(), QString());
    ASSERT_EQ(storedCustomAssistants().size(), 1);
    const QJsonObject seeded = storedCustomAssistants().first();
    ASSERT_TRUE(waitUntil([&] { return !backendLog(QStringLiteral("agent_list 200 -> 502")).isEmpty(); }, "the failed pass"));
    ASSERT_TRUE(waitUntil([&] { return !session->storedSessionAccount().isEmpty(); }, "the stored sign-in"));
    const QString account = session->storedSessionAccount();
    EXPECT_TRUE(backendLog(QStringLiteral("agent_create")).isEmpty());

    // The next start's pass uploads it; the backend stores the create and holds its answer.
    const QJsonObject held { { QStringLiteral("fault"),
        QJsonObject { { QStringLiteral("operation"), QStringLiteral("agent_create_with_pending_files") },
            { QStringLiteral("kind"), QStringLiteral("held") } } } };
    ASSERT_TRUE(session->scriptBackendAgents(held));
    ASSERT_EQ(session->restartVenkal(), QString());
    const QString heldCreate = QStringLiteral("agent_create_with_pending_files ") + wireID(seeded) + QStringLiteral(" -> held");
    ASSERT_TRUE(waitUntil([&] { return backendLog(heldCreate).size() == 1; }, "the pass's held create"));
    ASSERT_TRUE(session->killVenkal());
    EXPECT_EQ(session->storedSessionAccount(), account) << "the second start kept the first one's account";

    // Started again, it finds the assistant on the backend and settles it without a second create.
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(waitUntil([&] { return theOneAssistantIsSynced(); }, "the assistant synced after the restart"));
    EXPECT_EQ(storedCustomAssistants().first().value(QStringLiteral("id")), seeded.value(QStringLiteral("id")));
    EXPECT_EQ(backendLog(QStringLiteral("agent_create_with_pending_files ")).size(), 1);
    EXPECT_EQ(session->backendAgents()->value(QStringLiteral("creates")).toObject().value(wireID(seeded)).toInt(), 1);
}

// The backend forgets the guest's session: the next start's pass meets 401, renews the session
// as a dictation does, and the person's assistant goes with them: kept here, and created on the
// renewed guest's backend, never removed for being absent from the new account's listing.
TEST_F(AssistantSyncEndToEnd, APassThatMeetsADeadSessionRenewsItAndKeepsThePersonsAssistants)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.customAssistant = DictationSession::Options::CustomAssistant { QStringLiteral("Standup notes"),
        QStringLiteral("Keep standup notes to three lines."), 4294967294u, 0, QString() };
    session = std::make_unique<DictationSession>(options);
    ASSERT_EQ(session->start(), QString());
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    const QString first = session->storedSessionAccount();
    const auto synced = [&] {
        const QList<QJsonObject> stored = storedCustomAssistants();
        return stored.size() == 1 && stored.first().value(QStringLiteral("remoteSyncState")).toString() == QLatin1String("synced");
    };
    ASSERT_TRUE(waitUntil(synced, "the assistant synced for the first guest"));
    const QJsonObject seeded = storedCustomAssistants().first();
    ASSERT_EQ(session->backendAgents()->value(QStringLiteral("creates")).toObject().value(wireID(seeded)).toInt(), 1);

    ASSERT_TRUE(session->forgetBackendSessions());
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(waitUntil([&] { return !backendLog(QStringLiteral("agent_list -> 401")).isEmpty(); }, "the pass met the dead session"));
    ASSERT_TRUE(waitUntil([&] { return session->backendAgents()->value(QStringLiteral("creates")).toObject().value(wireID(seeded)).toInt() == 2; },
        "the assistant created on the renewed guest's backend"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !session->storedSessionAccount().isEmpty() && session->storedSessionAccount() != first; },
        "the renewed session stored"));
    EXPECT_TRUE(session->venkal().output().contains("custom_agent_sync_session_refused"));
    // The renewed guest's own workspace holds it, synced.
    const QString renewedWorkspace = session->workspaceDocumentPath().replace(
        QStringLiteral(".session.firebase.") + first + QLatin1Char('.'), QStringLiteral(".session.firebase.") + session->storedSessionAccount() + QLatin1Char('.'));
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonValue& value : e2eJsonDocument(renewedWorkspace).value(QStringLiteral("agents")).toArray()) {
            const QJsonObject agent = value.toObject();
            if (agent.value(QStringLiteral("name")).toString() == QLatin1String("Standup notes"))
                return agent.value(QStringLiteral("remoteSyncState")).toString() == QLatin1String("synced");
        }
        return false;
    }, "the assistant kept, synced, in the renewed guest's workspace"));
}

// The backend makes the assistant and the connection closes before its answer: the program does
// not send the create a second time by itself (the network layer would, at once); the next start
// finds the assistant there and settles it, still created once.
TEST_F(AssistantSyncEndToEnd, AWriteLeftUnansweredOnAClosedConnectionIsSentOnce)
{
    session = std::make_unique<DictationSession>(
        oneNewAssistantAndAFault(QStringLiteral("agent_create_with_pending_files"), QStringLiteral("closed_unanswered")));
    ASSERT_EQ(session->start(), QString());
    ASSERT_EQ(storedCustomAssistants().size(), 1);
    const QJsonObject seeded = storedCustomAssistants().first();
    const QString create = QStringLiteral("agent_create_with_pending_files ") + wireID(seeded);
    ASSERT_TRUE(waitUntil([&] { return backendLog(create).size() == 1; }, "the create left unanswered"));
    ASSERT_TRUE(waitUntil([&] { return !session->storedSessionAccount().isEmpty(); }, "the stored sign-in"));

    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(waitUntil([&] { return theOneAssistantIsSynced(); }, "the assistant synced after the restart"));
    EXPECT_EQ(backendLog(create), QStringList({ create + QStringLiteral(" -> closed") }));
    EXPECT_EQ(session->backendAgents()->value(QStringLiteral("creates")).toObject().value(wireID(seeded)).toInt(), 1);
}

TEST_F(AssistantSyncEndToEnd, AComputerWithoutAssistantsOfItsOwnTakesTheBackends)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.beforeVenkal = [this] {
        QJsonArray remote;
        for (const char* name : { "Weekly report", "Release notes", "Meeting summary" }) {
            remote.append(listedAssistant(QString::fromLatin1(name), QStringLiteral("Keep it short.")));
        }
        return session->scriptBackendAgents({ { QStringLiteral("seed"), remote } }) ? QString()
                                                                                   : QStringLiteral("the backend refused the seed");
    };
    session = std::make_unique<DictationSession>(options);
    ASSERT_EQ(session->start(), QString());
    ASSERT_TRUE(waitUntil([&] { return storedCustomAssistants().size() == 3; }, "the three imported assistants"));
    QStringList names;
    for (const QJsonObject& agent : storedCustomAssistants()) {
        names.append(agent.value(QStringLiteral("name")).toString());
        EXPECT_EQ(agent.value(QStringLiteral("remoteSyncState")).toString(), QStringLiteral("synced"));
    }
    names.sort();
    EXPECT_EQ(names, QStringList({ "Meeting summary", "Release notes", "Weekly report" }));
    // Taken as they are: nothing is written back.
    EXPECT_TRUE(backendLog(QStringLiteral("agent_create")).isEmpty());
    EXPECT_TRUE(backendLog(QStringLiteral("agent_update")).isEmpty());
}

// Another device changes the assistant on the backend (played through the backend's controls)
// after this computer wrote it; after a restart the person edits it in the Studio and saves. The
// backend's copy is read first and never overwritten: both are kept and synced, the other
// device's under its id with its text, the person's as a new assistant with theirs, and they
// stay so across the next restart with nothing more sent.
TEST_F(AssistantSyncEndToEnd, AChangeMadeOnAnotherDeviceIsKeptBesideThePersonsSaveAcrossARestart)
{
    ASSERT_NO_FATAL_FAILURE(startWithStandupNotesSynced(e2eBuildSessionOptions()));
    const QJsonObject seeded = storedCustomAssistants().first();
    const QString update = QStringLiteral("agent_update ") + wireID(seeded);
    const qsizetype updatesBefore = backendLog(update).size();

    // The time this computer read comes back from disk with the next start.
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    const QString laptop = QStringLiteral("Written on the laptop.");
    ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("change_elsewhere"),
        QJsonObject { { QStringLiteral("agent_id"), wireID(seeded) }, { QStringLiteral("instruction"), laptop } } } }));

    const QString mine = QStringLiteral(" Two lines are enough.");
    ASSERT_NO_FATAL_FAILURE(addToStandupNotesInTheStudio(mine));

    const auto bothKept = [&] {
        const QList<QJsonObject> stored = storedCustomAssistants();
        if (stored.size() != 2)
            return false;
        bool theirs = false;
        bool ours = false;
        for (const QJsonObject& agent : stored) {
            if (agent.value(QStringLiteral("remoteSyncState")).toString() != QLatin1String("synced"))
                return false;
            const QString instructions = agent.value(QStringLiteral("instructions")).toString();
            theirs = theirs || (agent.value(QStringLiteral("id")) == seeded.value(QStringLiteral("id")) && instructions == laptop);
            ours = ours || (agent.value(QStringLiteral("id")) != seeded.value(QStringLiteral("id")) && instructions.contains(mine.trimmed()));
        }
        return theirs && ours;
    };
    ASSERT_TRUE(waitUntil(bothKept, "both copies kept and synced")) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("custom_agent_sync_kept_both"); }, "the keeping of both logged"));
    const auto backendHolds = [&] {
        bool theirs = false;
        bool ours = false;
        for (const QJsonValue& account : session->backendAgents()->value(QStringLiteral("accounts")).toObject()) {
            for (const QJsonValue& value : account.toArray()) {
                const QJsonObject record = value.toObject();
                const QString instruction = record.value(QStringLiteral("instruction")).toString();
                theirs = theirs || (record.value(QStringLiteral("agent_id")).toString() == wireID(seeded) && instruction == laptop);
                ours = ours || (record.value(QStringLiteral("agent_id")).toString() != wireID(seeded) && instruction.contains(mine.trimmed()));
            }
        }
        return theirs && ours;
    };
    EXPECT_TRUE(backendHolds());
    EXPECT_EQ(backendLog(update).size(), updatesBefore) << "nothing was written over the other device's copy";

    // The next start's pass lists both pages and changes nothing.
    const qsizetype listedBefore = backendLog(QStringLiteral("agent_list 200 -> 200")).size();
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(waitUntil([&] { return backendLog(QStringLiteral("agent_list 200 -> 200")).size() >= listedBefore + 2; },
        "the pass after the restart"));
    EXPECT_TRUE(bothKept());
    EXPECT_EQ(backendLog(update).size(), updatesBefore);
    EXPECT_TRUE(backendHolds());
}

// The backend lists 10,000 assistants for an account on a computer with none of its own: the
// import takes no more than the page asked for (200), the Studio's Mine shows them, and SIGTERM
// with that page open ends the program within two seconds by its own way out. The figures (the
// stored workspace, the time to the page, the GUI thread's widest answer to the accessibility
// bus meanwhile) are printed for docs/performance.md.
TEST_F(AssistantSyncEndToEnd, TenThousandListedAssistantsAreTakenAPageAtATimeAndTheStudioStillEndsPromptly)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.beforeVenkal = [this] {
        QJsonArray remote;
        for (int i = 0; i < 10000; ++i) {
            remote.append(listedAssistant(QStringLiteral("Assistant %1").arg(i), QStringLiteral("Keep it short, number %1.").arg(i)));
        }
        return session->scriptBackendAgents({ { QStringLiteral("seed"), remote } }) ? QString()
                                                                                   : QStringLiteral("the backend refused the seed");
    };
    ASSERT_EQ(start(options), QString());
    ASSERT_TRUE(waitUntil([&] { return storedCustomAssistants().size() == 200; }, "the first page imported"))
        << storedCustomAssistants().size();
    EXPECT_TRUE(backendLog(QStringLiteral("agent_create")).isEmpty());
    EXPECT_TRUE(backendLog(QStringLiteral("agent_update")).isEmpty());
    const qint64 stored = QFileInfo(session->workspaceDocumentPath()).size();

    ASSERT_TRUE(openStudio());
    QElapsedTimer toThePage;
    toThePage.start();
    // One call over the bus is one turn of the GUI thread's loop: the widest of them while the
    // page opens is the widest stall the program showed (the walk that looks for a card is the
    // test's own time, not timed).
    qint64 widestAnswer = 0;
    ASSERT_TRUE(press(*venkal, QStringLiteral("Mine")));
    int polls = 0;
    ASSERT_TRUE(waitUntil([&] {
        QElapsedTimer answer;
        answer.start();
        tree->name(*venkal);
        widestAnswer = std::max(widestAnswer, answer.elapsed());
        return ++polls % 8 == 0 && tree->firstNamed(*venkal, QStringLiteral("Assistant 0")).has_value();
    }, "the imported assistants on Mine")) << describedNames(*venkal);
    const qint64 pageShown = toThePage.elapsed();
    std::fprintf(stdout, "e2e: 10,000 listed, 200 imported; workspace %lld bytes; Mine shown after %lld ms; widest bus answer %lld ms\n",
        static_cast<long long>(stored), static_cast<long long>(pageShown), static_cast<long long>(widestAnswer));
    std::fflush(stdout);

    QElapsedTimer sinceTheSignal;
    sinceTheSignal.start();
    ASSERT_EQ(::kill(session->venkal().pid(), SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return !session->venkal().isRunning(); }, "Venkal's end after SIGTERM"))
        << session->venkal().output().right(3000).toStdString();
    std::fprintf(stdout, "e2e: SIGTERM with Mine open ended the program after %lld ms\n", static_cast<long long>(sinceTheSignal.elapsed()));
    EXPECT_LE(sinceTheSignal.elapsed(), 2000) << "SIGTERM took " << sinceTheSignal.elapsed() << " ms to end the program";
    EXPECT_EQ(session->venkal().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session->venkal().exitCode(), 0);
}

// Another device edits the assistant; the person, online, deletes it here in the Studio before
// any pass read that edit. The backend's copy is read before the removal goes: the other device's
// edit is not destroyed, it comes back here as the assistant, and the main window says so.
TEST_F(AssistantSyncEndToEnd, ADeleteHereAfterTheOtherDevicesEditKeepsThatEditAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(startWithStandupNotesSynced(e2eBuildSessionOptions()));
    const QJsonObject seeded = storedCustomAssistants().first();
    const QString phone = QStringLiteral("Written on the phone.");
    ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("change_elsewhere"),
        QJsonObject { { QStringLiteral("agent_id"), wireID(seeded) }, { QStringLiteral("instruction"), phone } } } }));

    ASSERT_NO_FATAL_FAILURE(deleteInTheStudio(QStringLiteral("Standup notes")));
    const auto theirsKeptHere = [&] {
        const QJsonObject workspace = e2eJsonDocument(session->workspaceDocumentPath());
        return theOneAssistantIsSynced() && storedCustomAssistants().first().value(QStringLiteral("instructions")).toString() == phone
            && workspace.value(QStringLiteral("pendingRemoteDeletedAgentIDs")).toArray().isEmpty();
    };
    ASSERT_TRUE(waitUntil(theirsKeptHere, "the other device's edit kept here")) << session->venkal().output().right(4000).toStdString();
    const QString said = QStringLiteral("“Standup notes” was changed on another device after you deleted it here. It was kept.");
    EXPECT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, [&](const QString& name) { return name.contains(said); }).has_value(); },
        "the main window saying so"))
        << describedNames(*venkal);
    EXPECT_TRUE(backendLog(QStringLiteral("agent_delete ")).isEmpty());
    const std::optional<QJsonObject> record = backendRecord(wireID(seeded));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value(QStringLiteral("status")).toString(), QStringLiteral("active"));
    EXPECT_EQ(record->value(QStringLiteral("instruction")).toString(), phone);
}

// The person edits the assistant in the Studio while the network is gone (the backend's
// assistant calls cut off), so the change stays owed; another device deletes the assistant
// meanwhile; the next start is online. Its pass does not remove the assistant with the unsent
// text: the owed upload makes it again on the backend with that text, and the person is told
// the other device had deleted it.
TEST_F(AssistantSyncEndToEnd, AnEditSavedOfflineOutlivesTheOtherDevicesDelete)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.customAssistant = DictationSession::Options::CustomAssistant { QStringLiteral("Standup notes"),
        QStringLiteral("Keep standup notes to three lines."), 4294967294u, 0, QString() };
    ASSERT_EQ(start(options), QString());
    ASSERT_TRUE(waitUntil([&] { return theOneAssistantIsSynced(); }, "the assistant written"));
    ASSERT_TRUE(waitUntil([&] { return !session->storedSessionAccount().isEmpty(); }, "the stored sign-in"));
    const QJsonObject seeded = storedCustomAssistants().first();
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());

    ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("outage"), true } }));
    const QString offline = QStringLiteral(" Written while offline.");
    ASSERT_NO_FATAL_FAILURE(addToStandupNotesInTheStudio(offline));
    ASSERT_TRUE(waitUntil([&] {
        const QList<QJsonObject> stored = storedCustomAssistants();
        return stored.size() == 1 && stored.first().value(QStringLiteral("remoteSyncState")).toString() == QLatin1String("failedUpdate")
            && stored.first().value(QStringLiteral("instructions")).toString().contains(offline.trimmed());
    }, "the edit stored, owed to the backend")) << session->venkal().output().right(3000).toStdString();

    ASSERT_TRUE(session->scriptBackendAgents(
        { { QStringLiteral("delete_elsewhere"), QJsonObject { { QStringLiteral("agent_id"), wireID(seeded) }, { QStringLiteral("hard"), false } } } }));
    ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("outage"), false } }));
    ASSERT_EQ(session->restartVenkal(), QString());

    const auto backendHoldsTheEdit = [&] {
        for (const QJsonValue& account : session->backendAgents()->value(QStringLiteral("accounts")).toObject()) {
            for (const QJsonValue& value : account.toArray()) {
                const QJsonObject record = value.toObject();
                if (record.value(QStringLiteral("agent_id")).toString() == wireID(seeded))
                    return record.value(QStringLiteral("status")).toString() == QLatin1String("active")
                        && record.value(QStringLiteral("instruction")).toString().contains(offline.trimmed());
            }
        }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return theOneAssistantIsSynced() && backendHoldsTheEdit(); }, "the edit made again on the backend"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(storedCustomAssistants().first().value(QStringLiteral("instructions")).toString().contains(offline.trimmed()));
    EXPECT_EQ(storedCustomAssistants().first().value(QStringLiteral("id")), seeded.value(QStringLiteral("id")));
    EXPECT_TRUE(session->venkal().output().contains("custom_agent_sync_recreated"));
}

// The backend lists 200 other assistants first, so the person's two are past its one page. The
// person edits one and deletes the other in the Studio while the network is gone; the next start
// is online. Its pass can check neither against another device's change, so neither is sent, and
// the main window tells both in one notice, the deleted one by its name.
TEST_F(AssistantSyncEndToEnd, APassTellsItsHeldEditAndRemovalPastTheListingsPageInOneNotice)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.beforeVenkal = [this] {
        QJsonArray remote;
        for (int i = 0; i < 200; ++i)
            remote.append(listedAssistant(QStringLiteral("Assistant %1").arg(i), QStringLiteral("Keep it short, number %1.").arg(i)));
        return session->scriptBackendAgents({ { QStringLiteral("seed"), remote } }) ? QString()
                                                                                   : QStringLiteral("the backend refused the seed");
    };
    options.customAssistant = DictationSession::Options::CustomAssistant { QStringLiteral("Standup notes"),
        QStringLiteral("Keep standup notes to three lines."), 4294967294u, 0, QString() };
    ASSERT_EQ(start(options), QString());
    // Past the page, the backend's time of the copy is not learnt: synced is all there is to wait for.
    ASSERT_TRUE(waitUntil([&] { return theOneAssistantIsSynced(); }, "the assistant written"));
    ASSERT_TRUE(waitUntil([&] { return !session->storedSessionAccount().isEmpty(); }, "the stored sign-in"));
    const QString removed = QStringLiteral("Old notes");
    ASSERT_NO_FATAL_FAILURE(createInTheStudio(removed, QStringLiteral("Kept for a while.")));
    ASSERT_TRUE(waitUntil([&] { return storedAssistantNamed(removed)
        && storedAssistantNamed(removed)->value(QStringLiteral("remoteSyncState")).toString() == QLatin1String("synced"); },
        "the second assistant on the backend, past its page"));
    const QString removedWire = wireID(*storedAssistantNamed(removed));

    ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("outage"), true } }));
    const QString offline = QStringLiteral(" Written while offline.");
    ASSERT_NO_FATAL_FAILURE(addToStandupNotesInTheStudio(offline));
    ASSERT_NO_FATAL_FAILURE(deleteInTheStudio(removed));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<QJsonObject> edited = storedAssistantNamed(QStringLiteral("Standup notes"));
        return edited && edited->value(QStringLiteral("remoteSyncState")).toString() == QLatin1String("failedUpdate")
            && !storedAssistantNamed(removed)
            && !e2eJsonDocument(session->workspaceDocumentPath()).value(QStringLiteral("pendingRemoteDeletedAgentIDs")).toArray().isEmpty();
    }, "the edit and the removal stored, owed")) << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("outage"), false } }));
    const qsizetype writesBefore = backendLog(QStringLiteral("agent_update")).size() + backendLog(QStringLiteral("agent_delete")).size();
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    // Where the person is: the main window's notices, shown as it opens.
    ASSERT_TRUE(openStudio());

    const auto toldBoth = [&](const QString& name) {
        return name.contains(QStringLiteral("“Standup notes” (edited)")) && name.contains(QStringLiteral("“Old notes” (removed)"));
    };
    EXPECT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, toldBoth).has_value(); }, "one notice telling both"))
        << describedNames(*venkal) << session->venkal().output().right(3000).toStdString();
    EXPECT_EQ(backendLog(QStringLiteral("agent_update")).size() + backendLog(QStringLiteral("agent_delete")).size(), writesBefore)
        << "nothing sent unchecked";
    const std::optional<QJsonObject> record = backendRecord(removedWire);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value(QStringLiteral("status")).toString(), QStringLiteral("active"));
}

// The person creates, edits or deletes an assistant in the Studio while the network is gone
// (the backend's assistant calls cut off). The change is kept here and the card says it is not
// synced, also after the program's first retry met the network still gone; once the network is
// back, the program's own retry sends it, once, with no restart, and the card says nothing more
// (a deleted assistant's card is gone throughout). The first retry is shortened for the test.
// A create in the Studio beside an assistant already there: Mine shows both cards side by side,
// each title and Edit on its own card (none drawn over the other's), and once the backend holds
// the new assistant its card, where the person reads its state, no longer says it is owed.
TEST_F(AssistantSyncEndToEnd, ACreatedAssistantsCardStandsBesideTheOthersAndShowsItsOwnState)
{
    ASSERT_NO_FATAL_FAILURE(startWithStandupNotesSynced(e2eBuildSessionOptions()));
    const QString standup = QStringLiteral("Standup notes");
    const QString created = QStringLiteral("Offline notes");
    ASSERT_NO_FATAL_FAILURE(createInTheStudio(created, QStringLiteral("Written while offline.")));
    ASSERT_TRUE(press(*venkal, QStringLiteral("Mine")));
    constexpr quint64 showing = quint64(1) << 25;
    struct Card {
        QRect title;
        QRect edit;
    };
    // Each card by its title and its Edit on the screen, as they show.
    const auto cards = [&] {
        QHash<QString, Card> found;
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, [&](const QString& name) {
                 return name == standup || name == created || name == QStringLiteral("Edit ") + standup
                     || name == QStringLiteral("Edit ") + created;
             }, 20000)) {
            const std::optional<QRect> at = (tree->states(node) & showing) ? tree->extents(node) : std::nullopt;
            if (!at || at->isEmpty())
                continue;
            const QString name = tree->name(node);
            if (name.startsWith(QStringLiteral("Edit ")))
                found[name.mid(5)].edit = *at;
            else
                found[name].title = *at;
        }
        return found;
    };
    const auto sideBySide = [&] {
        const QHash<QString, Card> seen = cards();
        const Card one = seen.value(standup);
        const Card other = seen.value(created);
        if (one.title.isEmpty() || one.edit.isEmpty() || other.title.isEmpty() || other.edit.isEmpty())
            return false;
        // Each title before its own Edit, on its row, and neither card's parts over the other's.
        const auto own = [](const Card& card) {
            return card.title.right() < card.edit.left() && std::abs(card.title.center().y() - card.edit.center().y()) < 40;
        };
        const QRect oneArea = one.title.united(one.edit);
        const QRect otherArea = other.title.united(other.edit);
        return own(one) && own(other) && !oneArea.intersects(otherArea);
    };
    EXPECT_TRUE(waitUntil(sideBySide, "the two cards side by side")) << describedNames(*venkal);
    // Whether the new card's own area (its title to its Edit, down to its footer) says it is owed.
    const auto newCardSaysNotSynced = [&] {
        const Card card = cards().value(created);
        if (card.title.isEmpty())
            return std::optional<bool>();
        const QRect area(QPoint(card.title.left() - 80, card.title.top() - 30), QPoint(card.edit.right() + 30, card.title.top() + 150));
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, QStringLiteral("Not synced to Firebase yet"), 20000)) {
            const std::optional<QRect> at = (tree->states(node) & showing) ? tree->extents(node) : std::nullopt;
            if (at && area.contains(at->center()))
                return std::optional<bool>(true);
        }
        return std::optional<bool>(false);
    };
    ASSERT_TRUE(waitUntil([&] { return storedAssistantNamed(created)
        && storedAssistantNamed(created)->value(QStringLiteral("remoteSyncState")).toString() == QLatin1String("synced"); },
        "the created assistant synced"));
    EXPECT_TRUE(waitUntil([&] { return newCardSaysNotSynced() == false; }, "the new card clear of its owed line")) << describedNames(*venkal);
    EXPECT_TRUE(sideBySide()) << describedNames(*venkal);
}

TEST_F(AssistantSyncEndToEnd, AChangeMadeOfflineIsSentOnceByTheRetryWhenTheNetworkIsBack)
{
    using Change = OfflineChange;
    const QString standup = QStringLiteral("Standup notes");
    const QString created = QStringLiteral("Offline notes");
    const QString offline = QStringLiteral("Written while offline.");
    const QString notSynced = QStringLiteral("Not synced to Firebase yet");
    const QString failedPass = QStringLiteral("custom_agent_sync_pass_ended reason=listing_failed");
    for (const Change change : { Change::create, Change::edit, Change::remove }) {
        SCOPED_TRACE(offlineChangeName(change));
        ASSERT_NO_FATAL_FAILURE(startForAnOfflineChange(change));
        const QString name = change == Change::create ? created : standup;
        const QString edit = QStringLiteral("Edit ") + name;
        const BeforeAnOfflineChange before = beforeAnOfflineChange(change);
        std::optional<QString> wire = before.wire;

        ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("outage"), true } }));
        ASSERT_NO_FATAL_FAILURE(makeInTheStudio(change, created, offline));

        // The change kept here, owed, its first try cut off.
        const auto owed = [&] {
            const QJsonObject workspace = e2eJsonDocument(session->workspaceDocumentPath());
            if (change == Change::remove)
                return storedCustomAssistants().isEmpty()
                    && workspace.value(QStringLiteral("pendingRemoteDeletedAgentIDs")).toArray().size() == 1;
            const std::optional<QJsonObject> stored = storedAssistantNamed(name);
            const QString state = stored ? stored->value(QStringLiteral("remoteSyncState")).toString() : QString();
            return stored && (state == QLatin1String("failedCreate") || state == QLatin1String("failedUpdate"))
                && stored->value(QStringLiteral("instructions")).toString().contains(offline);
        };
        ASSERT_TRUE(waitUntil(owed, "the change stored, owed to the backend")) << session->venkal().output().right(3000).toStdString();
        if (change == Change::create)
            wire = wireID(*storedAssistantNamed(created));
        // Its state as the Mine card shows it: not synced, or no card for a deleted assistant.
        const auto cardReads = [&](bool synced) {
            const bool cardShown = tree->firstNamed(*venkal, edit).has_value();
            if (change == Change::remove)
                return !cardShown;
            const bool saysNotSynced = tree->firstNamed(*venkal, notSynced).has_value();
            const bool saysSyncing = tree->firstNamed(*venkal, QStringLiteral("Syncing to Firebase")).has_value();
            return cardShown && (synced ? !saysNotSynced && !saysSyncing : saysNotSynced);
        };
        EXPECT_TRUE(waitUntil([&] { return cardReads(false); }, "the card not synced after the save")) << describedNames(*venkal);

        // The program's first retry meets the network still gone.
        const qsizetype from = session->venkal().output().size();
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().mid(from).contains(failedPass.toUtf8()); }, "a retry failed offline"))
            << session->venkal().output().right(3000).toStdString();
        EXPECT_TRUE(owed());
        EXPECT_TRUE(cardReads(false)) << describedNames(*venkal);

        ASSERT_NO_FATAL_FAILURE(waitForTheChangeOnceTheNetworkIsBack(change, *wire, name, offline, ""));
        EXPECT_TRUE(waitUntil([&] { return cardReads(true); }, "the card synced")) << describedNames(*venkal);

        ASSERT_NO_FATAL_FAILURE(expectTheChangeWrittenOnce(change, *wire, before.updates));
        tree.reset();
        session.reset();
    }
}

// The network goes (its first calls refused), then comes half back behind a proxy that holds
// every connection open unanswered, then comes back: the retry's listing that the proxy held is
// sent again, and a create, an edit and a delete made offline each reach the backend once, the
// hanging listing never answered. The time it took is printed.
TEST_F(AssistantSyncEndToEnd, AChangeMadeOfflineIsSentOnceWhenTheNetworkIsBackEvenBehindAProxyThatHeldItsListing)
{
    using Change = OfflineChange;
    const QString created = QStringLiteral("Held notes");
    const QString offline = QStringLiteral("Written behind the proxy.");
    const QString failedPass = QStringLiteral("custom_agent_sync_pass_ended reason=listing_failed");
    for (const Change change : { Change::create, Change::edit, Change::remove }) {
        SCOPED_TRACE(offlineChangeName(change));
        ASSERT_NO_FATAL_FAILURE(startForAnOfflineChange(change));
        const QString name = change == Change::create ? created : QStringLiteral("Standup notes");
        const BeforeAnOfflineChange before = beforeAnOfflineChange(change);
        std::optional<QString> wire = before.wire;

        const qsizetype from = session->venkal().output().size();
        ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("outage"), true } }));
        ASSERT_NO_FATAL_FAILURE(makeInTheStudio(change, created, offline));
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().mid(from).contains(failedPass.toUtf8()); }, "a retry failed offline"))
            << session->venkal().output().right(3000).toStdString();
        if (change == Change::create) {
            ASSERT_TRUE(storedAssistantNamed(created));
            wire = wireID(*storedAssistantNamed(created));
        }
        const qsizetype heldBefore = backendLog(QStringLiteral("agent_list -> outage held")).size();
        ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("outage"), QStringLiteral("held") } }));
        ASSERT_TRUE(waitUntil([&] { return backendLog(QStringLiteral("agent_list -> outage held")).size() > heldBefore; },
            "a retry's listing held by the proxy"));

        ASSERT_NO_FATAL_FAILURE(waitForTheChangeOnceTheNetworkIsBack(change, *wire, name, offline, " behind a holding proxy"));
        ASSERT_NO_FATAL_FAILURE(expectTheChangeWrittenOnce(change, *wire, before.updates));
        tree.reset();
        session.reset();
    }
}

// The backend applies the person's edit and the connection closes before its answer; the program
// is killed then, and started again while the backend's assistant calls are cut off, and the
// person edits again. Once the network is back, the second edit goes over the backend's copy,
// which was this computer's own first edit: one assistant here and there, both edits in it, and
// nothing said of another device.
TEST_F(AssistantSyncEndToEnd, AnEditAfterAKillThatLostTheFirstEditsAnswerGoesOverItAfterTheRestart)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.environment.insert(QStringLiteral("VENKAL_TEST_ASSISTANT_SYNC_RETRY_MS"), QStringLiteral("1000"));
    ASSERT_NO_FATAL_FAILURE(startWithStandupNotesSynced(options));
    const QString wire = wireID(storedCustomAssistants().first());
    // A clean quit keeps the sign-in, which the kill below would lose.
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());

    ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("fault"),
        QJsonObject { { QStringLiteral("operation"), QStringLiteral("agent_update") }, { QStringLiteral("kind"), QStringLiteral("closed_unanswered") } } } }));
    const QString first = QStringLiteral("First edit.");
    ASSERT_NO_FATAL_FAILURE(addToStandupNotesInTheStudio(QLatin1Char(' ') + first));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<QJsonObject> record = backendRecord(wire);
        return backendLog(QStringLiteral("agent_update ") + wire + QStringLiteral(" -> closed")).size() == 1 && record
            && record->value(QStringLiteral("instruction")).toString().contains(first);
    }, "the first edit applied and its answer lost")) << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(session->killVenkal());

    ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("outage"), true } }));
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    const QString second = QStringLiteral("Second edit.");
    ASSERT_NO_FATAL_FAILURE(addToStandupNotesInTheStudio(QLatin1Char(' ') + second));
    ASSERT_TRUE(waitUntil([&] {
        const QList<QJsonObject> stored = storedCustomAssistants();
        return stored.size() == 1 && stored.first().value(QStringLiteral("remoteSyncState")).toString() == QLatin1String("failedUpdate")
            && stored.first().value(QStringLiteral("instructions")).toString().contains(second);
    }, "the second edit stored, owed to the backend")) << session->venkal().output().right(3000).toStdString();
    const qsizetype from = session->venkal().output().size();
    ASSERT_TRUE(session->scriptBackendAgents({ { QStringLiteral("outage"), false } }));

    const auto backendHoldsBoth = [&] {
        const std::optional<QJsonObject> record = backendRecord(wire);
        return record && record->value(QStringLiteral("status")).toString() == QLatin1String("active")
            && record->value(QStringLiteral("instruction")).toString().contains(first)
            && record->value(QStringLiteral("instruction")).toString().contains(second);
    };
    ASSERT_TRUE(waitUntil([&] { return theOneAssistantIsSynced() && backendHoldsBoth(); }, "the second edit over the first"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(wireID(storedCustomAssistants().first()), wire);
    qsizetype records = 0;
    for (const QJsonValue& account : session->backendAgents()->value(QStringLiteral("accounts")).toObject())
        records += account.toArray().size();
    EXPECT_EQ(records, 1);
    const QByteArray since = session->venkal().output().mid(from);
    EXPECT_FALSE(since.contains("custom_agent_sync_kept_both")) << since.right(3000).toStdString();
    EXPECT_FALSE(tree->firstNamed(*venkal, [](const QString& name) { return name.contains(QStringLiteral("another device")); }).has_value()) << describedNames(*venkal);
}

// Two accounts of one backend on one computer, the stored sign-in switched between them as a
// sign-in made elsewhere on the same keyring switches it. A change the first account saved, the
// program killed as it showed, never reaches the second account's listing or window; the second
// account's complete listing, which lacks it, removes nothing of the first's: when the first
// account is back its assistant is there, changed, on the backend under its own account.
TEST_F(AssistantSyncEndToEnd, AnotherAccountsListingNeverTakesOrShowsTheFirstAccountsAssistant)
{
    const QString first = QStringLiteral("person-a");
    const QString other = QStringLiteral("person-b");
    ASSERT_NO_FATAL_FAILURE(startTwoAccountsWithStandupNotesSynced(first, other));
    const QString added = QStringLiteral(" Name the blockers first.");
    ASSERT_NO_FATAL_FAILURE(addToStandupNotesInTheStudio(added));
    ASSERT_TRUE(session->killVenkal());
    const auto startAs = [&](const QString& account) {
        ASSERT_EQ(session->switchStoredAccount(account), QString());
        const qsizetype before = backendListings();
        ASSERT_EQ(session->restartVenkal(), QString());
        ASSERT_EQ(attachAccessibility(), QString());
        ASSERT_TRUE(waitUntil([&] { return session->storedSessionAccount() == account; }, "the stored sign-in the start took"));
        ASSERT_TRUE(waitUntil([&] { return backendListings() > before; }, "the account's listing"))
            << session->venkal().output().right(3000).toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(startAs(other));
    ASSERT_TRUE(openStudio());
    ASSERT_TRUE(press(*venkal, QStringLiteral("Mine")));
    EXPECT_TRUE(storedCustomAssistants().isEmpty()) << "the first account's assistant in the other's workspace";
    EXPECT_FALSE(tree->firstNamed(*venkal, QStringLiteral("Edit Standup notes")).has_value())
        << "the first account's assistant shows in the other's Mine: " << describedNames(*venkal);
    EXPECT_TRUE(backendAssistantsOf(other).isEmpty()) << "the first account's assistant reached the other's listing: "
                                            << QJsonDocument(backendAssistantsOf(other)).toJson().toStdString();
    ASSERT_TRUE(session->killVenkal());

    ASSERT_NO_FATAL_FAILURE(startAs(first));
    const auto changedHereAndThere = [&] {
        const std::optional<QJsonObject> stored = storedAssistantNamed(QStringLiteral("Standup notes"));
        const QJsonArray listed = backendAssistantsOf(first);
        return stored && stored->value(QStringLiteral("instructions")).toString().contains(added.trimmed())
            && stored->value(QStringLiteral("remoteSyncState")).toString() == QLatin1String("synced") && listed.size() == 1
            && listed.first().toObject().value(QStringLiteral("status")).toString() == QLatin1String("active")
            && listed.first().toObject().value(QStringLiteral("instruction")).toString().contains(added.trimmed());
    };
    EXPECT_TRUE(waitUntil(changedHereAndThere, "the first account's assistant, changed, here and on the backend"))
        << "stored: " << QJsonDocument(e2eJsonDocument(session->workspaceDocumentPath()).value(QStringLiteral("agents")).toArray()).toJson().toStdString()
        << "\nlisted: " << QJsonDocument(backendAssistantsOf(first)).toJson().toStdString();
    EXPECT_TRUE(backendLog(QStringLiteral("agent_delete")).isEmpty()) << backendLog(QStringLiteral("agent_delete")).join('\n').toStdString();
    ASSERT_TRUE(openStudio());
    ASSERT_TRUE(press(*venkal, QStringLiteral("Mine")));
    EXPECT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Edit Standup notes")).has_value(); },
        "the first account's assistant on Mine"))
        << describedNames(*venkal);
}

// Two profiles on one keyring: the other account signed in on the other profile, so the keyring
// holds its session while this profile's settings still name the first account. A start here
// lists with the keyring's session: that listing is the other account's, and it removes nothing
// of the first account's assistant, here or on the backend, nor takes it into the other's store.
TEST_F(AssistantSyncEndToEnd, TheKeyringsSessionOfAnotherAccountUnderTheFirstsSettingsRemovesNothingOfTheFirsts)
{
    const QString first = QStringLiteral("person-a");
    const QString other = QStringLiteral("person-b");
    ASSERT_NO_FATAL_FAILURE(startTwoAccountsWithStandupNotesSynced(first, other));
    ASSERT_TRUE(session->killVenkal());

    // The other account's session, renewed by a start of its own, is the keyring's.
    ASSERT_EQ(session->switchStoredAccount(other), QString());
    qsizetype before = backendListings();
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(waitUntil([&] { return backendListings() > before; }, "the other account's listing"))
        << session->venkal().output().right(3000).toStdString();
    // Ended as a person ends it, with the renewed session written to the keyring.
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->killVenkal());

    ASSERT_EQ(session->nameStoredAccountOverTheKeyrings(first), QString());
    before = backendListings();
    const qsizetype from = session->venkal().output().size();
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    // A pass over the keyring's session: a listing of the account it is, or none.
    ASSERT_TRUE(waitUntil([&] {
        const QByteArray since = session->venkal().output().mid(from);
        return backendListings() > before || since.contains("custom_agent_sync_pass_ended");
    }, "a pass of the assistants' sync")) << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(session->killVenkal());

    // Nothing of the first account's went: its assistant is in its workspace, on the backend under
    // its own account and, once its own session is back, synced and on Mine.
    EXPECT_TRUE(storedAssistantNamed(QStringLiteral("Standup notes")).has_value())
        << "stored: " << QJsonDocument(e2eJsonDocument(session->workspaceDocumentPath()).value(QStringLiteral("agents")).toArray()).toJson().toStdString();
    EXPECT_TRUE(backendLog(QStringLiteral("agent_delete")).isEmpty()) << backendLog(QStringLiteral("agent_delete")).join('\n').toStdString();
    EXPECT_EQ(backendAssistantsOf(first).size(), 1) << QJsonDocument(backendAssistantsOf(first)).toJson().toStdString();
    EXPECT_TRUE(backendAssistantsOf(other).isEmpty()) << "the first account's assistant reached the other's listing: "
                                            << QJsonDocument(backendAssistantsOf(other)).toJson().toStdString();
    ASSERT_EQ(session->switchStoredAccount(first), QString());
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<QJsonObject> stored = storedAssistantNamed(QStringLiteral("Standup notes"));
        return stored && stored->value(QStringLiteral("remoteSyncState")).toString() == QLatin1String("synced");
    }, "the first account's assistant, synced, in its workspace"))
        << "stored: " << QJsonDocument(e2eJsonDocument(session->workspaceDocumentPath()).value(QStringLiteral("agents")).toArray()).toJson().toStdString();
    ASSERT_TRUE(openStudio());
    ASSERT_TRUE(press(*venkal, QStringLiteral("Mine")));
    EXPECT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Edit Standup notes")).has_value(); },
        "the first account's assistant on Mine"))
        << describedNames(*venkal);
}

} // namespace
} // namespace venkal::testing
