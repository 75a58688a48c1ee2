#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

// The built program, beside this test program in the build tree.
QString venkalProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../app/Venkal"));
}

// Started where no X display can be had, the program says so in plain words and exits 1
// before Qt's platform plugin aborts the process.
TEST(VenkalProgram, WithoutAnXDisplayItExitsWithAPlainMessage)
{
    const QString program = venkalProgram();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the Venkal target first: " << program.toStdString();

    const struct {
        const char* display;   // none: unset
        const char* platform;  // none: unset
        const char* message;
    } cases[] = {
        {nullptr, nullptr, "Venkal: no X display to open: DISPLAY is not set."},
        {nullptr, "xcb", "Venkal: no X display to open: DISPLAY is not set."},
        {"", "xcb", "Venkal: no X display to open: DISPLAY is not set."},
        // A display number no server listens on.
        {":4711", nullptr, "Venkal: cannot open the X display \":4711\"."},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        if (c.platform)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        QProcess venkal;
        venkal.setProcessEnvironment(environment);
        venkal.start(program, {});
        ASSERT_TRUE(venkal.waitForFinished(60000)) << (c.display ? c.display : "(unset)");
        const QString errors = QString::fromLocal8Bit(venkal.readAllStandardError());
        const std::string context = std::string(c.display ? c.display : "(unset)") + " / "
            + (c.platform ? c.platform : "(unset)") + ": " + errors.toStdString();
        EXPECT_EQ(venkal.exitStatus(), QProcess::NormalExit) << context;
        EXPECT_EQ(venkal.exitCode(), 1) << context;
        EXPECT_TRUE(errors.contains(QString::fromLatin1(c.message))) << context;
        EXPECT_FALSE(errors.contains(QLatin1String("Reinstalling"))) << context;
    }
}

// --help and --version answer on standard output and end the program, as Linux programs do:
// without a display, without the single-instance lock or socket, without touching a store.
TEST(VenkalProgram, HelpAndVersionPrintAndExitBeforeAnythingStarts)
{
    const QString program = venkalProgram();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the Venkal target first: " << program.toStdString();

    const struct {
        const char* argument;
        const char* expected;  // a line the output starts with
        bool withDisplay;
    } cases[] = {
        {"--version", "Venkal 1.0.0", false},
        {"-v", "Venkal 1.0.0", false},
        {"--help", "Usage: Venkal [OPTION]... [URL]...", false},
        {"-h", "Usage: Venkal [OPTION]... [URL]...", false},
        // Where a display is at hand nothing starts either: the test's display, offscreen.
        {"--version", "Venkal 1.0.0", true},
        {"--help", "Usage: Venkal [OPTION]... [URL]...", true},
    };
    for (const auto& c : cases) {
        QTemporaryDir profile;
        ASSERT_TRUE(profile.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!c.withDisplay) {
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        }
        // Every place a start would write to, empty.
        for (const char* variable : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                     "XDG_CACHE_HOME", "TMPDIR"}) {
            const QString folder = profile.filePath(QString::fromLatin1(variable));
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            environment.insert(QString::fromLatin1(variable), folder);
        }
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        const std::string context = std::string(c.argument) + (c.withDisplay ? " with a display" : " without a display");

        QProcess venkal;
        venkal.setProcessEnvironment(environment);
        venkal.start(venkalProgram(), {QString::fromLatin1(c.argument)});
        if (!venkal.waitForFinished(60000)) {
            venkal.kill();
            venkal.waitForFinished(5000);
            ADD_FAILURE() << context << ": still running after 60 s; it started the application";
            continue;
        }
        const QString output = QString::fromLocal8Bit(venkal.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(venkal.readAllStandardError());
        EXPECT_EQ(venkal.exitStatus(), QProcess::NormalExit) << context;
        EXPECT_EQ(venkal.exitCode(), 0) << context << ": " << errors.toStdString();
        EXPECT_TRUE(output.startsWith(QString::fromLatin1(c.expected))) << context << ": " << output.toStdString();
        EXPECT_TRUE(output.endsWith(QLatin1Char('\n'))) << context;
        EXPECT_TRUE(errors.isEmpty()) << context << ": " << errors.toStdString();
        QStringList written;
        for (QDirIterator it(profile.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next().mid(profile.path().size() + 1);
            if (path.contains(QLatin1Char('/')))  // inside one of the folders
                written.append(path);
        }
        EXPECT_TRUE(written.isEmpty()) << context << " left " << written.join(QLatin1String(", ")).toStdString();
    }
}

// The real program on a desktop of its own, with a profile of its own; what it writes on each
// channel is kept apart, every stderr line tagged with its level and category.
class VenkalProgramOnDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(venkalProgram()).isExecutable()) << "build the Venkal target first";
        const QString missing = testing::TestDesktop::missingProgram({"Xvfb", "openbox", "xdotool"});
        ASSERT_TRUE(missing.isEmpty()) << "not installed: " << missing.toStdString();
        desktop = std::make_unique<testing::TestDesktop>();
        ASSERT_TRUE(desktop->isRunning()) << desktop->errorText().toStdString();
        ASSERT_TRUE(home.isValid());
    }

    // `rules`: QT_LOGGING_RULES; "*.debug=false" is a release build's default.
    QProcessEnvironment environment(const QString& rules) const
    {
        QProcessEnvironment environment = desktop->environment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type} %{category}: %{message}"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        environment.remove(QStringLiteral("VENKAL_INTERNAL_TEST_MODE"));
        return environment;
    }

    std::unique_ptr<QProcess> start(const QString& rules, const QStringList& arguments = {},
        const QProcessEnvironment& extra = {}) const
    {
        auto venkal = std::make_unique<QProcess>();
        QProcessEnvironment complete = environment(rules);
        for (const QString& name : extra.keys())
            complete.insert(name, extra.value(name));
        venkal->setProcessEnvironment(complete);
        venkal->start(venkalProgram(), arguments);
        return venkal;
    }

    // Its main window is on the screen: its start-up sequence has run.
    ::testing::AssertionResult waitForWindow(QProcess& venkal) const
    {
        const testing::DesktopToolRun shown
            = desktop->waitForVisibleWindow(venkal.processId(), std::chrono::seconds(120));
        if (!shown.succeeded())
            return ::testing::AssertionFailure() << "no window: " << shown.description.toStdString() << "; its errors: "
                                                 << venkal.readAllStandardError().right(3000).toStdString();
        return ::testing::AssertionSuccess();
    }

    static void stop(QProcess& venkal)
    {
        venkal.terminate();
        if (!venkal.waitForFinished(30000)) {
            venkal.kill();
            venkal.waitForFinished(5000);
        }
    }

    std::unique_ptr<testing::TestDesktop> desktop;
    QTemporaryDir home;
};

// An ordinary start and a second launch that brings the window forward, at a release build's
// logging levels: nothing on standard output, and on standard error nothing below a warning.
TEST_F(VenkalProgramOnDesktop, AnOrdinaryStartPrintsNoTraceLines)
{
    const QString releaseLevels = QStringLiteral("*.debug=false");
    const std::unique_ptr<QProcess> venkal = start(releaseLevels);
    ASSERT_TRUE(waitForWindow(*venkal));
    // The second launch is answered once the first one's event loop runs.
    const std::unique_ptr<QProcess> second = start(releaseLevels);
    ASSERT_TRUE(second->waitForFinished(120000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    // The work a start leaves for later (permission refresh, prewarm, update check) ends too.
    QThread::msleep(3000);
    // What the start said; the quit the test asks for is not part of it.
    QTest::qWait(100);
    const QByteArray startErrors = venkal->readAllStandardError();
    stop(*venkal);

    const QByteArray secondOutput = second->readAllStandardOutput();
    const QByteArray output = venkal->readAllStandardOutput();
    const QString errors = QString::fromLocal8Bit(startErrors + second->readAllStandardError());
    EXPECT_EQ(output.toStdString(), "") << "the first launch's standard output";
    EXPECT_EQ(secondOutput.toStdString(), "") << "the second launch's standard output";
    QStringList traces;
    for (const QString& line : errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The watchdog's report of a main thread held up (a busy machine holds up any program)
        // is a finding about this run, not a trace the start prints.
        if (line.startsWith(QLatin1String("info venkal.responsiveness:")))
            continue;
        if (line.startsWith(QLatin1String("debug ")) || line.startsWith(QLatin1String("info ")))
            traces.append(line);
    }
    EXPECT_TRUE(traces.isEmpty()) << traces.join(QLatin1Char('\n')).toStdString();
}

// The threads started beside the application object make Qt objects of their own. One that makes
// its object before the application object and lives on past it, as they can on a busy machine,
// leaves the application on the program's main thread, where Qt calls the application-wide
// event filters (Qt says otherwise on standard error).
TEST_F(VenkalProgramOnDesktop, TheApplicationKeepsTheMainThreadWhenTheThreadsBesideItComeFirst)
{
    QProcessEnvironment besideFirst;
    besideFirst.insert(QStringLiteral("VENKAL_TEST_QT_OBJECT_BEFORE_THE_APPLICATION"), QStringLiteral("1"));
    const std::unique_ptr<QProcess> venkal = start(QStringLiteral("*.debug=false"), {}, besideFirst);
    ASSERT_TRUE(waitForWindow(*venkal));
    stop(*venkal);
    const QString errors = QString::fromLocal8Bit(venkal->readAllStandardError());
    EXPECT_FALSE(errors.contains(QLatin1String("not created in the main() thread"))) << errors.toStdString();
}

// Restarted again and again, the program recognizes the very first double tap made as soon as
// its window is on the screen.
TEST_F(VenkalProgramOnDesktop, TheFirstDoubleTapAfterEachStartIsRecognized)
{
    const QString traced = QStringLiteral("*.debug=false;venkal.hotkeys.debug=true");
    const QByteArray recognized = "debug venkal.hotkeys: double tap of modifier 0x100";
    constexpr int starts = 12;
    QStringList missed;
    for (int attempt = 1; attempt <= starts; ++attempt) {
        const std::unique_ptr<QProcess> venkal = start(traced);
        ASSERT_TRUE(waitForWindow(*venkal)) << "start " << attempt;
        // Two taps of the left Control key (the base shortcut, double-tap Command), as a quick
        // hand makes them.
        const testing::DesktopToolRun tapped = desktop->xdotool(
            {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("Control_L"),
             QStringLiteral("Control_L")});
        ASSERT_TRUE(tapped.succeeded()) << tapped.description.toStdString();
        QByteArray errors;
        const auto seen = [&] {
            errors += venkal->readAllStandardError();
            return errors.contains(recognized);
        };
        if (!QTest::qWaitFor(seen, 20000)) {
            missed.append(QStringLiteral("start %1").arg(attempt));
            // The second double tap, for the message: it is recognized where the first was lost.
            desktop->xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120"),
                              QStringLiteral("Control_L"), QStringLiteral("Control_L")});
            if (QTest::qWaitFor(seen, 20000))
                missed.last() += QStringLiteral(" (the second double tap was recognized)");
        }
        stop(*venkal);
    }
    EXPECT_TRUE(missed.isEmpty()) << "first double tap lost after " << missed.join(QLatin1String(", ")).toStdString()
                                  << " of " << starts << " starts";
}

// Asked for at launch in internal test mode, the voice-command acceptance catalog is written by the
// start-up itself, once the hub is built. The test build carries no source revision, so what it
// writes is the failure envelope that says so; without test mode nothing is written.
TEST_F(VenkalProgramOnDesktop, TheAcceptanceCatalogIsExportedAtStartOnRequest)
{
    QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    for (const bool testMode : {false, true}) {
        const QString path = output.filePath(testMode ? QStringLiteral("test-mode.json") : QStringLiteral("ordinary.json"));
        QProcessEnvironment extra;
        if (testMode)
            extra.insert(QStringLiteral("VENKAL_INTERNAL_TEST_MODE"), QStringLiteral("1"));
        const std::unique_ptr<QProcess> venkal
            = start(QStringLiteral("*.debug=false"), {QStringLiteral("--export-voice-command-catalog=") + path}, extra);
        ASSERT_TRUE(waitForWindow(*venkal));
        if (testMode) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 20000));
        } else {
            QTest::qWait(3000);
        }
        stop(*venkal);
        if (!testMode) {
            EXPECT_FALSE(QFileInfo::exists(path)) << "written outside internal test mode";
            continue;
        }
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray envelope = written.readAll();
        EXPECT_TRUE(envelope.contains("\"error_code\": \"invalid_build_provenance\"")
            || envelope.contains("\"error_code\":\"invalid_build_provenance\"")) << envelope.toStdString();
    }
}

}  // namespace
}  // namespace venkal
