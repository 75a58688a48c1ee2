// The History of the real program's Dashboard page on a private desktop
// (tests/support/dictation_session.h), after real dictations, driven through the desktop's
// accessibility bus as a screen reader drives it.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/dictation_session.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/test_wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace venkal::testing {
namespace {

class HomeHistoryEndToEnd : public E2eWindowTest {
protected:
    bool shows(const AccessibleTree::Node& root, const QString& text) { return !tree->findNamed(root, text).isEmpty(); }

    // Does the action of the first object below `root` named `name` that has it.
    bool press(const AccessibleTree::Node& root, const QString& name)
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(root, name)) {
                    if (tree->doAction(node, { QStringLiteral("Press") }))
                        return true;
                }
                return false;
            },
            name.toStdString());
    }

    // Venkal's windows in front (its menus pop up only in the active window), then the
    // Dashboard's entry of the sidebar until its History shows.
    bool openDashboard()
    {
        if (const QString activated = session->activateVenkalWindow(); !activated.isEmpty()) {
            std::fprintf(stdout, "e2e: %s\n", qPrintable(activated));
            return false;
        }
        return press(*venkal, QStringLiteral("Dashboard"))
            && waitUntil([&] { return shows(*venkal, QStringLiteral("View all")); }, "the Dashboard's History");
    }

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
    for (const QString& output : outputs)
        EXPECT_TRUE(waitUntil([&] { return shows(*venkal, output); }, output.toStdString())) << "the Dashboard lists no " << output.toStdString();

    // The dashboard follows the runs: the AI Dictation card counts their words today (3 and 5
    // when none was dictated again), the estimate shows a saved time, and the 7D chip switches
    // the period.
    // The card is read by its title, as its heading is: the card is the one holding content.
    const auto dictationCard = [&]() -> std::optional<AccessibleTree::Node> {
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, QStringLiteral("AI Dictation"))) {
            if (!tree->children(node).isEmpty())
                return node;
        }
        return std::nullopt;
    };
    const QString counted = QString::number(words);
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<AccessibleTree::Node> card = dictationCard();
            return card && shows(*card, counted) && shows(*card, QStringLiteral("words"));
        },
        counted.toStdString() + " words today on the AI Dictation card"));
    EXPECT_FALSE(shows(*venkal, QStringLiteral("Not enough data to estimate yet")));
    EXPECT_FALSE(shows(*venkal, QStringLiteral("Estimate data unavailable")));
    ASSERT_TRUE(press(*venkal, QStringLiteral("7D")));
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<AccessibleTree::Node> card = dictationCard();
            return card && shows(*card, counted);
        },
        "the same words over seven days"));
    ASSERT_TRUE(press(*venkal, QStringLiteral("All")));
    EXPECT_TRUE(waitUntil([&] { return shows(*venkal, QStringLiteral("All time")); }, "the all-time captions"));

    // "View all" opens the full history in a sheet of its own, with both.
    ASSERT_TRUE(press(*venkal, QStringLiteral("View all")));
    std::optional<AccessibleTree::Node> sheet;
    ASSERT_TRUE(waitUntil([&] { return (sheet = windowHolding(QStringLiteral("Clear all history"))).has_value(); },
        "the full-history sheet"));
    for (const QString& output : outputs)
        EXPECT_TRUE(shows(*sheet, output)) << "the full history lists no " << output.toStdString();

    // Copy on the second: its row's menu, named after the row, opened by its Press; the menu is
    // a popup, left out of the application's objects, and Copy is its first item.
    ASSERT_TRUE(press(*sheet, outputs.at(1)));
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

class HomeHistoryAcrossAKill : public HomeHistoryEndToEnd, public ::testing::WithParamInterface<StoredAccount> {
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
    EXPECT_TRUE(waitUntil([&] { return shows(*venkal, text); }, "the killed dictation among the Dashboard's recent results"));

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

} // namespace
} // namespace venkal::testing
