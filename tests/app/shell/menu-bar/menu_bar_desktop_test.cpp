// The tray menu as a desktop sees it: the program runs under the test's X display on a bus
// of the test's own, where the test plays the desktop's StatusNotifierWatcher. Qt then
// exports the menu over D-Bus (dbusmenu at /MenuBar); GetLayout gives what the desktop shows
// and Event "clicked" chooses an entry.

#include "tests/support/services/private_dbus_bus.h"
#include "tests/support/desktop/status_notifier_desk.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

namespace venkal {
namespace {

class MenuBarDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display: run under xvfb-run, as ctest is";
        bus = std::make_unique<testing::PrivateDbusBus>();
        ASSERT_TRUE(bus->isRunning()) << bus->errorText().toStdString();
        desk = std::make_unique<testing::StatusNotifierDesk>(bus->connect(QStringLiteral("desk")));
        ASSERT_TRUE(desk->start()) << desk->errorText().toStdString();
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    // A program of the build tree, relative to this test program's folder.
    static QString built(const char* relative)
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(relative));
    }

    // `startSteps` are lines of the program's start-up trace, in order: each is waited for in
    // turn, so a start slowed by a loaded machine gets its full deadline at every step and a
    // stalled one is named by the step it never reached. A failure here ends the test: callers
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    void launch(const QString& path, const QStringList& arguments, const QStringList& startSteps = {},
                const QProcessEnvironment& extra = {})
    {
        ASSERT_TRUE(QFileInfo(path).isExecutable()) << "build it first: " << path.toStdString();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address());
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus->address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (!startSteps.isEmpty())
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("venkal.startup.debug=true"));
        environment.insert(extra);
        said.clear();
        complained.clear();
        program.setProcessEnvironment(environment);
        program.start(path, arguments);
        ASSERT_TRUE(program.waitForStarted(20000)) << program.errorString().toStdString();
        for (const QString& step : startSteps) {
            ASSERT_TRUE(testing::waitUntil(
                [&] { return hostComplained().contains(QStringLiteral(": ") + step) || ended(); }, step.toStdString()))
                << "stderr: " << hostComplained().right(3000).toStdString();
            ASSERT_FALSE(ended()) << endedBefore(step);
        }
    }

    // As launch(), then until its tray item is registered with the desk.
    void start(const QString& path, const QStringList& arguments, const QStringList& startSteps = {},
               const QProcessEnvironment& extra = {})
    {
        ASSERT_NO_FATAL_FAILURE(launch(path, arguments, startSteps, extra));
        ASSERT_TRUE(testing::waitUntil([&] { return !desk->registeredItems().isEmpty() || ended(); }, "the tray item's registration"))
            << "stderr: " << hostComplained().right(3000).toStdString();
        ASSERT_FALSE(desk->registeredItems().isEmpty()) << endedBefore(QStringLiteral("its tray item registered"));
        service = desk->registeredItems().first();
    }

    bool ended() const { return program.state() == QProcess::NotRunning; }

    // How the program ended, as what it is: a signal is not an exit code.
    std::string howItEnded()
    {
        if (program.exitStatus() == QProcess::CrashExit)
            return "killed by signal " + std::to_string(program.exitCode());
        return "exit code " + std::to_string(program.exitCode());
    }

    // A program that ended on its way is told at once, as what it is, not as a wait in vain.
    std::string endedBefore(const QString& what)
    {
        return "the program ended before " + what.toStdString() + " (" + howItEnded()
            + "); stderr: " + hostComplained().right(3000).toStdString();
    }

    testing::DbusMenuNode layout()
    {
        const int before = desk->layoutsRead();
        desk->readLayout(service);
        if (!testing::waitUntil([&] { return desk->layoutsRead() > before; }, "the menu's layout"))
            throw testing::WaitTimedOut("no layout");
        if (!desk->lastLayout()) {
            ADD_FAILURE() << desk->lastError().toStdString();
            throw testing::WaitTimedOut("no layout");
        }
        return *desk->lastLayout();
    }

    QString hostSaid()
    {
        said += QString::fromUtf8(program.readAllStandardOutput());
        return said;
    }

    QString hostComplained()
    {
        complained += QString::fromUtf8(program.readAllStandardError());
        return complained;
    }

    std::unique_ptr<testing::PrivateDbusBus> bus;
    std::unique_ptr<testing::StatusNotifierDesk> desk;
    QProcess program;
    QString service;
    QString said;
    QString complained;
};

// A program asks the watcher on its main thread and waits for the answer, as Qt's tray does
// before it makes its item. The watcher answers while the test's own thread waits too (here on
// the asking thread; in an end-to-end test on a call to that program's accessibility objects),
// and what registered there reads here.
TEST(StatusNotifierDeskTest, TheWatcherAnswersWhileTheTestsThreadWaits)
{
    testing::PrivateDbusBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
    testing::StatusNotifierDesk desk(bus.connect(QStringLiteral("desk")));
    ASSERT_TRUE(desk.start()) << desk.errorText().toStdString();
    QDBusMessage hostAnswer;
    QDBusMessage registerAnswer;
    std::thread program([&] {
        QDBusConnection asking = QDBusConnection::connectToBus(bus.address(), QStringLiteral("watcher-asker"));
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
        hostAnswer = asking.call(get, QDBus::Block, 15000);
        QDBusMessage registering = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("RegisterStatusNotifierItem"));
        registering << QStringLiteral("org.example.TrayItem");
        registerAnswer = asking.call(registering, QDBus::Block, 15000);
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher-asker"));
    });
    program.join();
    ASSERT_EQ(hostAnswer.type(), QDBusMessage::ReplyMessage) << hostAnswer.errorMessage().toStdString();
    EXPECT_TRUE(hostAnswer.arguments().value(0).value<QDBusVariant>().variant().toBool());
    EXPECT_EQ(registerAnswer.type(), QDBusMessage::ReplyMessage) << registerAnswer.errorMessage().toStdString();
    EXPECT_EQ(desk.registeredItems(), QStringList { QStringLiteral("org.example.TrayItem") });
}

// The application itself: its menu reaches the desktop, and "Quit Venkal" ends it normally a
// moment after its start. Leak detection stays off as in the suite: a coroutine still waiting at
// quit keeps its frame to the process's end.
TEST_F(MenuBarDesktopTest, VenkalExportsItsMenuAndQuitsFromIt)
{
    ASSERT_NO_FATAL_FAILURE(start(built("../app/Venkal"), {}, {QStringLiteral("main window shown"), QStringLiteral("tray built")}));
    const testing::DbusMenuNode menu = layout();
    const QStringList shown = menu.describe();
    EXPECT_EQ(shown.value(0), QStringLiteral("(disabled) Venkal")) << shown.join('\n').toStdString();
    for (const char* entry : {"Start Recording", "Run Agent >", "Settings...", "Refresh Permissions", "Quit Venkal"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(entry))) << entry << "\n" << shown.join('\n').toStdString();
    const testing::DbusMenuNode* quit = menu.find(QStringLiteral("Quit Venkal"));
    ASSERT_NE(quit, nullptr);
    desk->click(service, quit->id);
    ASSERT_TRUE(testing::waitUntil([this] { return program.state() == QProcess::NotRunning; }, "Venkal to quit"));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << "stderr: " << hostComplained().right(3000).toStdString();
}

// A termination signal taken during the start ends the program cleanly, whatever the windows had
// queued at that moment (the first sheet's sync once the window shows, Home's refresh): nothing
// runs against what the quit has destroyed, and in a sanitizer build such a use fails the exit.
TEST_F(MenuBarDesktopTest, ATerminationSignalDuringTheStartEndsItCleanly)
{
    struct Moment {
        const char* step;
        int signal;
    };
    // Taken before the window is on the screen, as it shows, and once the tray is up.
    const Moment moments[] = {{"desktop input and readers made", SIGTERM},
                              {"main window shown", SIGINT},
                              {"tray built", SIGHUP}};
    QProcessEnvironment halting;
    halting.insert(QStringLiteral("UBSAN_OPTIONS"),
                   qEnvironmentVariable("UBSAN_OPTIONS") + QStringLiteral(":halt_on_error=1:print_stacktrace=1"));
    for (const Moment& moment : moments) {
        SCOPED_TRACE(std::string("signal ") + std::to_string(moment.signal) + " at " + moment.step);
        ASSERT_NO_FATAL_FAILURE(launch(built("../app/Venkal"), {}, {QString::fromLatin1(moment.step)}, halting));
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), moment.signal), 0);
        ASSERT_TRUE(testing::waitUntil([this] { return ended(); }, "Venkal to quit"));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << howItEnded();
        EXPECT_EQ(program.exitCode(), 0) << "stderr: " << hostComplained().right(3000).toStdString();
        // The sanitizer's report from its first line: the use and where it came from.
        const qsizetype report = hostComplained().indexOf(QLatin1String("runtime error"));
        EXPECT_LT(report, 0) << hostComplained().mid(std::max<qsizetype>(0, report - 200), 8000).toStdString();
    }
}

// User texts show as written; states, submenus and clicks reach the hub as the desktop sends them.
TEST_F(MenuBarDesktopTest, UserTextsStatesAndClicksAsTheDesktopSeesThem)
{
    ASSERT_NO_FATAL_FAILURE(start(built("../tools/venkal-menu-bar-host"),
          {QStringLiteral("--agent-name"), QStringLiteral("R&D _notes_ && more"), QStringLiteral("--status"),
           QStringLiteral("Ready_now\tgo"), QStringLiteral("--last-output"), QStringLiteral("one\ntwo\nthree\nfour"),
           QStringLiteral("--recording"), QStringLiteral("--parked"), QStringLiteral("1"), QStringLiteral("--parked-read-failed")}));
    const testing::DbusMenuNode menu = layout();
    const QStringList shown = menu.describe();
    const QStringList expectedTop {"(disabled) Venkal", "(disabled) R&D _notes_ && more", "(disabled) Ready_now go",
                                   "(disabled) Last Output", "(disabled) one", "(disabled) two", "(disabled) three…",
                                   "----", "Stop Recording", "Run Agent >"};
    EXPECT_EQ(shown.mid(0, expectedTop.size()), expectedTop) << shown.join('\n').toStdString();

    const testing::DbusMenuNode* runAgent = menu.find(QStringLiteral("Run Agent"));
    ASSERT_NE(runAgent, nullptr);
    // Listed with its shortcut: "R&D _notes_ && more (...)".
    const testing::DbusMenuNode* agent = nullptr;
    for (const testing::DbusMenuNode& child : runAgent->children) {
        if (child.shownLabel().startsWith(QStringLiteral("R&D _notes_ && more (")))
            agent = &child;
    }
    ASSERT_NE(agent, nullptr) << shown.join('\n').toStdString();
    EXPECT_TRUE(agent->label().startsWith(QStringLiteral("R_&D __notes__ && more ("))) << "the raw label Qt exported: "
                                                                                     << agent->label().toStdString();

    const testing::DbusMenuNode* parked = menu.find(QStringLiteral("Pending Vozudi Ridi"));
    ASSERT_NE(parked, nullptr);
    EXPECT_FALSE(parked->isEnabled()) << "nothing resumes while recording";
    ASSERT_EQ(parked->children.size(), 2);
    EXPECT_EQ(parked->children[0].shownLabel(), QStringLiteral("Check again"));

    desk->click(service, agent->id);
    ASSERT_TRUE(testing::waitUntil(
        [this] { return hostSaid().contains(QRegularExpression(QStringLiteral("hub: toggleAgentRecording \\S+ hotkey global_hotkey other"))); },
        "the assistant item"))
        << hostSaid().toStdString();
    const testing::DbusMenuNode* settings = menu.find(QStringLiteral("Settings..."));
    ASSERT_NE(settings, nullptr);
    desk->click(service, settings->id);
    ASSERT_TRUE(testing::waitUntil([this] { return hostSaid().contains(QLatin1String("host: openMainWindow")); },
                                   "the settings item"));
    // A header row is no control: clicking it runs nothing.
    desk->click(service, menu.children.first().id);
    const testing::DbusMenuNode* quit = menu.find(QStringLiteral("Quit Venkal"));
    ASSERT_NE(quit, nullptr);
    desk->click(service, quit->id);
    ASSERT_TRUE(testing::waitUntil([this] { return program.state() == QProcess::NotRunning; }, "the host to quit"));
    // What the hub was asked once the menu was up (its start-up asks for its own refreshes).
    QStringList lines = hostSaid().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype ready = lines.indexOf(QRegularExpression(QStringLiteral("^ready: .*")));
    ASSERT_GE(ready, 0) << hostSaid().toStdString();
    lines = lines.mid(ready);
    EXPECT_EQ(lines.filter(QStringLiteral("hub: ")).size(), 1) << hostSaid().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("host: quit"))) << hostSaid().toStdString();
}

}  // namespace
}  // namespace venkal
