// The Settings page of the real program on a private desktop (tests/support/desktop/dictation_session.h),
// driven the way a screen reader drives it: through the desktop's accessibility bus.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcessEnvironment>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace venkal::testing {
namespace {

// A key grab on the root window that another client of the desktop holds, as a launcher or a
// window manager holds its own shortcuts.
class SettingsE2eRootGrab {
public:
    ~SettingsE2eRootGrab()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Grabs the key that types `keysym` with `modifiers`; empty on success, else why not.
    QString grab(const QByteArray& display, xcb_keysym_t keysym, uint16_t modifiers)
    {
        m_connection = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return QStringLiteral("cannot connect to ") + QString::fromLatin1(display);
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr);
        if (!mapping)
            return QStringLiteral("no keyboard mapping");
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        xcb_keycode_t keycode = 0;
        for (int i = 0; i < count && !keycode; ++i) {
            if (keysyms[i * mapping->keysyms_per_keycode] == keysym)
                keycode = xcb_keycode_t(setup->min_keycode + i);
        }
        std::free(mapping);
        if (!keycode)
            return QStringLiteral("no key types keysym 0x%1").arg(keysym, 0, 16);
        xcb_generic_error_t* error = xcb_request_check(m_connection,
            xcb_grab_key_checked(m_connection, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            const int code = error->error_code;
            std::free(error);
            return QStringLiteral("the grab failed with X error %1").arg(code);
        }
        return {};
    }

private:
    xcb_connection_t* m_connection = nullptr;
};

class SettingsEndToEnd : public E2eWindowTest {
protected:
    // Does the action of the first object named `name` that has one of `actions`. The page reads
    // what lies out of its view as hidden: while nothing is named so, the wheel scrolls it on.
    bool act(const QString& name, const QStringList& actions)
    {
        return waitUntil(
            [&] {
                const QList<AccessibleTree::Node> named = tree->findNamed(*venkal, name);
                for (const AccessibleTree::Node& node : named) {
                    if (tree->doAction(node, actions))
                        return true;
                }
                if (named.isEmpty())
                    wheelPage(m_sweep);
                return false;
            },
            name.toStdString());
    }

    bool shows(const std::function<bool(const QString&)>& matches)
    {
        return tree->firstNamed(*venkal, matches).has_value();
    }
    // As shows(), the page scrolled on by the wheel while it does not.
    bool showsOnWheeling(const std::function<bool(const QString&)>& matches)
    {
        if (shows(matches))
            return true;
        wheelPage(m_sweep);
        return false;
    }

    // Venkal's main window in front, as a person who opens it from the launcher has it: its menus
    // pop up only in the active window; then the sidebar's `entry`, until an object that only
    // that page has (`landmark`) shows.
    ::testing::AssertionResult openPage(const QString& entry, const std::function<bool(const QString&)>& landmark, std::string_view what)
    {
        if (const QString activated = session->activateVenkalWindow(); !activated.isEmpty())
            return ::testing::AssertionFailure() << activated.toStdString();
        return pressUntil(entry, [&] { return showsOnWheeling(landmark); }, what);
    }

    ::testing::AssertionResult openSettingsPage()
    {
        // The switch's row is the page's first: in view as the page opens at its top.
        return openPage(QStringLiteral("Settings"),
            [](const QString& name) { return name == QLatin1String("Share app context"); }, "the Settings page");
    }

    WheelSweep m_sweep;

    // The stored settings record, from the user defaults file under the program's folders.
    std::optional<QJsonObject> storedSettings()
    {
        const QProcessEnvironment environment = session->desktop().environment();
        for (const QString& folder : { environment.value("XDG_CONFIG_HOME"), environment.value("XDG_DATA_HOME") }) {
            QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                // The defaults file keeps each value under "values", a byte value as base64 "$data".
                const QJsonObject domain = QJsonDocument::fromJson(file.readAll()).object();
                const QJsonValue value
                    = domain.value(QStringLiteral("values")).toObject().value(QStringLiteral("venkal.settings.v1"));
                const QByteArray data = QByteArray::fromBase64(value.toObject().value(QStringLiteral("$data")).toString().toLatin1());
                if (!data.isEmpty())
                    return QJsonDocument::fromJson(data).object();
            }
        }
        return std::nullopt;
    }
};

// A second start asks the running Venkal for its window: one the person minimized on another
// workspace comes to the workspace they are on, and is the active window there, whatever the
// window manager would otherwise do with an activation on another workspace.
TEST_F(SettingsEndToEnd, ASecondStartBringsTheWindowLeftMinimizedOnAnotherWorkspaceHereActive)
{
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    QString why;
    const std::optional<quint64> window = session->venkalWindow(why);
    ASSERT_TRUE(window) << why.toStdString();
    const QString id = QString::number(*window);
    TestDesktop& desktop = session->desktop();
    const auto number = [&](const QStringList& arguments) { return e2eXdotoolNumber(desktop, arguments); };
    ASSERT_TRUE(desktop.xdotool({ QStringLiteral("set_num_desktops"), QStringLiteral("3") }).succeeded());
    ASSERT_TRUE(waitUntil([&] { return number({ QStringLiteral("get_num_desktops") }) == 3u; }, "three workspaces"));
    ASSERT_TRUE(desktop.xdotool({ QStringLiteral("set_desktop_for_window"), id, QStringLiteral("2") }).succeeded());
    ASSERT_TRUE(waitUntil([&] { return number({ QStringLiteral("get_desktop_for_window"), id }) == 2u; }, "the window on workspace 2"));
    ASSERT_TRUE(desktop.xdotool({ QStringLiteral("windowminimize"), id }).succeeded());
    ASSERT_TRUE(desktop.xdotool({ QStringLiteral("set_desktop"), QStringLiteral("0") }).succeeded());
    ASSERT_TRUE(waitUntil([&] { return number({ QStringLiteral("get_desktop") }) == 0u; }, "workspace 0 shown"));
    ASSERT_NE(number({ QStringLiteral("getactivewindow") }), std::optional<quint64>(*window));

    const QString again = session->startVenkalAgain();
    ASSERT_TRUE(again.isEmpty()) << again.toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            return number({ QStringLiteral("get_desktop") }) == 0u && number({ QStringLiteral("get_desktop_for_window"), id }) == 0u
                && number({ QStringLiteral("getactivewindow") }) == std::optional<quint64>(*window);
        },
        "the window active on workspace 0"))
        << "workspace " << number({ QStringLiteral("get_desktop") }).value_or(99) << ", the window's "
        << number({ QStringLiteral("get_desktop_for_window"), id }).value_or(99) << ", active "
        << number({ QStringLiteral("getactivewindow") }).value_or(0);
}

TEST_F(SettingsEndToEnd, ChoosingDeutschRetitlesTheWindowAndStoresGerman)
{
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(openSettingsPage());

    ASSERT_TRUE(act(QStringLiteral("Interface language"), { QStringLiteral("Press") }));
    // A menu is a popup window, which the toolkit leaves out of the application's objects: the
    // choice is made with the keys, once it is on the screen. It opens on the current language;
    // Home goes to the first, English, and Deutsch is the third.
    ASSERT_TRUE(waitUntil([&] { return session->windows().popupMenuShown(); }, "the language menu on the screen"));
    const DesktopToolRun chosen = session->desktop().xdotool({ QStringLiteral("key"), QStringLiteral("--delay"),
        QStringLiteral("120"), QStringLiteral("Home"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return") });
    ASSERT_TRUE(chosen.succeeded()) << chosen.description.toStdString();

    // Every text at once: the page's title, its rows, the sidebar's entries and the connections'
    // heading below the page's own sections.
    const QStringList german { QStringLiteral("Einstellungen"), QStringLiteral("Sprache der Oberfläche"),
        QStringLiteral("App-Kontext teilen"), QStringLiteral("Verbundene Apps & MCP") };
    for (const QString& text : german) {
        EXPECT_TRUE(waitUntil([&] { return showsOnWheeling([&](const QString& name) { return name == text; }); }, text.toStdString()))
            << "no object named " << text.toStdString();
    }
    EXPECT_FALSE(shows([](const QString& name) { return name == QLatin1String("Interface language"); }))
        << "an English row title stayed";
    std::optional<QJsonObject> stored;
    EXPECT_TRUE(waitUntil(
        [&] {
            stored = storedSettings();
            return stored && stored->value(QStringLiteral("interfaceLanguage")).toString() == QLatin1String("german");
        },
        "the settings stored with the interface language \"german\""))
        << (stored ? QJsonDocument(*stored).toJson().toStdString() : std::string("no stored settings"));
}

TEST_F(SettingsEndToEnd, SwitchingAppContextSharingOffTakesTheContextOutOfTheNextPolishRequest)
{
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();

    const auto polishParts = [&] {
        QList<QStringList> parts;
        for (const QJsonObject& request : e2ePolishRequests(*session)) {
            QStringList names;
            for (const QJsonValue& name : request.value("parts").toArray())
                names << name.toString();
            parts << names;
        }
        return parts;
    };
    const auto dictateInto = [&](int requests) {
        if (const QString focused = session->focusTarget(QStringLiteral("singleLine")); !focused.isEmpty())
            return focused;
        if (const QString dictated = session->dictate(clip); !dictated.isEmpty())
            return dictated;
        if (!waitUntil([&] { return polishParts().size() == requests; }, "the polish request"))
            return QStringLiteral("no polish request");
        return QString();
    };

    // With sharing on, the request carries the application's context.
    const QString first = dictateInto(1);
    ASSERT_TRUE(first.isEmpty()) << first.toStdString();
    ASSERT_TRUE(polishParts().first().contains(QStringLiteral("context"))) << polishParts().first().join(", ").toStdString();
    // A press while the first result is still being written is refused: the second dictation
    // starts once the first one's write has its receipt.
    ASSERT_TRUE(waitUntil([&] { return !e2eReceipts(session->venkal().output()).isEmpty(); },
        "the first dictation's delivery receipt"));

    ASSERT_TRUE(openSettingsPage());
    // The row's title reads as the switch is named: the switch is the one that is checked.
    QList<AccessibleTree::Node> switches = tree->findNamed(*venkal, QStringLiteral("Share app context"));
    switches.removeIf([&](const AccessibleTree::Node& node) { return !tree->isChecked(node); });
    ASSERT_EQ(switches.size(), 1);
    ASSERT_TRUE(tree->doAction(switches.first(), { QStringLiteral("Toggle"), QStringLiteral("Press") }));
    ASSERT_TRUE(waitUntil([&] { return !tree->isChecked(switches.first()); }, "the switch off"));

    const QString second = dictateInto(2);
    ASSERT_TRUE(second.isEmpty()) << second.toStdString();
    EXPECT_FALSE(polishParts().at(1).contains(QStringLiteral("context"))) << polishParts().at(1).join(", ").toStdString();
}

// A setting switched and Venkal killed (SIGKILL) across the workspace's write, swept over the
// moments of killSweepMoments(): as the switch reads so on the screen (each way), and at the times
// after the press. Wherever the kill lands, the next start shows the switch as it was or as it
// was switched, and the stored workspace holds the same, whole (its other members kept); once the
// window had shown the switch changed before the kill, it stays changed. For a stored guest, and
// for a signed-in account, whose workspace is a document of its own. The workspace is heavy, so
// that its write is still going when the early kills come.
TEST_F(SettingsEndToEnd, ASettingSwitchedAndKilledAtOnceStaysSwitchedEachWay)
{
    QList<KillMoment> moments = killSweepMoments();
    // Each way at the moment the switch shows, as the first rounds.
    moments.prepend(std::nullopt);
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(describeSweptAccount(signedIn));
        const auto [workspacePath, heavy] = startSweptOnAHeavyDocument(signedIn, &E2eWindowTest::startOnAHeavyWorkspace);
        ASSERT_TRUE(heavy.isEmpty()) << heavy.toStdString();
        // The row's title reads as the switch is named; only the switch is ever checked.
        const auto sharingOn = [&] {
            const QList<AccessibleTree::Node> named = tree->findNamed(*venkal, QStringLiteral("Share app context"));
            return std::any_of(named.cbegin(), named.cend(), [&](const AccessibleTree::Node& node) { return tree->isChecked(node); });
        };
        // The stored switch, undefined unless the workspace reads whole with its heavy member.
        const auto storedSharing = [path = workspacePath] {
            const std::optional<QJsonObject> document = wholeHeavyDocument(path);
            return document ? document->value(QStringLiteral("inputPreferences")).toObject().value(QStringLiteral("contextSharingEnabled"))
                            : QJsonValue();
        };
        ASSERT_TRUE(openSettingsPage());
        bool on = sharingOn();
        for (const KillMoment moment : moments) {
            SCOPED_TRACE(describeKillMoment(moment) + (on ? ", switched off" : ", switched on"));
            ASSERT_TRUE(openSettingsPage());
            ASSERT_EQ(sharingOn(), on);
            ASSERT_TRUE(act(QStringLiteral("Share app context"), { QStringLiteral("Toggle"), QStringLiteral("Press") }));
            QElapsedTimer sinceThePress;
            sinceThePress.start();
            bool shown = false;
            ASSERT_TRUE(killAtMoment(moment, sinceThePress, [&] { return sharingOn() != on; }, shown));

            ASSERT_EQ(session->restartVenkal(), QString());
            ASSERT_EQ(attachAccessibility(), QString());
            ASSERT_TRUE(openSettingsPage());
            const bool after = sharingOn();
            if (shown) {
                EXPECT_NE(after, on) << "the switch the person saw changed is back after the kill";
            }
            EXPECT_TRUE(waitUntil([&] { return storedSharing() == QJsonValue(after); },
                "the stored workspace whole, with the switch as the window shows it"));
            on = after;
        }
        if (signedIn) {
            EXPECT_TRUE(workspacePath.contains(QStringLiteral("person-1")))
                << "not the signed-in account's workspace: " << workspacePath.toStdString();
        }
        endSweptAccount(signedIn);
    }
}

// The interface language switched between English and Deutsch from the Settings page's menu, one
// way a round, with Venkal killed (SIGKILL) across the defaults domain's write at the moments of
// killSweepMoments() (as the page reads in the chosen language, and at the times after the
// choice), over a domain heavy enough that its write is still going at the early kills. Wherever
// the kill lands, the next start reads in the language it read in or in the chosen one, and the
// stored settings hold the same, in a domain that reads whole; once the page had read in the
// chosen language before the kill, it stays chosen. For a stored guest and a signed-in account.
TEST_F(SettingsEndToEnd, TheInterfaceLanguageChosenAndKilledAcrossItsWriteIsOneOrTheOtherWhole)
{
    const QList<KillMoment> moments = killSweepMoments();
    // Each language's Settings entry in the sidebar and its language row, which only that page has.
    const auto inGerman = [&] { return shows([](const QString& name) { return name == QStringLiteral("Sprache der Oberfläche"); }); };
    const auto inEnglish = [&] { return shows([](const QString& name) { return name == QLatin1String("Interface language"); }); };
    const auto openInEither = [&] {
        if (const QString activated = session->activateVenkalWindow(); !activated.isEmpty())
            return ::testing::AssertionFailure() << activated.toStdString();
        return waitUntil(
            [&] {
                if (inGerman() || inEnglish())
                    return true;
                for (const QString& entry : { QStringLiteral("Settings"), QStringLiteral("Einstellungen") }) {
                    for (const AccessibleTree::Node& node : tree->findNamed(*venkal, entry)) {
                        if (tree->doAction(node, { QStringLiteral("Press"), QStringLiteral("Toggle") })) {
                            // The row may lie below the page's view, read as hidden there.
                            wheelPage(m_sweep);
                            return false;
                        }
                    }
                }
                return false;
            },
            "the Settings page, in either language");
    };
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(describeSweptAccount(signedIn));
        const auto [domainPath, heavy] = startSweptOnAHeavyDocument(signedIn, &E2eWindowTest::startOnAHeavyDefaultsDomain);
        ASSERT_TRUE(heavy.isEmpty()) << heavy.toStdString();
        // The stored choice: whether it is Deutsch; none unless the domain reads whole, with its
        // heavy member, and without a record still standing.
        const auto storedGerman = [path = domainPath]() -> std::optional<bool> {
            const std::optional<QJsonObject> domain = wholeHeavyDocument(path, QStringLiteral("values"));
            if (QFile::exists(path + QStringLiteral(".changes")) || !domain)
                return std::nullopt;
            const QJsonObject values = domain->value(QStringLiteral("values")).toObject();
            const QByteArray data = QByteArray::fromBase64(
                values.value(QStringLiteral("venkal.settings.v1")).toObject().value(QStringLiteral("$data")).toString().toLatin1());
            return QJsonDocument::fromJson(data).object().value(QStringLiteral("interfaceLanguage")).toString() == QLatin1String("german");
        };
        ASSERT_TRUE(openInEither());
        bool german = inGerman();
        for (const KillMoment moment : moments) {
            SCOPED_TRACE(describeKillMoment(moment) + (german ? ", English chosen" : ", Deutsch chosen"));
            ASSERT_TRUE(openInEither());
            ASSERT_EQ(inGerman(), german);
            ASSERT_TRUE(waitUntil(
                [&] {
                    for (const AccessibleTree::Node& node : tree->findNamed(
                             *venkal, german ? QStringLiteral("Sprache der Oberfläche") : QStringLiteral("Interface language"))) {
                        if (tree->doAction(node, { QStringLiteral("Press") }))
                            return true;
                    }
                    return false;
                },
                "the language row pressed"));
            ASSERT_TRUE(waitUntil([&] { return session->windows().popupMenuShown(); }, "the language menu on the screen"));
            // The menu opens on the current language: Home goes to the first, English; Deutsch is
            // its third.
            QStringList keys { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("Home") };
            if (!german)
                keys << QStringLiteral("Down") << QStringLiteral("Down");
            keys << QStringLiteral("Return");
            const DesktopToolRun chosen = session->desktop().xdotool(keys);
            ASSERT_TRUE(chosen.succeeded()) << chosen.description.toStdString();
            QElapsedTimer sinceTheChoice;
            sinceTheChoice.start();
            bool shown = false;
            ASSERT_TRUE(killAtMoment(moment, sinceTheChoice, [&] { return german ? inEnglish() : inGerman(); }, shown));

            ASSERT_EQ(session->restartVenkal(), QString());
            ASSERT_EQ(attachAccessibility(), QString());
            ASSERT_TRUE(openInEither());
            const bool after = inGerman();
            if (shown) {
                EXPECT_NE(after, german) << "the language the person saw chosen is back as it was after the kill";
            }
            EXPECT_TRUE(waitUntil([&] { return storedGerman() == std::optional<bool>(after); },
                "the stored settings whole, with the language the window reads in"));
            german = after;
        }
        endSweptAccount(signedIn);
    }
}

TEST_F(SettingsEndToEnd, ARootGrabAnotherClientHoldsOnOurShortcutShowsTheNotice)
{
    // Alt+C, the Common Texts shortcut that Venkal grabs by default, taken before Venkal starts.
    SettingsE2eRootGrab holder;
    DictationSession::Options options = e2eBuildSessionOptions();
    // The session is this fixture's by the time the hook runs.
    options.beforeVenkal = [&] { return holder.grab(session->desktop().displayName(), 0x63, XCB_MOD_MASK_1); };
    const QString started = start(std::move(options));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();

    ASSERT_TRUE(openSettingsPage());
    EXPECT_TRUE(waitUntil(
        [&] { return showsOnWheeling([](const QString& name) { return name == QLatin1String("1 shortcut is not active"); }); },
        "the notice's headline"));
    EXPECT_TRUE(shows([](const QString& name) { return name.contains(QLatin1String("own this combination (10)")); }))
        << "the guidance for a combination another client holds";
}

TEST_F(SettingsEndToEnd, CopyingTheSupportAddressOnAboutPutsItOnTheDesktopClipboard)
{
    const QString address = QStringLiteral(VENKAL_E2E_SUPPORT_EMAIL).trimmed();
    if (address.isEmpty())
        GTEST_SKIP() << "this build names no support address (VENKAL_SUPPORT_EMAIL): the About page has nothing to copy";
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    // What another application left there, so that a copy that never reached the desktop shows.
    ASSERT_EQ(session->readClipboard().value_or(QStringLiteral("<unreadable>")).toStdString(), "keep-me");

    ASSERT_TRUE(openPage(QStringLiteral("About"),
        [](const QString& name) { return name.startsWith(QLatin1String("Version: ")); }, "the About page"));
    // The copy control is named after its row; its confirmation renames it.
    const auto copied = [&] { return shows([](const QString& name) { return name == QLatin1String("Copied"); }); };
    ASSERT_FALSE(copied());
    ASSERT_TRUE(act(QStringLiteral("Contact us"), { QStringLiteral("Press") }));

    EXPECT_TRUE(waitUntil(copied, "the \"Copied\" confirmation"));
    // An independent client reads the clipboard, as the mail program the address is pasted into.
    std::optional<QString> clipboard;
    EXPECT_TRUE(waitUntil([&] { return (clipboard = session->readClipboard()) == address; }, "the address on CLIPBOARD"))
        << "CLIPBOARD holds " << clipboard.value_or(QStringLiteral("<unreadable>")).toStdString();
    // The confirmation is brief, and the address stays where it was put.
    EXPECT_TRUE(waitUntil([&] { return !copied(); }, "the confirmation's end"));
    EXPECT_EQ(session->readClipboard().value_or(QStringLiteral("<unreadable>")).toStdString(), address.toStdString());
}

// After a completed first run the way back to the setup and its tutorials is About's
// "Re-launch onboarding", a row About offers beside the internal test pages: read and pressed
// over the accessibility bus, it brings the onboarding window up again.
TEST_F(SettingsEndToEnd, AboutsRelaunchRowBringsTheOnboardingBackAfterACompletedFirstRun)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.internalTestPages = true;
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    constexpr char onboardingRole[] = "venkal-onboarding";
    // The stored profile completed its first run: nothing shows it at the start.
    ASSERT_TRUE(session->windows().windowsWithRole(onboardingRole).isEmpty());
    ASSERT_TRUE(openPage(QStringLiteral("About"),
        [](const QString& name) { return name.startsWith(QLatin1String("Version: ")); }, "the About page"));
    ASSERT_TRUE(act(QStringLiteral("Re-launch onboarding"), { QStringLiteral("Press") })) << shownTopLevels().toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->windowWithRoleShown(onboardingRole); }, "the onboarding window shown again"))
        << shownTopLevels().toStdString() << "\n" << session->venkal().output().right(3000).toStdString();
}

}  // namespace
}  // namespace venkal::testing
