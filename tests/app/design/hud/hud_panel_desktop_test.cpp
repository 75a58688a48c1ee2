// The HUD panels on a real X server with openbox, beside the target test application: the
// window manager decides where the focus goes when a panel maps, which window a click lands
// in and what becomes of the panel's desktop states, none of which the offscreen platform
// shows. The panels run on xcb in a child of the test program; the parent owns the desktop and
// the target application and checks afterwards what the target saw.

#include "app/design/hud/desktop_hud_focus_return.h"
#include "app/design/hud/hud_input_field_widget.h"
#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/design/hud/voice_insert_fallback_hud_panel.h"
#include "app/shell/tarvo_palette.h"
#include "insertion/hud/hud_input_field_format_read.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "insertion/selection/pasteboard_snapshot.h"
#include "platform/linux/qt_screen_environment.h"
#include "platform/linux/x11/windows/x11_desktop_session.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/desktop/clipboard_owner_process.h"
#include "tests/support/desktop/desktop_tool_output.h"
#include "tests/support/desktop/focused_control.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QHash>
#include <QJsonObject>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <vector>

namespace venkal {
namespace {

constexpr char kHudDesktopTargetVariable[] = "VENKAL_HUD_DESKTOP_TARGET_WINDOW";

testing::TestDesktop* hudDesktop = nullptr;

// Runs a desktop tool from the child with the event loop turning, so that Qt keeps answering
// the X server (and the clipboard) while the tool works; its standard output on success.
std::optional<QByteArray> hudDesktopTool(const QString& program, const QStringList& arguments, QString* error = nullptr)
{
    QProcess tool;
    tool.start(program, arguments);
    const QString command = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    if (!tool.waitForStarted(10000)) {
        if (error)
            *error = command + QStringLiteral(": ") + tool.errorString();
        return std::nullopt;
    }
    if (!testing::waitUntil([&] { return tool.state() == QProcess::NotRunning; }, "a desktop tool")) {
        if (error)
            *error = command + QStringLiteral(": did not finish");
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        if (error)
            *error = command + QStringLiteral(": exit %1: ").arg(tool.exitCode()) + QString::fromUtf8(tool.readAllStandardError());
        return std::nullopt;
    }
    return tool.readAllStandardOutput();
}

::testing::AssertionResult hudXdotool(const QStringList& arguments)
{
    QString error;
    if (!hudDesktopTool(QStringLiteral("xdotool"), arguments, &error))
        return ::testing::AssertionFailure() << error.toStdString();
    return ::testing::AssertionSuccess();
}

// The window that has the X input focus now (XGetInputFocus, no walking up to a client).
quint64 hudInputFocus()
{
    const std::optional<QByteArray> out = hudDesktopTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
    return out ? out->trimmed().toULongLong() : 0;
}

QString hudWindowProperties(quint64 window, const QStringList& names)
{
    const std::optional<QByteArray> out
        = hudDesktopTool(QStringLiteral("xprop"), QStringList {QStringLiteral("-id"), QString::number(window)} + names);
    return out ? QString::fromUtf8(*out) : QString();
}

// What openbox made of a window's type as it took the window on ("normal", "utility", ...).
QString hudOpenboxType(quint64 window)
{
    const QString line = hudWindowProperties(window, {QStringLiteral("_OB_APP_TYPE")});
    const qsizetype open = line.indexOf(QLatin1Char('"'));
    const qsizetype close = line.lastIndexOf(QLatin1Char('"'));
    return open >= 0 && close > open ? line.mid(open + 1, close - open - 1) : QString();
}

::testing::AssertionResult hudTypedByOpenboxAs(quint64 window, const QString& type)
{
    if (testing::waitUntil([&] { return hudOpenboxType(window) == type; }, "openbox to type the panel"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "openbox types the panel \"" << hudOpenboxType(window).toStdString() << "\", not \""
                                         << type.toStdString() << "\"; the window asks for "
                                         << hudWindowProperties(window, {QStringLiteral("_NET_WM_WINDOW_TYPE")}).toStdString();
}

// Where the X server has a window, on the screen.
std::optional<QRect> hudWindowGeometry(quint64 window)
{
    const std::optional<QByteArray> geometry = hudDesktopTool(
        QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    if (!geometry)
        return std::nullopt;
    QHash<QString, int> values;
    for (const QByteArray& line : geometry->split('\n')) {
        const QList<QByteArray> pair = line.trimmed().split('=');
        if (pair.size() == 2)
            values.insert(QString::fromLatin1(pair[0]), pair[1].toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
        values.value(QStringLiteral("HEIGHT")));
}

// openbox sets the allowed actions once it manages a window: after that it has also decided
// whether the window gets the focus.
::testing::AssertionResult hudManagedByWindowManager(const QWidget& panel)
{
    const quint64 window = panel.winId();
    return testing::waitUntil([&] {
        return hudWindowProperties(window, {QStringLiteral("_NET_WM_ALLOWED_ACTIONS")}).contains(QLatin1String("_NET_WM_ACTION"));
    }, "the window manager to take the panel on");
}

quint64 hudTargetWindow()
{
    return qEnvironmentVariable(kHudDesktopTargetVariable).toULongLong();
}

// An error card with its detail shown and the answers it offers.
StatusHUDController::Presentation errorCard(const QString& title, const QString& detail, QList<StatusHUDController::Action> actions)
{
    StatusHUDController::Presentation card;
    card.kind = StatusHUDController::Kind::error;
    card.title = title;
    card.detail = detail;
    card.showsDetail = true;
    card.actions = std::move(actions);
    return card;
}

// The question only the person can answer (a key-window presentation with actions): whether a
// write whose outcome is unknown was created. Each answer is appended to `answers`.
StatusHUDController::Presentation unknownOutcomeQuestion(QStringList& answers)
{
    StatusHUDController::Presentation question = errorCard(QStringLiteral("Previous write needs confirmation"),
        QStringLiteral("Check Notes, then tell us whether it was created."),
        {
            { QUuid::createUuid(), QStringLiteral("It was created"), StatusHUDController::Action::Role::secondary, [&answers] { answers << QStringLiteral("created"); } },
            { QUuid::createUuid(), QStringLiteral("Not created"), StatusHUDController::Action::Role::primary, [&answers] { answers << QStringLiteral("not created"); } },
        });
    question.requestsKeyWindow = true;
    return question;
}

// A card with an answer of its own that it does not ask for: shown without the keyboard, taken
// forward only by the person. Each press is appended to `pressed`.
StatusHUDController::Presentation partlyCompletedCard(QStringList& pressed)
{
    return errorCard(QStringLiteral("Partly completed"), QStringLiteral("2 actions completed."),
        {
            { QUuid::createUuid(), QStringLiteral("Retry unfinished only"), StatusHUDController::Action::Role::primary, [&pressed] { pressed << QStringLiteral("retry"); } },
        });
}

// The status HUD over this desktop's screens, with its panel host.
struct StatusOnDesktop {
    StatusOnDesktop()
    {
        status.setPanelHost(std::make_unique<StatusHUDPanel>(&screens));
        host = static_cast<StatusHUDPanel*>(status.panelHost());
    }
    QtScreenEnvironment screens;
    StatusHUDController status;
    StatusHUDPanel* host = nullptr;
};

class HUDPanelDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            hudDesktop = new testing::TestDesktop(testing::TestDesktop::Options {.windowManager = true, .accessibility = false});
    }
    static void TearDownTestSuite()
    {
        delete hudDesktop;
        hudDesktop = nullptr;
    }

    // Parent: starts the target application, active, and runs the test again in an xcb child
    // that knows its window. Afterwards the target's own lines are in `target`.
    void runBesideTarget()
    {
        const QString missing = testing::TestDesktop::missingProgram({QStringLiteral("xdotool"), QStringLiteral("xprop")});
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        ASSERT_TRUE(hudDesktop->isRunning()) << hudDesktop->errorText().toStdString();
        target = std::make_unique<testing::TargetApp>(*hudDesktop, testing::TargetApp::Options {.accessibility = false, .extraArguments = {}});
        ASSERT_TRUE(target->start()) << target->errorText().toStdString();
        ASSERT_TRUE(hudDesktop->activateWindow(target->windowId()).succeeded());
        target->mark();
        QProcessEnvironment environment = hudDesktop->environment();
        environment.insert(QString::fromLatin1(kHudDesktopTargetVariable), QString::number(target->windowId()));
        testing::runCurrentTestInXcbChild(environment);
        // A round trip, so that every line the target printed meanwhile has been read.
        ASSERT_TRUE(target->focus(QStringLiteral("singleLine"))) << target->errorText().toStdString();
    }

    // Parent: runs the test beside the target (as `runBesideTarget`); true there, false in the
    // child, which goes on with the test.
    bool besideTarget()
    {
        if (testing::isXcbTestChild())
            return false;
        runBesideTarget();
        return true;
    }

    // Parent: runs the test beside the target (as `besideTarget`), whose window no key may
    // reach; true there, false in the child.
    bool besideTargetThatSeesNoKeys()
    {
        if (!besideTarget())
            return false;
        if (target) {
            EXPECT_TRUE(target->keyLinesSinceMark().isEmpty()) << "keys reached the target:\n" << target->transcript().toStdString();
        }
        return true;
    }

    // Child: the target application has the focus.
    ::testing::AssertionResult targetIsFocused()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return ::testing::AssertionFailure() << "not on xcb";
        if (hudTargetWindow() == 0)
            return ::testing::AssertionFailure() << "no target window";
        return testing::waitUntil([] { return hudInputFocus() == hudTargetWindow(); }, "the target to have the focus");
    }

    // Child: the program's main window is shown, in the same window group as its panels (a
    // window manager passes over a group's helpers in favour of it), and the target has the
    // focus again.
    ::testing::AssertionResult showMainWindowBehindTheTarget(QWidget& mainWindow)
    {
        if (::testing::AssertionResult focused = targetIsFocused(); !focused)
            return focused;
        mainWindow.setWindowTitle(QStringLiteral("Main window"));
        mainWindow.resize(400, 300);
        mainWindow.show();
        if (::testing::AssertionResult managed = hudManagedByWindowManager(mainWindow); !managed)
            return managed;
        return focusTheTarget();
    }

    // Child: the person goes to the target.
    ::testing::AssertionResult focusTheTarget()
    {
        if (::testing::AssertionResult activated = hudXdotool({QStringLiteral("windowactivate"), QString::number(hudTargetWindow())}); !activated)
            return activated;
        return targetIsFocused();
    }

    // Child: the person goes to the target, then presses Alt+Tab there.
    ::testing::AssertionResult altTabFromTheTarget()
    {
        if (::testing::AssertionResult focused = focusTheTarget(); !focused)
            return focused;
        return hudXdotool({QStringLiteral("key"), QStringLiteral("alt+Tab")});
    }

    // Child: a click where the screen shows the panel's answer titled `title`.
    static ::testing::AssertionResult clickAnswer(const HUDPanelWindow& panel, const QString& title)
    {
        for (const QAbstractButton* button : panel.findChildren<QAbstractButton*>()) {
            if (button->text() != title)
                continue;
            const QPoint at = button->mapToGlobal(button->rect().center());
            return hudXdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
        }
        return ::testing::AssertionFailure() << "no answer \"" << title.toStdString() << "\" in the panel";
    }

    std::unique_ptr<testing::TargetApp> target;
};

TEST_F(HUDPanelDesktop, PanelsStayOnEveryDesktopAcrossShowsAndLeaveTheFocusOnTheTarget)
{
    if (besideTarget())
        return;
    ASSERT_TRUE(targetIsFocused());
    QtScreenEnvironment screens;

    StatusHUDController status;
    status.setPanelHost(std::make_unique<StatusHUDPanel>(&screens));
    VoiceInsertFallbackHUDController fallback;
    fallback.setPanelHost(std::make_unique<VoiceInsertFallbackHUDPanel>(&screens));
    auto* fallbackPanel = static_cast<VoiceInsertFallbackHUDPanel*>(fallback.panelHost());
    auto* statusPanel = static_cast<StatusHUDPanel*>(status.panelHost());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first show" : "shown again after a hide");
        StatusHUDController::Presentation recording;
        recording.kind = StatusHUDController::Kind::recording;
        recording.title = QStringLiteral("Listening");
        status.show(recording);
        VoiceInsertFallbackHUDController::Presentation failed;
        failed.title = QStringLiteral("Couldn’t enter text");
        failed.text = QStringLiteral("the dictated text");
        failed.onReinsert = [] { };
        failed.onCopy = [] { };
        fallback.show(failed);
        ASSERT_NE(statusPanel->panel(), nullptr);
        ASSERT_NE(fallbackPanel->panel(), nullptr);

        for (HUDPanelWindow* panel : {statusPanel->panel(), fallbackPanel->panel()}) {
            SCOPED_TRACE(panel->objectName().toStdString());
            ASSERT_TRUE(hudManagedByWindowManager(*panel));
            // openbox keeps no sticky state of its own: "all desktops" is what it honours.
            const QString properties = hudWindowProperties(panel->winId(), {QStringLiteral("_NET_WM_DESKTOP")});
            EXPECT_TRUE(properties.contains(QLatin1String("_NET_WM_DESKTOP(CARDINAL) = 4294967295"))) << properties.toStdString();
        }
        EXPECT_EQ(hudInputFocus(), hudTargetWindow()) << "a panel took the focus from the target";
        EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);

        status.hide(StatusHUDController::DismissReason::manual);
        fallback.hide();
        ASSERT_TRUE(testing::waitUntil([&] { return !statusPanel->isPanelVisible() && !fallbackPanel->isPanelVisible(); }, "the panels to hide"));
        // The next show must find the panels withdrawn by the window manager too: it erases the
        // desktop when it lets a window go, and a show that overtakes that erasure loses it.
        for (HUDPanelWindow* panel : {statusPanel->panel(), fallbackPanel->panel()}) {
            const quint64 window = panel->winId();
            ASSERT_TRUE(testing::waitUntil([&] {
                return !hudWindowProperties(window, {QStringLiteral("_NET_WM_DESKTOP")}).contains(QLatin1String("_NET_WM_DESKTOP(CARDINAL)"));
            }, "the window manager to let the hidden panel go"));
        }
    }
}

// Without a window manager nothing rewrites the states, so the server shows what the panel asked
// for when it mapped: sticky beside Qt's own "above", again after the states were withdrawn.
TEST(HUDPanelStates, PanelAsksToBeStickyBeforeEveryMap)
{
    if (!testing::isXcbTestChild()) {
        const QString missing = testing::TestDesktop::missingProgram({QStringLiteral("xprop")});
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        testing::TestDesktop desktop(testing::TestDesktop::Options {.windowManager = false, .accessibility = false});
        ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
        testing::runCurrentTestInXcbChild(desktop.environment());
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    HUDPanelWindow panel(QStringLiteral("venkal-status-hud"));
    panel.setContent(new QWidget, QSize(200, 60));
    panel.setIgnoresMouseEvents(true);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first show" : "shown again after the states were withdrawn");
        panel.orderFront();
        ASSERT_TRUE(testing::waitUntil([&] { return panel.windowHandle()->isExposed(); }, "the panel to map"));
        const QString properties
            = hudWindowProperties(panel.winId(), {QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_DESKTOP")});
        EXPECT_TRUE(properties.contains(QLatin1String("_NET_WM_STATE_STICKY"))) << properties.toStdString();
        EXPECT_TRUE(properties.contains(QLatin1String("_NET_WM_STATE_ABOVE"))) << properties.toStdString();
        EXPECT_TRUE(properties.contains(QLatin1String("_NET_WM_DESKTOP(CARDINAL) = 4294967295"))) << properties.toStdString();
        panel.hide();
        ASSERT_TRUE(testing::waitUntil([&] { return !panel.windowHandle()->isExposed(); }, "the panel to unmap"));
        // What a window manager does on a withdraw.
        ASSERT_TRUE(hudDesktopTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(panel.winId()),
            QStringLiteral("-remove"), QStringLiteral("_NET_WM_STATE")}));
        ASSERT_TRUE(hudDesktopTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(panel.winId()),
            QStringLiteral("-remove"), QStringLiteral("_NET_WM_DESKTOP")}));
    }
}

// The frame window openbox put around a panel: the panel's parent when it is not the root.
quint64 hudFrameOf(quint64 window)
{
    const std::optional<QByteArray> out
        = hudDesktopTool(QStringLiteral("xwininfo"), {QStringLiteral("-children"), QStringLiteral("-id"), QString::number(window)});
    if (!out)
        return 0;
    quint64 root = 0;
    quint64 parent = 0;
    for (const QByteArray& line : out->split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const auto idAfter = [&](const char* label) {
            return trimmed.mid(qsizetype(qstrlen(label))).trimmed().split(' ').value(0).toULongLong(nullptr, 16);
        };
        if (trimmed.startsWith("Root window id:"))
            root = idAfter("Root window id:");
        else if (trimmed.startsWith("Parent window id:"))
            parent = idAfter("Parent window id:");
    }
    return parent != root ? parent : 0;
}

// A panel shown again at once after its hide overtakes the window manager's withdrawal of it:
// openbox erases the desktop the panel set before the map and takes the panel on with the
// current desktop only, unless the panel asks again once it is managed. A server grab holds
// openbox back until both the hide and the show are sent. Each round ends only when openbox
// has framed the panel anew, so the withdrawal has surely happened by then.
TEST(HUDPanelWithdrawalRace, PanelShownAgainAtOnceAfterAHideEndsOnEveryDesktop)
{
    if (!testing::isXcbTestChild()) {
        const QString missing = testing::TestDesktop::missingProgram({QStringLiteral("xprop"), QStringLiteral("xwininfo")});
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        testing::TestDesktop desktop(testing::TestDesktop::Options {.windowManager = true, .accessibility = false});
        ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
        testing::runCurrentTestInXcbChild(desktop.environment());
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    HUDPanelWindow panel(QStringLiteral("venkal-status-hud"));
    panel.setContent(new QWidget, QSize(200, 60));
    panel.setIgnoresMouseEvents(true);
    const quint64 window = panel.winId();
    const auto desktopOf = [&] { return hudWindowProperties(window, {QStringLiteral("_NET_WM_DESKTOP")}); };
    const QLatin1String everyDesktop("_NET_WM_DESKTOP(CARDINAL) = 4294967295");

    panel.orderFront();
    quint64 frame = 0;
    ASSERT_TRUE(testing::waitUntil([&] { return (frame = hudFrameOf(window)) != 0; }, "openbox to frame the panel"));
    ASSERT_TRUE(testing::waitUntil([&] { return desktopOf().contains(everyDesktop); }, "the panel on every desktop"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The window manager is busy elsewhere: it reads the withdrawal only once the show was
        // sent, as on a loaded desktop when a show follows within moments of the hide.
        xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        xcb_grab_server(connection);
        panel.hide();
        panel.orderFront();
        xcb_ungrab_server(connection);
        xcb_flush(connection);
        const quint64 previous = frame;
        ASSERT_TRUE(testing::waitUntil([&] {
            frame = hudFrameOf(window);
            return frame != 0 && frame != previous;
        }, "openbox to take the panel on again"));
        EXPECT_TRUE(testing::waitUntil([&] { return desktopOf().contains(everyDesktop); }, "the panel back on every desktop"))
            << desktopOf().toStdString();
    }
}

TEST_F(HUDPanelDesktop, KeyWindowPresentationTakesTypedKeysAndSubmitsOnReturn)
{
    if (besideTargetThatSeesNoKeys())
        return;
    ASSERT_TRUE(targetIsFocused());
    StatusOnDesktop desktop;
    StatusHUDController& status = desktop.status;
    StatusHUDPanel* host = desktop.host;

    QString typed;
    QStringList submitted;
    StatusHUDController::Presentation asking;
    asking.kind = StatusHUDController::Kind::error;
    asking.title = QStringLiteral("Rename");
    StatusHUDController::TextInput input;
    input.placeholder = QStringLiteral("Name");
    input.autoFocus = true;
    input.onTextChange = [&](const QString& text) { typed = text; };
    input.onSubmit = [&] { submitted << typed; };
    asking.textInput = input;
    asking.requestsKeyWindow = true;
    status.show(asking);
    ASSERT_NE(host->panel(), nullptr);
    const quint64 panelWindow = host->panel()->winId();
    ASSERT_TRUE(testing::waitUntil([&] { return hudInputFocus() == panelWindow; }, "the panel to take the X focus"));
    ASSERT_TRUE(testing::waitUntil([&] {
        return qobject_cast<HUDInputFieldWidget*>(QApplication::focusWidget()) != nullptr;
    }, "the field to take the focus"));

    ASSERT_TRUE(hudXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("hud words")}));
    ASSERT_TRUE(hudXdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(testing::waitUntil([&] { return !submitted.isEmpty(); }, "the submit"));
    EXPECT_EQ(submitted, QStringList {QStringLiteral("hud words")});
}

// A question only the person can answer (a key-window presentation with actions) takes the X
// focus as it appears, Tab moves between its answers and Space gives the focused one.
TEST_F(HUDPanelDesktop, AQuestionTakesTheKeyboardAsItAppears)
{
    if (besideTargetThatSeesNoKeys())
        return;
    ASSERT_TRUE(targetIsFocused());
    StatusOnDesktop desktop;
    StatusHUDController& status = desktop.status;
    StatusHUDPanel* host = desktop.host;
    QStringList answers;
    status.show(unknownOutcomeQuestion(answers));
    ASSERT_NE(host->panel(), nullptr);
    const quint64 panelWindow = host->panel()->winId();
    ASSERT_TRUE(testing::waitUntil([&] { return hudInputFocus() == panelWindow; }, "the question to take the X focus"));
    ASSERT_TRUE(hudManagedByWindowManager(*host->panel()));
    EXPECT_EQ(host->panel()->windowTitle(), QStringLiteral("Previous write needs confirmation"));

    const auto focusedText = [] {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        return button ? button->text() : QString();
    };
    ASSERT_TRUE(testing::waitUntil([&] { return !focusedText().isEmpty(); }, "an answer to hold the focus"));
    const QString first = focusedText();
    ASSERT_TRUE(hudXdotool({ QStringLiteral("key"), QStringLiteral("Tab") }));
    ASSERT_TRUE(testing::waitUntil([&] { return !focusedText().isEmpty() && focusedText() != first; }, "Tab to the other answer"));
    const QString chosen = focusedText();
    ASSERT_TRUE(hudXdotool({ QStringLiteral("key"), QStringLiteral("space") }));
    ASSERT_TRUE(testing::waitUntil([&] { return !answers.isEmpty(); }, "Space to answer"));
    EXPECT_EQ(answers, QStringList { chosen == QLatin1String("It was created") ? QStringLiteral("created") : QStringLiteral("not created") });
    status.hide(StatusHUDController::DismissReason::manual);
}

// A question the person went away from is found again where windows are found: the window
// manager lists it (not as a helper of the program's main window, which Alt+Tab would reach in
// its place), Alt+Tab from another application brings it back with the focus, and a click on an
// answer where the screen shows it presses it.
TEST_F(HUDPanelDesktop, AQuestionIsReachedAgainByAltTabAndAnsweredByAClick)
{
    if (besideTarget())
        return;
    QWidget mainWindow;
    ASSERT_TRUE(showMainWindowBehindTheTarget(mainWindow));

    StatusOnDesktop desktop;
    QStringList answers;
    desktop.status.show(unknownOutcomeQuestion(answers));
    HUDPanelWindow* panel = desktop.host->panel();
    ASSERT_NE(panel, nullptr);
    const quint64 panelWindow = panel->winId();
    ASSERT_TRUE(testing::waitUntil([&] { return hudInputFocus() == panelWindow; }, "the question to take the X focus"));
    const QString states = hudWindowProperties(panelWindow, { QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("_NET_WM_STATE") });
    EXPECT_FALSE(states.contains(QLatin1String("_NET_WM_WINDOW_TYPE_UTILITY"))) << states.toStdString();
    EXPECT_FALSE(states.contains(QLatin1String("SKIP_TASKBAR"))) << states.toStdString();
    const QString listed = QString::fromUtf8(hudDesktopTool(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST") }).value_or(QByteArray()));
    EXPECT_TRUE(listed.contains(QStringLiteral("0x%1").arg(panelWindow, 0, 16))) << listed.toStdString();

    // The person goes to another application, then comes back by Alt+Tab.
    ASSERT_TRUE(altTabFromTheTarget());
    ASSERT_TRUE(testing::waitUntil([&] { return hudInputFocus() == panelWindow; }, "Alt+Tab to bring the question back"))
        << "the focus is on " << hudInputFocus();

    ASSERT_TRUE(clickAnswer(*panel, QStringLiteral("It was created")));
    ASSERT_TRUE(testing::waitUntil([&] { return !answers.isEmpty(); }, "the click to answer"));
    EXPECT_EQ(answers, QStringList { QStringLiteral("created") });
    desktop.status.hide(StatusHUDController::DismissReason::manual);
}

// The status HUD turns the panel it shows from one presentation to the next, in place. A card on
// the screen that becomes a question is a listed window from then on: the window manager takes
// it for a normal window, it has the keyboard, Alt+Tab from another application comes back to
// it and a click lands on its answer. A question that becomes a card is a helper again, which
// Alt+Tab passes over for the main window, and its own answer still takes a click. A window
// manager may read a window's type only as it takes the window on, not while it is shown.
TEST_F(HUDPanelDesktop, APanelOnTheScreenTurnsBetweenACardAndAListedQuestion)
{
    if (besideTarget())
        return;
    QWidget mainWindow;
    ASSERT_TRUE(showMainWindowBehindTheTarget(mainWindow));
    struct TurnCase {
        const char* name;
        bool startsAsQuestion;
    };
    const TurnCase rows[] = {
        {"a card turns into a question and back", false},
        {"a question turns into a card and back", true},
    };
    for (const TurnCase& row : rows) {
        SCOPED_TRACE(row.name);
        StatusOnDesktop desktop;
        QStringList pressed;
        quint64 panelWindow = 0;
        for (int step = 0; step < 3; ++step) {
            const bool question = (step % 2 == 0) == row.startsAsQuestion;
            SCOPED_TRACE(question ? "as a question" : "as a card");
            pressed.clear();
            desktop.status.show(question ? unknownOutcomeQuestion(pressed) : partlyCompletedCard(pressed));
            HUDPanelWindow* panel = desktop.host->panel();
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(panel->isVisible());
            if (step == 0)
                panelWindow = panel->winId();
            EXPECT_EQ(panel->winId(), panelWindow) << "the native window was made again";
            // Where the status HUD put the panel, before the window manager had a say.
            const QRect placed = panel->geometry();
            if (question) {
                ASSERT_TRUE(testing::waitUntil([&] { return hudInputFocus() == panelWindow; }, "the question to take the X focus"));
            }
            ASSERT_TRUE(hudManagedByWindowManager(*panel));
            EXPECT_TRUE(hudTypedByOpenboxAs(panelWindow, question ? QStringLiteral("normal") : QStringLiteral("utility")));
            if (!question) {
                EXPECT_NE(hudInputFocus(), panelWindow) << "the card took the keyboard";
            }
            EXPECT_TRUE(testing::waitUntil([&] { return hudWindowGeometry(panelWindow) == placed; }, "the panel where it was placed"))
                << "on the screen at " << hudWindowGeometry(panelWindow).value_or(QRect()).x() << ","
                << hudWindowGeometry(panelWindow).value_or(QRect()).y() << ", placed at " << placed.x() << "," << placed.y();

            // The panel had the keyboard last (a question) or never (a card): Alt+Tab from the
            // target finds the question, or passes over the card for the main window.
            ASSERT_TRUE(altTabFromTheTarget());
            const quint64 reached = question ? panelWindow : quint64(mainWindow.winId());
            EXPECT_TRUE(testing::waitUntil([&] { return hudInputFocus() == reached; }, "Alt+Tab to reach its window"))
                << "the focus is on " << hudInputFocus() << "; the panel is " << panelWindow << ", the main window " << mainWindow.winId();
            ASSERT_TRUE(clickAnswer(*panel, question ? QStringLiteral("Not created") : QStringLiteral("Retry unfinished only")));
            ASSERT_TRUE(testing::waitUntil([&] { return !pressed.isEmpty(); }, "the click to answer"));
            EXPECT_EQ(pressed, QStringList { question ? QStringLiteral("not created") : QStringLiteral("retry") });
        }
        desktop.status.hide(StatusHUDController::DismissReason::manual);
    }
}

// Whether the status panel stood on the screen each time it told where its answers are: exposed,
// and, once it was withdrawn to be shown anew, by an exposure that came after the server told of
// the withdrawal (until then Qt's window reads as exposed by the old mapping).
std::vector<bool>* toldWhileExposed = nullptr;
HUDPanelWindow* toldPanel = nullptr;
bool toldPanelWithdrawalSeen = false;
QtMessageHandler handlerBeforeTelling = nullptr;

class WithdrawalWatch final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !static_cast<QWindow*>(watched)->isExposed())
            toldPanelWithdrawalSeen = true;
        return false;
    }
};

void noteTelling(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (toldWhileExposed && toldPanel && message.startsWith(QLatin1String("actions in the panel:")))
        toldWhileExposed->push_back(
            toldPanelWithdrawalSeen && toldPanel->windowHandle() && toldPanel->windowHandle()->isExposed());
    if (handlerBeforeTelling)
        handlerBeforeTelling(type, context, message);
}

// A write's progress card, which lets clicks through to what is under it, turning into the larger
// question whether the write was made: the panel is mapped again (a window manager takes a new
// type only then), the places of its answers, which a click is aimed by, are told only once it
// stands on the screen where it was placed, and a click there at once answers it, down to the
// answers below the smaller card's edge.
TEST_F(HUDPanelDesktop, AProgressCardTurnedIntoAQuestionTellsWhereItsAnswersAreOnceOnTheScreenAndTakesTheClick)
{
    if (besideTarget())
        return;
    StatusOnDesktop desktop;
    QStringList answers;
    StatusHUDController::Presentation writing;
    writing.kind = StatusHUDController::Kind::polishing;
    writing.title = QStringLiteral("Writing to Notes");
    writing.detail = QStringLiteral("Creating new content.");
    desktop.status.show(writing);
    HUDPanelWindow* panel = desktop.host->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return panel->windowHandle()->isExposed(); }, "the progress card on the screen"));
    const int cardHeight = panel->height();

    std::vector<bool> told;
    toldWhileExposed = &told;
    toldPanel = panel;
    toldPanelWithdrawalSeen = false;
    WithdrawalWatch withdrawal;
    panel->windowHandle()->installEventFilter(&withdrawal);
    handlerBeforeTelling = qInstallMessageHandler(noteTelling);
    desktop.status.show(unknownOutcomeQuestion(answers));
    const QRect placed = panel->geometry();
    const bool toldAtAll = testing::waitUntil([&] { return !told.empty(); }, "the answers' places told");
    qInstallMessageHandler(handlerBeforeTelling);
    toldWhileExposed = nullptr;
    toldPanel = nullptr;
    ASSERT_TRUE(toldAtAll);
    panel->windowHandle()->removeEventFilter(&withdrawal);
    EXPECT_TRUE(told.front()) << "told while the question was not on the screen (or by the card's old mapping)";
    EXPECT_EQ(hudWindowGeometry(panel->winId()), placed);
    EXPECT_GT(panel->height(), cardHeight) << "the question is no larger than the card";
    ASSERT_TRUE(clickAnswer(*panel, QStringLiteral("It was created")));
    ASSERT_TRUE(testing::waitUntil([&] { return !answers.isEmpty(); }, "the click to answer"));
    EXPECT_EQ(answers, QStringList { QStringLiteral("created") });
    desktop.status.hide(StatusHUDController::DismissReason::manual);
}

// The retry card of the status HUD and the insertion-fallback panel appear without taking the
// focus from the user's application. Brought forward by the window manager (the activation a
// pager or Alt+Tab sends), each works from the keyboard alone: the first control shows the
// ring, Tab and Shift+Tab move, Return presses, Escape closes as the close control does, and
// when the panel goes the keyboard is back in the application that had it.
TEST_F(HUDPanelDesktop, RetryAndFallbackPanelsAppearWithoutTheFocusAndWorkByKeyboardOnceBroughtForward)
{
    if (besideTarget()) {
        if (target) {
            // The release of the Escape that closed a panel lands where the keyboard went back to.
            QList<QJsonObject> presses = target->keyLinesSinceMark();
            presses.removeIf([](const QJsonObject& line) { return line.value(QLatin1String("type")) != QLatin1String("press"); });
            EXPECT_TRUE(presses.isEmpty()) << "keys reached the target:\n" << target->transcript().toStdString();
        }
        return;
    }
    ASSERT_TRUE(targetIsFocused());
    QtScreenEnvironment screens;
    const auto session = std::make_shared<X11DesktopSession>();
    ASSERT_TRUE(session->isAvailable()) << session->unavailableReason().toStdString();
    const auto bringForward = [](const QWidget& panel) {
        return hudXdotool({QStringLiteral("windowactivate"), QString::number(panel.winId())});
    };
    const auto focusedName = [] { return testing::focusedControlName(); };
    const auto key = [](const char* name) { return hudXdotool({QStringLiteral("key"), QString::fromLatin1(name)}); };

    // The status HUD's retry card: Close answers Escape, the retry is the primary action.
    StatusHUDController status;
    status.setPanelHost(std::make_unique<StatusHUDPanel>(&screens, makeDesktopHUDFocusReturn(session)));
    auto* statusHost = static_cast<StatusHUDPanel*>(status.panelHost());
    QStringList pressed;
    const auto retryCard = [&] {
        StatusHUDController::Presentation card;
        card.kind = StatusHUDController::Kind::error;
        card.title = QStringLiteral("Partly completed");
        card.detail = QStringLiteral("2 actions completed.");
        card.showsDetail = true;
        StatusHUDController::Action close;
        close.title = QStringLiteral("Close ⎋");
        close.role = StatusHUDController::Action::Role::secondary;
        close.answersEscape = true;
        close.handler = [&] {
            pressed << QStringLiteral("close");
            status.hide(StatusHUDController::DismissReason::manual);
        };
        StatusHUDController::Action again;
        again.title = QStringLiteral("Retry unfinished only");
        again.handler = [&] {
            pressed << QStringLiteral("retry");
            status.hide(StatusHUDController::DismissReason::manual);
        };
        card.actions = { close, again };
        status.show(card);
    };
    for (const char* ending : { "Return", "Escape" }) {
        SCOPED_TRACE(ending);
        pressed.clear();
        retryCard();
        HUDPanelWindow* panel = statusHost->panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(hudManagedByWindowManager(*panel));
        EXPECT_EQ(hudInputFocus(), hudTargetWindow()) << "the card took the focus from the target";
        ASSERT_TRUE(bringForward(*panel));
        ASSERT_TRUE(testing::waitUntil([&] { return focusedName() == QLatin1String("Close"); }, "the first action to take the focus"))
            << "focus in " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing")
            << ", panel active " << panel->isActiveWindow() << ", X focus " << hudInputFocus() << " panel " << panel->winId();
        EXPECT_TRUE(KeyboardFocus::showsRing(*QApplication::focusWidget()));
        ASSERT_TRUE(key("Tab"));
        ASSERT_TRUE(testing::waitUntil([&] { return focusedName() == QLatin1String("Retry unfinished only"); }, "Tab to the retry"));
        if (QLatin1String(ending) == QLatin1String("Return")) {
            ASSERT_TRUE(key("shift+Tab"));
            ASSERT_TRUE(testing::waitUntil([&] { return focusedName() == QLatin1String("Close"); }, "Shift+Tab back"));
            ASSERT_TRUE(key("Tab"));
            ASSERT_TRUE(testing::waitUntil([&] { return focusedName() == QLatin1String("Retry unfinished only"); }, "Tab again"));
            ASSERT_TRUE(key("Return"));
            ASSERT_TRUE(testing::waitUntil([&] { return !pressed.isEmpty(); }, "the retry"));
            EXPECT_EQ(pressed, QStringList { QStringLiteral("retry") });
        } else {
            ASSERT_TRUE(key("Escape"));
            ASSERT_TRUE(testing::waitUntil([&] { return !pressed.isEmpty(); }, "the close"));
            EXPECT_EQ(pressed, QStringList { QStringLiteral("close") });
        }
        EXPECT_TRUE(testing::waitUntil([] { return hudInputFocus() == hudTargetWindow(); }, "the keyboard back in the target"));
        // Qt lets a window go only some 400 ms after its focus left, in case it comes back: the
        // next round's activation would otherwise find the panel still active in Qt's eyes.
        ASSERT_TRUE(testing::waitUntil([] { return QGuiApplication::focusWindow() == nullptr; }, "Qt to see the focus gone"));
    }

    // The insertion-fallback panel: Copy first, Re-insert, then the painted close; Space presses.
    VoiceInsertFallbackHUDController fallback;
    fallback.setPanelHost(std::make_unique<VoiceInsertFallbackHUDPanel>(&screens, makeDesktopHUDFocusReturn(session)));
    auto* fallbackHost = static_cast<VoiceInsertFallbackHUDPanel*>(fallback.panelHost());
    QStringList fallbackPressed;
    VoiceInsertFallbackHUDController::Presentation failed;
    failed.title = QStringLiteral("Couldn’t enter text");
    failed.text = QStringLiteral("the dictated text");
    failed.onReinsert = [&] { fallbackPressed << QStringLiteral("reinsert"); };
    failed.onCopy = [&] { fallbackPressed << QStringLiteral("copy"); };
    failed.onClose = [&] {
        fallbackPressed << QStringLiteral("close");
        fallback.hide();
    };
    fallback.show(failed);
    HUDPanelWindow* panel = fallbackHost->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(hudManagedByWindowManager(*panel));
    EXPECT_EQ(hudInputFocus(), hudTargetWindow()) << "the fallback panel took the focus from the target";
    ASSERT_TRUE(bringForward(*panel));
    ASSERT_TRUE(testing::waitUntil([&] { return focusedName() == QLatin1String("Copy"); }, "Copy to take the focus"));
    ASSERT_TRUE(key("Tab"));
    ASSERT_TRUE(testing::waitUntil([&] { return focusedName() == QLatin1String("Re-insert"); }, "Tab to Re-insert"));
    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(testing::waitUntil([&] { return fallbackPressed == QStringList { QStringLiteral("reinsert") }; }, "the re-insert"));
    ASSERT_TRUE(key("Tab"));
    ASSERT_TRUE(testing::waitUntil([&] { return focusedName() == QLatin1String("Close"); }, "Tab to the close control"));
    EXPECT_TRUE(KeyboardFocus::showsRing(*QApplication::focusWidget()));
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(testing::waitUntil([&] { return fallbackPressed.size() == 2; }, "Escape to close"));
    EXPECT_EQ(fallbackPressed.last(), QStringLiteral("close"));
    EXPECT_TRUE(testing::waitUntil([] { return hudInputFocus() == hudTargetWindow(); }, "the keyboard back in the target"));
}

// Ctrl+V in a HUD field takes the text from the real CLIPBOARD of another program, and the
// clipboard helper's read hands the same source over again with its HTML.
TEST_F(HUDPanelDesktop, PasteFromTheClipboardReachesTheFieldWithItsFormats)
{
    if (besideTarget())
        return;
    const QString text = QStringLiteral("h\u00e9llo from the clipboard");
    const QByteArray html = QStringLiteral("<b>h\u00e9llo</b> from the clipboard").toUtf8();
    testing::ClipboardOwnerProcess owner({QStringLiteral("--text"), text, QStringLiteral("--html"), QString::fromUtf8(html)},
        QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();

    std::vector<ContentActionSourceRepresentation> sources;
    std::vector<std::pair<ContentActionSourceRepresentation, QUuid>> enriched;
    HUDInputFieldConfiguration configuration;
    configuration.sourceCaptureOwnerID = QUuid::createUuid();
    configuration.onPasteSource = [&](const ContentActionSourceRepresentation& source) { sources.push_back(source); };
    configuration.onPasteSourceFormats
        = [&](const ContentActionSourceRepresentation& source, const QUuid& id) { enriched.emplace_back(source, id); };
    configuration.readFormats = hudInputFieldFormatReader(std::make_shared<X11Pasteboard>(),
        PasteboardSnapshot::helperReadOperation(venkal::testing::buildTreePath(QStringLiteral(VENKAL_CLIPBOARD_READER))));
    HUDPanelWindow panel(QStringLiteral("venkal-status-hud"));
    auto* field = new HUDInputFieldWidget(configuration);
    panel.setContent(field, QSize(320, 40));
    panel.makeKeyAndOrderFront();
    field->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return hudInputFocus() == panel.winId() && field->hasFocus(); }, "the field to take the keys"));

    ASSERT_TRUE(hudXdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
    ASSERT_TRUE(testing::waitUntil([&] { return !sources.empty(); }, "the paste"));
    EXPECT_EQ(field->text(), text);
    EXPECT_EQ(sources[0].rawText, text);
    EXPECT_FALSE(sources[0].formatAvailability()) << "the first hand-over is plain";
    ASSERT_TRUE(testing::waitUntil([&] { return !enriched.empty(); }, "the formats of the paste"));
    EXPECT_EQ(enriched[0].second, sources[0].id);
    EXPECT_EQ(enriched[0].first.rawText, text);
    EXPECT_EQ(enriched[0].first.html, std::optional<QByteArray>(html));
    EXPECT_TRUE(owner.events(QStringLiteral("request")).size() > 0);
}

// A panel that asked for the keyboard and is not given it yet (a busy desktop's window manager is
// late) takes the Escape the person presses in the program's window beneath: the first run's sheet
// skipped itself on an Escape meant for the Smart Actions panel over it. Once the panel is gone,
// Escape is the window's own again.
TEST(HUDPanelKeyboard, AnEscapeBeforeThePanelHasTheKeyboardIsThePanelsNotTheWindowBeneath)
{
    QDialog beneath;
    int beneathRejected = 0;
    QObject::connect(&beneath, &QDialog::rejected, [&] { ++beneathRejected; });
    beneath.show();
    HUDPanelWindow panel(QStringLiteral("venkal-smart-actions-hud"));
    panel.setContent(new QWidget, QSize(320, 120));
    int panelEscapes = 0;
    panel.onEscape = [&] {
        ++panelEscapes;
        return true;
    };
    const auto pressEscapeIn = [](QWidget& window) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&window, &escape);
    };

    panel.makeKeyAndOrderFront();
    // Sent before any activation is delivered: the panel is shown and not the active window.
    ASSERT_FALSE(panel.isActiveWindow());
    pressEscapeIn(beneath);
    EXPECT_EQ(panelEscapes, 1);
    EXPECT_EQ(beneathRejected, 0) << "the window beneath took the panel's Escape";
    EXPECT_TRUE(beneath.isVisible());

    panel.hide();
    pressEscapeIn(beneath);
    EXPECT_EQ(panelEscapes, 1);
    EXPECT_EQ(beneathRejected, 1) << "with the panel gone, Escape is the window's";
}

// A panel that ignores the mouse lets a click through to the window below, also through the
// frame openbox puts around it, made anew at every show and reshaped on a resize; a panel that
// takes the mouse keeps the click.
TEST_F(HUDPanelDesktop, ClicksPassThroughAPanelThatIgnoresTheMouse)
{
    if (besideTarget())
        return;
    ASSERT_TRUE(targetIsFocused());
    const std::optional<QRect> geometry = hudWindowGeometry(hudTargetWindow());
    ASSERT_TRUE(geometry);
    const QRect targetRect = *geometry;
    ASSERT_GE(targetRect.width(), 240);
    ASSERT_GE(targetRect.height(), 100);

    struct ClickCase {
        const char* name;
        bool ignoresMouse;
        bool showAgain;
        bool resize;
    };
    const ClickCase rows[] = {
        {"ignores the mouse", true, false, false},
        {"ignores the mouse, shown again after a hide", true, true, false},
        {"ignores the mouse, resized while shown", true, false, true},
        {"takes the mouse", false, false, false},
    };
    for (const ClickCase& row : rows) {
        SCOPED_TRACE(row.name);
        // Another window of ours has the focus, so a click that reaches the target moves it there.
        QWidget elsewhere;
        elsewhere.setWindowTitle(QStringLiteral("elsewhere"));
        elsewhere.setGeometry(QRect(targetRect.right() + 60, targetRect.top(), 160, 120));
        elsewhere.show();
        ASSERT_TRUE(testing::waitUntil([&] { return elsewhere.windowHandle() && elsewhere.windowHandle()->isExposed(); }, "the other window"));
        ASSERT_TRUE(testing::xdotoolActivate(elsewhere.winId()));
        ASSERT_TRUE(testing::waitUntil([&] { return hudInputFocus() == elsewhere.winId(); }, "the other window to take the focus"));

        HUDPanelWindow panel(QStringLiteral("venkal-status-hud"));
        auto* card = new QWidget;
        card->setAutoFillBackground(true);
        panel.setContent(card, QSize(200, 60));
        panel.setIgnoresMouseEvents(row.ignoresMouse);
        panel.move(targetRect.center() - QPoint(100, 30));
        int presses = 0;
        struct HUDPressCounter : QObject {
            QWidget* panel = nullptr;
            int* presses = nullptr;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
                    && static_cast<QWidget*>(watched)->window() == panel)
                    ++*presses;
                return false;
            }
        } counter;
        counter.panel = &panel;
        counter.presses = &presses;
        qApp->installEventFilter(&counter);
        panel.orderFront();
        ASSERT_TRUE(hudManagedByWindowManager(panel));
        if (row.showAgain) {
            const quint64 firstFrame = hudFrameOf(panel.winId());
            panel.hide();
            ASSERT_TRUE(testing::waitUntil([&] { return hudFrameOf(panel.winId()) == 0; }, "openbox to let the panel go"));
            panel.orderFront();
            ASSERT_TRUE(testing::waitUntil([&] {
                const quint64 frame = hudFrameOf(panel.winId());
                return frame != 0 && frame != firstFrame;
            }, "openbox to frame the panel anew"));
        }
        if (row.resize) {
            panel.setContent(panel.content(), QSize(220, 70));
            ASSERT_TRUE(testing::waitUntil([&] { return panel.geometry().size() == QSize(220, 70); }, "the resize"));
        }
        ASSERT_NE(hudFrameOf(panel.winId()), 0U) << "openbox did not frame the panel";
        ASSERT_EQ(hudInputFocus(), elsewhere.winId()) << "showing the panel moved the focus";

        const QPoint centre = panel.geometry().center();
        ASSERT_TRUE(targetRect.contains(centre)) << "the panel is not over the target";
        ASSERT_TRUE(hudXdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}));
        ASSERT_TRUE(hudXdotool({QStringLiteral("click"), QStringLiteral("1")}));
        if (row.ignoresMouse) {
            EXPECT_TRUE(testing::waitUntil([&] { return hudInputFocus() == hudTargetWindow(); }, "the click to reach the target"));
            EXPECT_EQ(presses, 0);
        } else {
            EXPECT_TRUE(testing::waitUntil([&] { return presses > 0; }, "the panel to get the click"));
            EXPECT_NE(hudInputFocus(), hudTargetWindow());
        }
        qApp->removeEventFilter(&counter);
    }
}

// Xvfb runs no compositor, so a see-through pixel of a panel is shown as the black it holds:
// the panels must cut their windows to their cards. Checked on the screen itself, over a white
// window.
TEST_F(HUDPanelDesktop, WithoutACompositorThePanelsShowTheDesktopBesideTheirCards)
{
    if (!testing::isXcbTestChild()) {
        ASSERT_TRUE(hudDesktop->isRunning()) << hudDesktop->errorText().toStdString();
        testing::runCurrentTestInXcbChild(hudDesktop->environment());
        return;
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QWidget backdrop;
    backdrop.setWindowTitle(QStringLiteral("white backdrop"));
    QPalette white = backdrop.palette();
    white.setColor(QPalette::Window, Qt::white);
    backdrop.setPalette(white);
    backdrop.setAutoFillBackground(true);
    backdrop.setGeometry(screen->geometry());
    backdrop.show();
    ASSERT_TRUE(testing::waitUntil([&] { return backdrop.windowHandle() && backdrop.windowHandle()->isExposed(); }, "the backdrop"));

    QtScreenEnvironment screens;
    VoiceInsertFallbackHUDController fallback;
    fallback.setPanelHost(std::make_unique<VoiceInsertFallbackHUDPanel>(&screens));
    VoiceInsertFallbackHUDController::Presentation failed;
    failed.title = QStringLiteral("Couldn’t enter text");
    failed.text = QStringLiteral("the dictated text");
    failed.onCopy = [] { };
    fallback.show(failed);
    HUDPanelWindow* fallbackPanel = static_cast<VoiceInsertFallbackHUDPanel*>(fallback.panelHost())->panel();
    ASSERT_NE(fallbackPanel, nullptr);
    ASSERT_TRUE(hudManagedByWindowManager(*fallbackPanel));

    StatusHUDController status;
    status.setPanelHost(std::make_unique<StatusHUDPanel>(&screens));
    StatusHUDController::Presentation polishing;
    polishing.kind = StatusHUDController::Kind::polishing;
    polishing.title = QStringLiteral("Polishing");
    status.show(polishing);
    HUDPanelWindow* statusPanel = static_cast<StatusHUDPanel*>(status.panelHost())->panel();
    ASSERT_NE(statusPanel, nullptr);
    ASSERT_TRUE(hudManagedByWindowManager(*statusPanel));
    // Apart, so neither covers the other.
    statusPanel->move(fallbackPanel->x(), fallbackPanel->y() - statusPanel->height() - 40);

    const auto screenColour = [screen](QPoint at) {
        return screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    const QRect fallbackFrame = fallbackPanel->geometry();
    const QPoint margin = fallbackFrame.topLeft() + QPoint(6, fallbackFrame.height() / 2);
    const QPoint card = fallbackFrame.center();
    EXPECT_TRUE(testing::waitUntil([&] { return screenColour(card).lightnessF() < 0.3; }, "the card to be drawn"));
    EXPECT_TRUE(testing::waitUntil([&] { return screenColour(margin) == QColor(Qt::white); }, "the margin to show the window below"))
        << "the margin shows " << screenColour(margin).name().toStdString();
    const QRect statusFrame = statusPanel->geometry();
    EXPECT_TRUE(testing::waitUntil([&] { return screenColour(statusFrame.topLeft()) == QColor(Qt::white); },
        "the bar's corner to show the window below"))
        << "the corner shows " << screenColour(statusFrame.topLeft()).name().toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return screenColour(statusFrame.center()).lightnessF() < 0.3; }, "the bar to be drawn"));
}

} // namespace
} // namespace venkal
