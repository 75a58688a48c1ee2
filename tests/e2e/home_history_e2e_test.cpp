// The History of the real program's Dashboard page on a private desktop
// (tests/support/dictation_session.h), after real dictations, driven through the desktop's
// accessibility bus as a screen reader drives it.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/dictation_session.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/test_wait.h"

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

} // namespace
} // namespace venkal::testing
