// The History of the real program's Dashboard page on a private desktop
// (tests/support/desktop/dictation_session.h), after real dictations, driven through the desktop's
// accessibility bus as a screen reader drives it.
#include "tests/e2e/e2e_session_options.h"
#include "app/assistants/agents/agent_flow_kind.h"
#include "app/assistants/history/expression_history_entry.h"
#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/desktop/stop_process_when.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace venkal::testing {
namespace {

class HomeHistoryEndToEnd : public E2eWindowTest {
protected:
    bool shows(const AccessibleTree::Node& root, const QString& text) { return tree->firstNamed(root, text).has_value(); }
    // The same on the Dashboard, its page scrolled on by the wheel while the text is not there: a
    // part out of the page's view reads as hidden, with what it holds (the History below the
    // cards at the window's height, the cards above once scrolled to it).
    bool showsOnTheDashboard(const QString& text)
    {
        if (shows(*venkal, text))
            return true;
        wheelPage(m_dashboardSweep);
        return false;
    }

    // Does the action of the first object below `root` named `name` that has it; with `sweep`,
    // the page is scrolled on by the wheel while nothing named so is there.
    bool press(const AccessibleTree::Node& root, const QString& name, WheelSweep* sweep = nullptr)
    {
        return press(root, [&](const QString& named) { return named == name; }, name, sweep);
    }
    // The same for the first whose name `matches`, `what` said when none is.
    bool press(const AccessibleTree::Node& root, const std::function<bool(const QString&)>& matches, const QString& what,
        WheelSweep* sweep = nullptr)
    {
        return waitUntil(
            [&] {
                const QList<AccessibleTree::Node> found = tree->findNamed(root, matches);
                for (const AccessibleTree::Node& node : found) {
                    if (tree->doAction(node, { QStringLiteral("Press") }))
                        return true;
                }
                if (found.isEmpty() && sweep)
                    wheelPage(*sweep);
                return false;
            },
            what.toStdString());
    }

    // Venkal's windows in front (its menus pop up only in the active window), then the
    // Dashboard's entry of the sidebar until its History shows.
    bool openDashboard()
    {
        if (const QString activated = session->activateVenkalWindow(); !activated.isEmpty()) {
            std::fprintf(stdout, "e2e: %s\n", qPrintable(activated));
            return false;
        }
        // A fresh sweep: a restarted program shows the page from its top.
        m_dashboardSweep = {};
        return press(*venkal, QStringLiteral("Dashboard"))
            && waitUntil([&] { return showsOnTheDashboard(QStringLiteral("View all")); }, "the Dashboard's History");
    }
    WheelSweep m_dashboardSweep;

    // The window of Venkal's that holds an object named `landmark`.
    std::optional<AccessibleTree::Node> windowHolding(const QString& landmark)
    {
        for (const AccessibleTree::Node& window : tree->children(*venkal)) {
            if (shows(window, landmark))
                return window;
        }
        return std::nullopt;
    }
};

TEST_F(HomeHistoryEndToEnd, TwoDictationsAreListedOnTheDashboardAndInTheFullHistoryWhoseCopyReachesTheClipboard)
{
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();

    // Two results the backend tells apart (3 words and 5), each dictated into the target's
    // field, the next once the one before is in. A dictation lost to the clock is dictated
    // again; its text waited in the panel and is in the history too, with its words.
    const QStringList outputs { QStringLiteral("Hello from Venkal."), QStringLiteral("Call Anna about the budget.") };
    int words = 0;
    for (const QString& output : outputs) {
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok"), output));
        const auto dictateOnce = [&]() -> QString {
            if (!session->target().setText(QStringLiteral("singleLine"), QStringLiteral("Note: ")))
                return QStringLiteral("the field: ") + session->target().errorText();
            if (const QString focused = session->focusTarget(QStringLiteral("singleLine")); !focused.isEmpty())
                return focused;
            return session->dictate(clip);
        };
        QJsonObject receipt;
        int attempts = 0;
        const QString dictated = dictateAgainstTheClock(dictateOnce, E2eDelivery::written, &receipt, &attempts);
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
        words += attempts * int(output.split(QLatin1Char(' ')).size());
        ASSERT_TRUE(session->target().waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("Note: ") + output))
            << session->target().transcript().toStdString();
        // The run is over once its writeback reported (above), the HUD went and the clipboard
        // holds again what another application left there (so that a copy that never reached
        // the desktop shows below).
        ASSERT_TRUE(waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone"));
        ASSERT_TRUE(waitUntil([&] { return session->readClipboard() == QStringLiteral("keep-me"); }, "\"keep-me\" on CLIPBOARD"));
    }

    // The Dashboard's recent rows: both results, newest first.
    ASSERT_TRUE(openDashboard());
    for (const QString& output : outputs) {
        EXPECT_TRUE(waitUntil([&] { return showsOnTheDashboard(output); }, output.toStdString())) << "the Dashboard lists no " << output.toStdString();
    }

    // The dashboard follows the runs: the AI Dictation card counts their words today (3 and 5
    // when none was dictated again), the estimate shows a saved time, and the 7D chip switches
    // the period.
    // A card is read by its title, as its heading is: the card is the one holding content, which
    // it lists only while it is in the page's view.
    const auto cardTitled = [&](const QString& title) -> std::optional<AccessibleTree::Node> {
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, title)) {
            if (!tree->children(node).isEmpty())
                return node;
        }
        return std::nullopt;
    };
    const auto dictationCard = [&] { return cardTitled(QStringLiteral("AI Dictation")); };
    const QString counted = QString::number(words);
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<AccessibleTree::Node> card = dictationCard();
            if (card && shows(*card, counted) && shows(*card, QStringLiteral("words")))
                return true;
            wheelPage(m_dashboardSweep);
            return false;
        },
        counted.toStdString() + " words today on the AI Dictation card"));
    // The estimate's notices are read inside its card once the card is in view: scrolled out, it
    // lists nothing it holds, and a notice shown there would not be found either.
    std::optional<AccessibleTree::Node> estimate;
    ASSERT_TRUE(waitUntil(
        [&] {
            if ((estimate = cardTitled(QStringLiteral("Estimated time saved"))))
                return true;
            wheelPage(m_dashboardSweep);
            return false;
        },
        "the estimate's card in view"));
    EXPECT_FALSE(shows(*estimate, QStringLiteral("Not enough data to estimate yet")));
    EXPECT_FALSE(shows(*estimate, QStringLiteral("Estimate data unavailable")));
    ASSERT_TRUE(press(*venkal, QStringLiteral("7D"), &m_dashboardSweep));
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<AccessibleTree::Node> card = dictationCard();
            if (card && shows(*card, counted))
                return true;
            wheelPage(m_dashboardSweep);
            return false;
        },
        "the same words over seven days"));
    ASSERT_TRUE(press(*venkal, QStringLiteral("All"), &m_dashboardSweep));
    EXPECT_TRUE(waitUntil([&] { return showsOnTheDashboard(QStringLiteral("All time")); }, "the all-time captions"));

    // "View all" opens the full history in a sheet of its own, with both.
    ASSERT_TRUE(press(*venkal, QStringLiteral("View all"), &m_dashboardSweep));
    std::optional<AccessibleTree::Node> sheet;
    ASSERT_TRUE(waitUntil([&] { return (sheet = windowHolding(QStringLiteral("Clear all history"))).has_value(); },
        "the full-history sheet"));
    for (const QString& output : outputs)
        EXPECT_TRUE(shows(*sheet, output)) << "the full history lists no " << output.toStdString();

    // Copy on the second: its row's menu, named by what it opens and after the row, opened by its
    // Press; the menu is a popup, left out of the application's objects, and Copy is its first item.
    const QString rowsMenu = QStringLiteral("More actions: ") + outputs.at(1) + QStringLiteral(", ");
    ASSERT_TRUE(press(*sheet, [&](const QString& name) { return name.startsWith(rowsMenu); }, rowsMenu));
    ASSERT_TRUE(waitUntil([&] { return session->windows().popupMenuShown(); }, "the row's menu on the screen"));
    const DesktopToolRun chosen = session->desktop().xdotool(
        { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("Down"), QStringLiteral("Return") });
    ASSERT_TRUE(chosen.succeeded()) << chosen.description.toStdString();

    // An independent client reads the copied output, and only that.
    std::optional<QString> clipboard;
    EXPECT_TRUE(waitUntil([&] { return (clipboard = session->readClipboard()) == outputs.at(1); }, "the copied output on CLIPBOARD"))
        << "CLIPBOARD holds " << clipboard.value_or(QStringLiteral("<unreadable>")).toStdString();
}

// The account a person starts with: a guest whose session the first start signed up and stored
// in the keyring, or an account signed in with a provider, stored the same way.
enum class StoredAccount { guest, signedIn };

// A dictation whose program is killed after its paste, and what the next start keeps of it.
class HomeHistoryKillTest : public HomeHistoryEndToEnd {
protected:
    // The entries of the account's stored history document (its own scope, not the key a start
    // without an account reads) whose output is `text`.
    QList<QJsonObject> storedEntries(const QString& text) const
    {
        QFile file(session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1")));
        QList<QJsonObject> entries;
        if (!file.open(QIODevice::ReadOnly))
            return entries;
        for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
            if (value.toObject().value(QLatin1String("outputText")).toString() == text)
                entries.append(value.toObject());
        }
        return entries;
    }
    bool fieldHolds(const QString& text) const
    {
        const std::optional<QJsonObject> field = session->target().lastFieldState(QStringLiteral("singleLine"));
        return field && field->value(QLatin1String("text")).toString() == text;
    }
};

class HomeHistoryAcrossAKill : public HomeHistoryKillTest, public ::testing::WithParamInterface<StoredAccount> { };

// Killed with SIGKILL as soon as the paste reached the field, before the run accounted for it:
// the text stays in the field, and the next start on the same profile (the account's session
// coming back from the keyring) lists the dictation in that account's History once.
TEST_P(HomeHistoryAcrossAKill, ADictationKilledJustAfterItsPasteIsInTheHistoryOnceAtTheNextStart)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    if (GetParam() == StoredAccount::signedIn)
        options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("uid-ana") };
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    if (GetParam() == StoredAccount::guest) {
        ASSERT_EQ(session->restartOnStoredGuest(), QString());
        ASSERT_EQ(attachAccessibility(), QString());
    }
    const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();

    // A kill that lands after the run stored its entry proves nothing: that round's text is
    // left, and the next round dictates a text of its own. A delivery lost to the clock is
    // dictated again the same way.
    QString text;
    bool killedBeforeTheEntry = false;
    for (int round = 1; round <= kAttemptsAgainstTheClock && !killedBeforeTheEntry; ++round) {
        if (round > 1) {
            ASSERT_EQ(session->restartVenkal(), QString());
            ASSERT_EQ(attachAccessibility(), QString());
        }
        text = QStringLiteral("Dictation %1 before the kill.").arg(round);
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok"), text));
        ASSERT_TRUE(session->target().setText(QStringLiteral("singleLine"), QStringLiteral("Note: ")));
        ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
        const qsizetype receipts = e2eReceipts(session->venkal().output()).size();
        ASSERT_EQ(session->dictate(clip), QString());
        ASSERT_TRUE(waitUntil([&] { return fieldHolds(QStringLiteral("Note: ") + text) || e2eReceipts(session->venkal().output()).size() > receipts; },
            "the paste in the field, or the run's receipt"))
            << session->venkal().output().right(3000).toStdString();
        if (!fieldHolds(QStringLiteral("Note: ") + text)) {
            std::fprintf(stdout, "e2e: round %d: the delivery was not written; dictating again\n", round);
            std::fflush(stdout);
            continue;
        }
        ASSERT_TRUE(session->killVenkal());
        killedBeforeTheEntry = storedEntries(text).isEmpty();
        std::fprintf(stdout, "e2e: round %d: killed %s the run stored its history entry\n", round, killedBeforeTheEntry ? "before" : "after");
        std::fflush(stdout);
    }
    ASSERT_TRUE(killedBeforeTheEntry) << "no kill landed between the paste and the run's own history entry";

    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    EXPECT_TRUE(fieldHolds(QStringLiteral("Note: ") + text)) << session->target().transcript().right(2000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !storedEntries(text).isEmpty(); }, "the killed dictation in the account's stored history"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(storedEntries(text).size(), 1);
    ASSERT_TRUE(openDashboard());
    EXPECT_TRUE(waitUntil([&] { return showsOnTheDashboard(text); }, "the killed dictation among the Dashboard's recent results"));

    // Started once more, it makes the entry no second time.
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    ASSERT_TRUE(openDashboard());
    EXPECT_EQ(storedEntries(text).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(StoredAccounts, HomeHistoryAcrossAKill, ::testing::Values(StoredAccount::guest, StoredAccount::signedIn),
    [](const ::testing::TestParamInfo<StoredAccount>& info) {
        return std::string(info.param == StoredAccount::guest ? "StoredGuest" : "SignedIn");
    });

// History's own document written while Venkal is stopped: entries titled `titles`, newest first,
// each a minute older than the one before, and a last, oldest one that the sweep never deletes
// given a 48 MB member of a later version (kept as read), so that each write of History is still
// going a moment after a delete shows. Venkal runs again on it once this returns; empty, else why not.
class HomeHistoryDeleteAcrossAKill : public HomeHistoryKillTest {
protected:
    static QString keptTitle() { return QStringLiteral("The entry never deleted."); }
    QString startOnAHeavyHistoryOf(const QStringList& titles)
    {
        const QString path = session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1"));
        if (!session->killVenkal())
            return QStringLiteral("Venkal was not killed");
        QJsonArray entries;
        const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-60);
        const QStringList all = titles + QStringList { keptTitle() };
        for (qsizetype at = 0; at < all.size(); ++at) {
            ExpressionHistoryEntry entry;
            entry.id = QUuid::createUuid();
            entry.createdAt = newest.addSecs(-60 * at);
            entry.outputText = all.at(at);
            entry.transcript = all.at(at);
            entry.agentName = QStringLiteral("AI Dictation");
            // Listed among the Dashboard's input results.
            entry.flowKind = AgentFlowKind::input;
            entry.recordingDurationSeconds = 2;
            entry.characterCount = all.at(at).size();
            QJsonObject stored = entry.toJson();
            if (at + 1 == all.size())
                stored.insert(QStringLiteral("heavyMemberOfALaterVersion"), QString(48 * 1024 * 1024, QLatin1Char('x')));
            entries.append(stored);
        }
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact)) <= 0
            || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return QStringLiteral("History could not be written at ") + path;
        file.close();
        if (const QString restarted = session->restartVenkal(); !restarted.isEmpty())
            return restarted;
        return attachAccessibility();
    }
    // The titles of the stored History's entries, newest first, if it reads whole (its heavy
    // member kept); "(torn)" else.
    QStringList storedTitles() const
    {
        QFile file(session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1")));
        if (!file.open(QIODevice::ReadOnly))
            return { QStringLiteral("(unreadable)") };
        const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
        if (entries.isEmpty() || !entries.last().toObject().contains(QLatin1String("heavyMemberOfALaterVersion")))
            return { QStringLiteral("(torn)") };
        QStringList titles;
        for (const QJsonValue& entry : entries)
            titles.append(entry.toObject().value(QLatin1String("outputText")).toString());
        return titles;
    }
    // The row's actions button of the entry titled `title`, named by what it opens, its title and time.
    static std::function<bool(const QString&)> rowOf(const QString& title)
    {
        return [prefix = QStringLiteral("More actions: ") + title + QStringLiteral(", ")](const QString& name) {
            return name.startsWith(prefix);
        };
    }
    bool lists(const QString& title) { return !tree->findNamed(*venkal, rowOf(title)).isEmpty(); }
    // The names of the rows' actions buttons Venkal's windows list, for a failure's message.
    QStringList listedRows()
    {
        QStringList names;
        for (const AccessibleTree::Node& button :
            tree->findNamed(*venkal, [](const QString& name) { return name.startsWith(QLatin1String("More actions")); }))
            names.append(tree->name(button));
        return names;
    }
    // The row of `title` on the Dashboard, its page scrolled on by the wheel until it is there.
    bool dashboardLists(const QString& title)
    {
        if (lists(title))
            return true;
        wheelPage(m_dashboardSweep);
        return false;
    }
    // "Delete" pressed in the row's menu of `title`, as a screen reader drives it: the row's button
    // pressed, and the item pressed where the menu is read, among that button's children (Qt leaves
    // a popup window out of the application's children). Empty once pressed, else why not.
    QString deleteFromTheRowsMenu(const QString& title)
    {
        std::optional<AccessibleTree::Node> item;
        const bool opened = waitUntil(
            [&] {
                for (const AccessibleTree::Node& button : tree->findNamed(*venkal, rowOf(title))) {
                    for (const AccessibleTree::Node& menu : tree->children(button)) {
                        for (const AccessibleTree::Node& child : tree->children(menu)) {
                            if (tree->name(child) == QLatin1String("Delete"))
                                item = child;
                        }
                    }
                    if (item)
                        return true;
                    tree->doAction(button, { QStringLiteral("Press") });
                }
                return false;
            },
            "the row's menu with its Delete");
        if (!opened)
            return QStringLiteral("the row's menu of ") + title + QStringLiteral(" was not reached");
        return tree->doAction(*item, { QStringLiteral("Press") }) ? QString() : QStringLiteral("Delete took no press");
    }
};

// History's entries deleted from the Dashboard's row menu, one a round, with Venkal killed
// (SIGKILL) across History's write: as the row is gone from the window, at once after the menu's
// item took its press and a few milliseconds after, and later (the kill sweep's moments), over a
// History heavy enough that its write is still going at the early kills. Wherever the kill lands,
// the next start lists what it listed before the delete or that without the deleted entry, and the
// stored History holds the same, whole; once the window no longer listed the entry before the
// kill, it stays deleted. For a stored guest and for a signed-in account.
TEST_F(HomeHistoryDeleteAcrossAKill, AnEntryDeletedAndKilledAtOnceStaysDeleted)
{
    QList<KillMoment> moments = killSweepMoments();
    // The moments just after the press, where a row gone before its write was seen to come back.
    if (qEnvironmentVariableIsEmpty("VENKAL_E2E_KILL_SWEEP"))
        moments += { 2, 5, 10 };
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(describeSweptAccount(signedIn));
        const QString started = start(sweptAccount(signedIn));
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        if (!signedIn) {
            ASSERT_EQ(session->restartOnStoredGuest(), QString());
        }
        QStringList listed;
        for (qsizetype round = 0; round < moments.size(); ++round)
            listed.append(QStringLiteral("History entry %1 to delete.").arg(round, 2, 10, QLatin1Char('0')));
        const QString heavy = startOnAHeavyHistoryOf(listed);
        ASSERT_TRUE(heavy.isEmpty()) << heavy.toStdString();
        listed.append(keptTitle());
        for (qsizetype round = 0; round < moments.size(); ++round) {
            const KillMoment moment = moments.at(round);
            SCOPED_TRACE(describeKillMoment(moment));
            // The newest entry left, whatever the earlier kills kept: the Dashboard's first row.
            ASSERT_GT(listed.size(), 1);
            const QString title = listed.first();
            const QString next = listed.at(1);
            QStringList deleted = listed;
            deleted.removeFirst();
            ASSERT_TRUE(openDashboard());
            ASSERT_TRUE(waitUntil([&] { return dashboardLists(title); }, "the entry listed"))
                << "rows listed: " << listedRows().join(" | ").toStdString();
            const QString pressed = deleteFromTheRowsMenu(title);
            ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
            QElapsedTimer sinceThePress;
            sinceThePress.start();
            bool gone = false;
            // Gone from the rows while History is still on the screen, the next entry first.
            ASSERT_TRUE(killAtMoment(moment, sinceThePress, [&] { return !lists(title) && lists(next); }, gone));

            ASSERT_EQ(session->restartVenkal(), QString());
            ASSERT_EQ(attachAccessibility(), QString());
            ASSERT_TRUE(openDashboard());
            ASSERT_TRUE(waitUntil(
                [&] {
                    if (lists(title) || lists(next))
                        return true;
                    wheelPage(m_dashboardSweep);
                    return false;
                },
                "History listed after the start"))
                << "rows listed: " << listedRows().join(" | ").toStdString();
            const bool listedAfter = lists(title);
            std::fprintf(stdout, "e2e: the entry %s after the start\n", listedAfter ? "listed again" : "stays deleted");
            std::fflush(stdout);
            if (gone) {
                EXPECT_FALSE(listedAfter) << "the entry deleted on the screen is back after the kill";
            }
            const QStringList after = listedAfter ? listed : deleted;
            EXPECT_TRUE(waitUntil([&] { return storedTitles() == after; }, "the stored History whole, as the window lists it"))
                << "stored: " << storedTitles().join(", ").toStdString() << "; a change record "
                << (QFile::exists(session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1")) + QStringLiteral(".changes"))
                           ? "waits beside it"
                           : "is not there");
            listed = after;
        }
        endSweptAccount(signedIn);
    }
}

enum class CorrectionLearning { off, on };

// The kills of a dictation's run across the whole moment after its paste in which it writes:
// at the paste itself, at writes the run made after it (as a first, unkilled run of the same
// profile showed them), and once the run has written all it writes for the dictation.
class HomeHistoryAcrossTheClaimWindow : public HomeHistoryKillTest, public ::testing::WithParamInterface<CorrectionLearning> {
protected:
    using FolderWrite = StopProcessWhen::FolderWrite;

    // Where a run writes what it keeps of a dictation: the file store (the history), the data
    // folder (the writeback ledger) and the settings (the defaults documents).
    QStringList watchedFolders() const
    {
        QStringList folders { QFileInfo(session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1"))).absolutePath(),
            session->venkalDataFolder(), session->venkalConfigFolder() };
        folders.removeDuplicates();
        return folders;
    }

    // The program on the profile a person has (a stored guest), with correction learning as the
    // parameter says; empty once it runs, else why it does not.
    QString startOnAStoredGuest()
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        if (GetParam() == CorrectionLearning::on)
            options.correctionLearningConsent = QStringLiteral("enabled");
        if (const QString started = start(options); !started.isEmpty())
            return started;
        std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
        std::fflush(stdout);
        if (const QString restarted = session->restartOnStoredGuest(); !restarted.isEmpty())
            return restarted;
        return attachAccessibility();
    }

    // Whether the writeback ledger still keeps the history record of the dictation of `text`.
    bool ledgerKeeps(const QString& text) const
    {
        QFile ledger(session->venkalDataFolder() + QStringLiteral("/writeback-effect-ledger-v1.json"));
        return ledger.open(QIODevice::ReadOnly) && ledger.readAll().contains(text.toUtf8());
    }

    // The run is done with the dictation: its entry is in the stored history once, the ledger's
    // record of it is claimed and the HUD is gone.
    bool settled(const QString& text)
    {
        return storedEntries(text).size() == 1 && !ledgerKeeps(text) && !session->statusHudShown();
    }

    // When the target's field came to hold `text` (CLOCK_MONOTONIC microseconds); 0 when it does not.
    qint64 pastedAt(const QString& text) const
    {
        for (qsizetype i = session->target().lines().size() - 1; i >= 0; --i) {
            const QJsonObject& line = session->target().lines().at(i);
            if (line.value("event").toString() == QLatin1String("field") && line.value("field").toString() == QLatin1String("singleLine")
                && line.value("text").toString() == text)
                return line.value("monotonicMicroseconds").toVariant().toLongLong();
        }
        return 0;
    }

    struct Round {
        // The paste reached the field; otherwise the delivery was lost to the clock (nothing
        // was written), and the round proves nothing.
        bool pasted = false;
        qint64 pasteAt = 0;
        // When the dictation was asked for (CLOCK_MONOTONIC microseconds).
        qint64 dictatedAt = 0;
        std::unique_ptr<StopProcessWhen> watch;
        // Why the round could not be dictated; empty when it was.
        QString error;
    };

    // Where a kill point's writes are counted from: the paste (as the test sees it), or the
    // moment the dictation is asked for, for the writes before its paste.
    enum class CountedFrom { thePaste, theDictation };

    static qint64 monotonicMicroseconds()
    {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
    }

    // One dictation of `text` into the target's field, its run's writes watched from before the
    // dictation and the program stopped at the first that `stopAt` holds for, counted from the
    // paste or from the dictation; a round stopped before its paste ends there.
    Round dictateWatched(const SpokenClip& clip, const QString& text, std::function<bool(const FolderWrite&)> stopAt,
        CountedFrom countedFrom = CountedFrom::thePaste)
    {
        Round round;
        const QString expected = QStringLiteral("Note: ") + text;
        if (!session->setBackendScenario(QStringLiteral("ok"), text) || !session->target().setText(QStringLiteral("singleLine"), QStringLiteral("Note: "))) {
            round.error = QStringLiteral("the backend or the target's field refused the round's text");
            return round;
        }
        if (const QString focused = session->focusTarget(QStringLiteral("singleLine")); !focused.isEmpty()) {
            round.error = focused;
            return round;
        }
        const qsizetype receipts = e2eReceipts(session->venkal().output()).size();
        // The stop counts the writes from the paste on (as the test sees it: a moment after it),
        // so that what the start before wrote meanwhile does not move it.
        const auto pasted = std::make_shared<std::atomic<bool>>(false);
        const auto dictating = std::make_shared<std::atomic<bool>>(false);
        const auto countFrom = countedFrom == CountedFrom::thePaste ? pasted : dictating;
        std::function<bool(const FolderWrite&)> fromThePaste;
        if (stopAt) {
            fromThePaste = [countFrom, stopAt = std::move(stopAt), counted = QHash<QString, int>()](const FolderWrite& write) mutable {
                if (!*countFrom)
                    return false;
                FolderWrite sincePaste = write;
                sincePaste.occurrence = counted[write.name + QLatin1Char('/') + write.what]++;
                return stopAt(sincePaste);
            };
        }
        round.watch = StopProcessWhen::writeInFolders(watchedFolders(), pid_t(session->venkal().pid()), std::move(fromThePaste));
        round.dictatedAt = monotonicMicroseconds();
        *dictating = true;
        if (const QString dictated = session->dictate(clip); !dictated.isEmpty()) {
            round.error = dictated;
            return round;
        }
        if (!waitUntil(
                [&] {
                    if (fieldHolds(expected))
                        *pasted = true;
                    return *pasted || e2eReceipts(session->venkal().output()).size() > receipts
                        || (countedFrom == CountedFrom::theDictation && round.watch->stopped());
                },
                "the paste in the field, the run's receipt or the stop")) {
            round.error = QStringLiteral("neither the paste nor the run's receipt came");
            return round;
        }
        if (!*pasted && round.watch->stopped())
            return round;
        if (!*pasted) {
            // A delivery lost to the clock: not a paste whose run ends, so not one to kill.
            waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone");
            return round;
        }
        round.pasted = true;
        round.pasteAt = pastedAt(expected);
        return round;
    }

    static QString describe(const FolderWrite& write, qint64 pasteAt)
    {
        return QStringLiteral("%1 %2 #%3 at +%4 ms").arg(write.name, write.what).arg(write.occurrence + 1).arg((write.atMicroseconds - pasteAt) / 1000);
    }
};

// A dictation's run is killed (SIGKILL, as a crash or a power cut ends it) at every moment of
// its writes after the paste, on the profile a person has (a stored guest), with correction
// learning off and on: at the paste itself, at writes it made (a first run, not killed, shows
// which and when: the history document's own write, the ledger's claim, the settings'), and
// once it has written everything. After each kill the next start has the dictation in History
// exactly once, and the dictations of the earlier rounds stay there once each.
TEST_P(HomeHistoryAcrossTheClaimWindow, ADictationKilledAnywhereInTheWritesAfterItsPasteIsInTheHistoryOnceAtTheNextStart)
{
    ASSERT_EQ(startOnAStoredGuest(), QString());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();

    // The run's writes from its paste until it settled, unkilled. A delivery lost to the clock
    // is dictated again.
    QList<FolderWrite> afterThePaste;
    for (int attempt = 1; attempt <= kAttemptsAgainstTheClock && afterThePaste.isEmpty(); ++attempt) {
        const QString text = QStringLiteral("Dictation %1 watched to its end.").arg(attempt);
        const Round round = dictateWatched(clip, text, {});
        ASSERT_TRUE(round.error.isEmpty()) << round.error.toStdString();
        if (!round.pasted)
            continue;
        ASSERT_TRUE(waitUntil([&] { return settled(text); }, "the run settled")) << session->venkal().output().right(4000).toStdString();
        QHash<QString, int> counted;
        for (FolderWrite write : round.watch->writes()) {
            if (write.atMicroseconds < round.pasteAt)
                continue;
            write.occurrence = counted[write.name + QLatin1Char('/') + write.what]++;
            afterThePaste.append(write);
            std::fprintf(stdout, "e2e: the run wrote %s\n", qPrintable(describe(write, round.pasteAt)));
        }
        std::fflush(stdout);
    }
    ASSERT_FALSE(afterThePaste.isEmpty()) << "no run wrote anything after its paste";

    // At most ten of its writes, spread over them, then the paste itself and the settled run.
    QList<std::optional<FolderWrite>> killPoints { std::nullopt };
    const qsizetype chosen = std::min<qsizetype>(afterThePaste.size(), 10);
    for (qsizetype i = 0; i < chosen; ++i) {
        const FolderWrite& write = afterThePaste.at(chosen == 1 ? 0 : i * (afterThePaste.size() - 1) / (chosen - 1));
        if (!killPoints.contains(write))
            killPoints.append(write);
    }
    const std::optional<FolderWrite> whenSettled = FolderWrite { QStringLiteral("(settled)"), QString(), 0, 0 };
    killPoints.append(whenSettled);

    QStringList killedTexts;
    int round = 0;
    for (const std::optional<FolderWrite>& point : std::as_const(killPoints)) {
        const QString label = !point ? QStringLiteral("the paste") : point == whenSettled ? QStringLiteral("the settled run") : point->name + QLatin1Char(' ') + point->what + QStringLiteral(" #") + QString::number(point->occurrence + 1);
        bool killed = false;
        for (int attempt = 1; attempt <= kAttemptsAgainstTheClock && !killed; ++attempt) {
            const QString text = QStringLiteral("Dictation %1 killed at its %2.").arg(++round).arg(attempt);
            std::function<bool(const FolderWrite&)> stopAt;
            if (point && point != whenSettled)
                stopAt = [write = *point](const FolderWrite& seen) { return seen == write; };
            Round dictated = dictateWatched(clip, text, stopAt);
            ASSERT_TRUE(dictated.error.isEmpty()) << dictated.error.toStdString();
            if (!dictated.pasted)
                continue;
            const pid_t venkalProcess = pid_t(session->venkal().pid());
            if (!point) {
                ::kill(venkalProcess, SIGSTOP);
            } else if (point == whenSettled) {
                ASSERT_TRUE(waitUntil([&] { return settled(text); }, "the run settled"));
                ::kill(venkalProcess, SIGSTOP);
            } else if (!waitUntil([&] { return dictated.watch->stopped() || settled(text); }, "the write or the settled run")) {
                FAIL() << "the run neither wrote " << label.toStdString() << " nor settled";
            }
            // A round whose write never came was killed settled, which is the last kill point's case.
            const bool stoppedThere = !point || point == whenSettled || dictated.watch->stopped();
            ASSERT_TRUE(session->killVenkal());
            // A kill in the middle of the paste's chord leaves its keys down on the display, where
            // they would hold the next shortcut: lifted, as a person's hands would be.
            const DesktopToolRun lifted = session->desktop().xdotool(
                { QStringLiteral("keyup"), QStringLiteral("Control_L"), QStringLiteral("Control_R"), QStringLiteral("Shift_L"), QStringLiteral("v") });
            ASSERT_TRUE(lifted.succeeded()) << lifted.description.toStdString();
            const QList<FolderWrite> writes = dictated.watch->writes();
            const QString moment = !point || point == whenSettled || writes.isEmpty()
                ? QString()
                : QStringLiteral(" (+%1 ms)").arg((writes.last().atMicroseconds - dictated.pasteAt) / 1000);
            std::fprintf(stdout, "e2e: round %d: killed at %s%s%s\n", round, qPrintable(label), qPrintable(moment),
                stoppedThere ? "" : ", which never came (killed settled)");
            std::fflush(stdout);
            ASSERT_EQ(session->restartVenkal(), QString());
            ASSERT_EQ(attachAccessibility(), QString());
            killed = true;
            killedTexts.append(text);
            EXPECT_TRUE(waitUntil([&] { return !storedEntries(text).isEmpty() && !ledgerKeeps(text); },
                "the killed dictation in the stored history, its record claimed"))
                << label.toStdString() << "\n" << session->venkal().output().right(4000).toStdString();
            for (const QString& earlier : std::as_const(killedTexts))
                EXPECT_EQ(storedEntries(earlier).size(), 1) << earlier.toStdString() << ", after the kill at " << label.toStdString();
        }
        ASSERT_TRUE(killed) << "no dictation was pasted to be killed at " << label.toStdString();
    }
}

// A dictation's run killed (SIGKILL) around the moment the start record of its write becomes
// durable, before its paste: at each write of the writeback ledger from the dictation to the
// paste (a first, unkilled run shows which and in what order: the start record's temporary
// file linked in with its bytes synced, then renamed in over the ledger, where the record is
// on disk; the kill at the paste itself is the test above's first). The paste is
// never made before its start record is on disk, and the next start never makes it: the field
// holds the text only when the ledger held the record at the kill, never twice. The dictation
// is in History once, never as inserted unless the field holds it, when its start record (which
// keeps its history record) was on disk, and not at all when it was not.
TEST_P(HomeHistoryAcrossTheClaimWindow, ADictationKilledAroundItsStartRecordIsNeverWrittenWithoutItNorCountedAsInserted)
{
    ASSERT_EQ(startOnAStoredGuest(), QString());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    const QString ledgerName = QStringLiteral("writeback-effect-ledger-v1.json");

    // The ledger's writes from the dictation to its paste, unkilled. A delivery lost to the
    // clock is dictated again.
    QList<FolderWrite> beforeThePaste;
    for (int attempt = 1; attempt <= kAttemptsAgainstTheClock && beforeThePaste.isEmpty(); ++attempt) {
        const QString text = QStringLiteral("Dictation %1 watched to its paste.").arg(attempt);
        const Round round = dictateWatched(clip, text, {}, CountedFrom::theDictation);
        ASSERT_TRUE(round.error.isEmpty()) << round.error.toStdString();
        if (!round.pasted)
            continue;
        ASSERT_TRUE(waitUntil([&] { return settled(text); }, "the run settled")) << session->venkal().output().right(4000).toStdString();
        QHash<QString, int> counted;
        for (FolderWrite write : round.watch->writes()) {
            if (write.atMicroseconds < round.dictatedAt || write.atMicroseconds >= round.pasteAt)
                continue;
            write.occurrence = counted[write.name + QLatin1Char('/') + write.what]++;
            // The ledger itself and its temporary file (".<name>.tmp-…", linked in once its
            // bytes are synced, then renamed over the ledger).
            if (!write.name.contains(ledgerName))
                continue;
            beforeThePaste.append(write);
            std::fprintf(stdout, "e2e: the run wrote %s\n", qPrintable(describe(write, round.pasteAt)));
        }
        std::fflush(stdout);
    }
    ASSERT_FALSE(beforeThePaste.isEmpty()) << "no run wrote its ledger before its paste";

    QStringList recordedTexts;
    int round = 0;
    for (const FolderWrite& point : std::as_const(beforeThePaste)) {
        const QString label = point.name + QLatin1Char(' ') + point.what + QStringLiteral(" #") + QString::number(point.occurrence + 1);
        bool killed = false;
        for (int attempt = 1; attempt <= kAttemptsAgainstTheClock && !killed; ++attempt) {
            const QString text = QStringLiteral("Dictation %1 killed before its paste at its %2.").arg(++round).arg(attempt);
            const QString expected = QStringLiteral("Note: ") + text;
            Round dictated = dictateWatched(
                clip, text, [point](const FolderWrite& seen) { return seen == point; }, CountedFrom::theDictation);
            ASSERT_TRUE(dictated.error.isEmpty()) << dictated.error.toStdString();
            if (!dictated.watch->stopped()) {
                // The run took another road (its write never came): nothing to kill there.
                std::fprintf(stdout, "e2e: round %d: the run never wrote %s; dictating again\n", round, qPrintable(label));
                std::fflush(stdout);
                ASSERT_TRUE(waitUntil([&] { return settled(text) || !session->statusHudShown(); }, "the run's end"));
                continue;
            }
            ASSERT_TRUE(session->killVenkal());
            const DesktopToolRun lifted = session->desktop().xdotool(
                { QStringLiteral("keyup"), QStringLiteral("Control_L"), QStringLiteral("Control_R"), QStringLiteral("Shift_L"), QStringLiteral("v") });
            ASSERT_TRUE(lifted.succeeded()) << lifted.description.toStdString();
            // What the killed run left on disk, before the next start settles it.
            const bool recordAtTheKill = ledgerKeeps(text);
            std::fprintf(stdout, "e2e: round %d: killed at %s, its start record %s\n", round, qPrintable(label),
                recordAtTheKill ? "on disk" : "not on disk");
            std::fflush(stdout);
            ASSERT_EQ(session->restartVenkal(), QString());
            ASSERT_EQ(attachAccessibility(), QString());
            killed = true;
            if (recordAtTheKill) {
                recordedTexts.append(text);
                EXPECT_TRUE(waitUntil([&] { return storedEntries(text).size() == 1 && !ledgerKeeps(text); },
                    "the killed dictation in the stored history, its record claimed"))
                    << label.toStdString() << "\n" << session->venkal().output().right(4000).toStdString();
            } else {
                EXPECT_TRUE(storedEntries(text).isEmpty()) << label.toStdString() << ": a dictation without a record is in the history";
            }
            const bool written = fieldHolds(expected);
            EXPECT_TRUE(written || fieldHolds(QStringLiteral("Note: ")))
                << label.toStdString() << ": the field holds something else\n" << session->target().transcript().right(2000).toStdString();
            EXPECT_TRUE(!written || recordAtTheKill) << label.toStdString() << ": pasted before its start record was on disk";
            for (const QJsonObject& entry : storedEntries(text)) {
                if (!written) {
                    EXPECT_FALSE(entry.value(QLatin1String("confirmedInsertion")).toBool())
                        << label.toStdString() << ": counted as inserted, never written";
                }
            }
            for (const QString& earlier : std::as_const(recordedTexts))
                EXPECT_EQ(storedEntries(earlier).size(), 1) << earlier.toStdString() << ", after the kill at " << label.toStdString();
        }
        ASSERT_TRUE(killed) << "no dictation was killed at " << label.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(CorrectionLearning, HomeHistoryAcrossTheClaimWindow, ::testing::Values(CorrectionLearning::off, CorrectionLearning::on),
    [](const ::testing::TestParamInfo<CorrectionLearning>& info) {
        return std::string(info.param == CorrectionLearning::off ? "Off" : "On");
    });

} // namespace
} // namespace venkal::testing
