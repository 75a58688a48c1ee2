// The watchdogs against the real GUI thread of this test program: each test blocks it, as a
// hung application would, and asserts what a block of that length must produce. Margins are
// wide: only the order of events is exact, never a duration.

#include "app/hub/hub_user_data_state.h"
#include "diagnostics/watchdog/app_responsiveness_store.h"
#include "diagnostics/watchdog/app_responsiveness_watchdog.h"
#include "platform/fake/scripted_sleep_notices.h"
#include "platform/system/files/owned_files.h"
#include "platform/system/tasks/thread_name.h"
#include "tests/diagnostics/diagnostics_hub_fixture.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/thread_names.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace venkal {
namespace {

using Status = AppResponsivenessRecord::Status;

// Blocks the GUI thread until `until` holds, at most `limitSeconds`; answers whether it came
// true. Nothing on this thread runs meanwhile: queued calls wait, exactly as in a hung
// application. A stall is held until the watchdog's thread has written its record, never for a
// time: on a busy machine that thread may not run within any given time.
bool blockGUIThread(const std::function<bool()>& until, double limitSeconds = 60)
{
    QElapsedTimer timer;
    timer.start();
    while (!until()) {
        if (double(timer.elapsed()) / 1000.0 >= limitSeconds)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The reports of one watchdog, as its thread hands them over.
struct Reports {
    std::mutex lock;
    QList<AppResponsivenessRecord> records;

    AppResponsivenessWatchdog::Report sink()
    {
        return [this](const AppResponsivenessRecord& record) {
            std::lock_guard guard(lock);
            records.append(record);
        };
    }
    qsizetype size()
    {
        std::lock_guard guard(lock);
        return records.size();
    }
    AppResponsivenessRecord at(qsizetype index)
    {
        std::lock_guard guard(lock);
        return records.at(index);
    }
};

class ResponsivenessWatchdogTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    std::unique_ptr<AppResponsivenessWatchdog> stallWatchdog(Reports& reports, const QString& file)
    {
        return std::make_unique<AppResponsivenessWatchdog>(
            AppResponsivenessWatchdog::Configuration { 0.1, 0.25 }, file, reports.sink(), &sleep, "1.0", "7");
    }
    // Waits until a probe sent from now on has come back: two answers, since one may already
    // be on its way.
    static void settle(const AppResponsivenessWatchdog& watchdog)
    {
        const quint64 seen = watchdog.answeredProbes();
        ASSERT_TRUE(testing::waitUntil([&] { return watchdog.answeredProbes() >= seen + 2; }, "the watchdog's probes to be answered"));
    }

    QTemporaryDir dir;
    ScriptedSleepNotices sleep;
};

// The heartbeat and the stall watchdog of a start tick on one thread, which ends with the last
// of them; each still sees its own probes answered and one gone leaves the other ticking.
TEST_F(ResponsivenessWatchdogTest, WatchdogsShareOneThreadThatEndsWithTheLast)
{
    const QByteArray name = threadNameFor("com.venkal.responsiveness");
    ASSERT_EQ(testing::threadsNamed(name), 0);
    Reports firstReports;
    Reports secondReports;
    auto first = stallWatchdog(firstReports, path("first.json"));
    auto second = stallWatchdog(secondReports, path("second.json"));
    first->start();
    second->start();
    settle(*first);
    settle(*second);
    EXPECT_EQ(testing::threadsNamed(name), 1);

    first.reset();
    settle(*second);
    EXPECT_EQ(testing::threadsNamed(name), 1);
    second.reset();
    // The thread has finished its run when the last one goes; the system takes its entry soon after.
    EXPECT_TRUE(testing::waitUntil([&] { return testing::threadsNamed(name) == 0; }, "the watchdogs' thread to end"));
}

TEST_F(ResponsivenessWatchdogTest, RealStallOfTheGUIThreadIsReportedWhenItEnds)
{
    Reports stall;
    Reports heartbeat;
    const QString stallFile = path("responsiveness-stall.json");
    auto watchdog = stallWatchdog(stall, stallFile);
    AppResponsivenessWatchdog hang(AppResponsivenessWatchdog::Configuration { 1.0, 5.0 }, path("responsiveness.json"),
        heartbeat.sink(), &sleep, "1.0", "7");
    watchdog->setStage(AppResponsivenessStage::recording);
    watchdog->start();
    hang.start();
    settle(*watchdog);

    ASSERT_TRUE(blockGUIThread([&] { return QFile::exists(stallFile); })) << "the stall's record, written during the block";
    ASSERT_TRUE(testing::waitUntil([&] { return stall.size() >= 1; }, "the stall's report"));
    const AppResponsivenessRecord record = stall.at(0);
    EXPECT_EQ(record.status, Status::recovered);
    EXPECT_EQ(record.stage, AppResponsivenessStage::recording);
    EXPECT_GE(record.durationMilliseconds, 250) << "at least the threshold: the block outlasted it";
    EXPECT_EQ(record.appVersion, QStringLiteral("1.0"));
    EXPECT_FALSE(QFile::exists(stallFile)) << "an answered probe removes the file";
    EXPECT_EQ(heartbeat.size(), 0) << "0.4 s is no hang";
}

// A peer on the session bus that answers every call from a thread of its own, and holds its
// answers while told to: a bus backed up behind the program, while the GUI thread is free.
class HeldPeer final : public QDBusVirtualObject {
public:
    std::atomic<int> answered = 0;

    void setHeld(bool held)
    {
        {
            const std::lock_guard lock(mutex);
            holding = held;
        }
        released.notify_all();
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        {
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return !holding; });
        }
        connection.send(message.createReply());
        ++answered;
        return true;
    }

private:
    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
};

// A stall counts the wait of a call on the route's connection, not only the GUI thread's turn;
// a route whose connection is not open leaves the probe to the GUI thread alone.
TEST_F(ResponsivenessWatchdogTest, RealStallOfTheBusRouteIsReportedWhileTheGUIThreadIsFree)
{
    QThread peerThread;
    peerThread.start();
    HeldPeer peer;
    peer.moveToThread(&peerThread);
    QString peerName;
    QMetaObject::invokeMethod(
        &peer,
        [&] {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("held-peer"));
            if (bus.registerVirtualObject(QStringLiteral("/held"), &peer, QDBusConnection::SubPath))
                peerName = bus.baseService();
        },
        Qt::BlockingQueuedConnection);
    ASSERT_FALSE(peerName.isEmpty()) << "the session bus (run under dbus-run-session)";
    const QDBusConnection route = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watched-route"));
    ASSERT_TRUE(route.isConnected());
    const auto cleanUp = qScopeGuard([&] {
        peer.setHeld(false);
        QMetaObject::invokeMethod(
            &peer,
            [&] {
                QDBusConnection::disconnectFromBus(QStringLiteral("held-peer"));
                peer.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        peerThread.quit();
        peerThread.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("watched-route"));
    });
    const auto routeTo = [&](const QString& connection) {
        return AppResponsivenessWatchdog::BusRoute { connection, peerName, QStringLiteral("/held"),
            QStringLiteral("com.venkal.Held"), QStringLiteral("Answer") };
    };

    Reports closed;
    AppResponsivenessWatchdog unrouted(AppResponsivenessWatchdog::Configuration { 0.1, 0.25, routeTo(QStringLiteral("not-open")) },
        path("unrouted.json"), closed.sink(), &sleep);
    unrouted.start();
    settle(unrouted);
    EXPECT_EQ(peer.answered.load(), 0) << "a route not open sends nothing";

    Reports stall;
    const QString file = path("responsiveness-stall.json");
    AppResponsivenessWatchdog watchdog(AppResponsivenessWatchdog::Configuration { 0.1, 0.25, routeTo(QStringLiteral("watched-route")) },
        file, stall.sink(), &sleep);
    watchdog.start();
    settle(watchdog);
    EXPECT_GE(peer.answered.load(), 2) << "the probes went by the route";
    EXPECT_EQ(stall.size(), 0);

    peer.setHeld(true);
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(file); }, "the stall's record while the bus is held"))
        << "the GUI thread answered, the bus did not: still a stall";
    peer.setHeld(false);
    ASSERT_TRUE(testing::waitUntil([&] { return stall.size() >= 1; }, "the stall's report"));
    EXPECT_EQ(stall.at(0).status, Status::recovered);
    EXPECT_GE(stall.at(0).durationMilliseconds, 250);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(closed.size(), 0);
}

TEST_F(ResponsivenessWatchdogTest, RealStallKeepsTheStageOfItsDetection)
{
    Reports stall;
    const QString file = path("responsiveness-stall.json");
    auto watchdog = stallWatchdog(stall, file);
    watchdog->setStage(AppResponsivenessStage::processing);
    watchdog->start();
    settle(*watchdog);
    ASSERT_TRUE(blockGUIThread([&] {
        if (!QFile::exists(file))
            return false;
        watchdog->setStage(AppResponsivenessStage::stoppingAudio);
        return true;
    })) << "the watchdog's thread wrote the record while this thread was blocked";
    ASSERT_TRUE(testing::waitUntil([&] { return stall.size() >= 1; }, "the stall's report"));
    EXPECT_EQ(stall.at(0).stage, AppResponsivenessStage::processing);
}

TEST_F(ResponsivenessWatchdogTest, RealStallAcrossAStopIsForgottenAndTheNextOneCounts)
{
    Reports stall;
    const QString file = path("responsiveness-stall.json");
    auto watchdog = stallWatchdog(stall, file);
    watchdog->start();
    settle(*watchdog);
    ASSERT_TRUE(blockGUIThread([&] { return QFile::exists(file); }));
    watchdog->stop();
    watchdog->start();
    ASSERT_TRUE(blockGUIThread([&] { return !QFile::exists(file); })) << "a stop removes the file";
    settle(*watchdog);
    // A second stall, in the new run: its report is the only one.
    ASSERT_TRUE(blockGUIThread([&] { return QFile::exists(file); }));
    ASSERT_TRUE(testing::waitUntil([&] { return stall.size() >= 1; }, "the second stall's report"));
    settle(*watchdog);
    EXPECT_EQ(stall.size(), 1) << "the probe sent before the stop reported nothing";
}

TEST_F(ResponsivenessWatchdogTest, RealStallIntoSleepIsCancelledAndTimedFromTheWake)
{
    Reports stall;
    const QString file = path("responsiveness-stall.json");
    auto watchdog = stallWatchdog(stall, file);
    watchdog->start();
    settle(*watchdog);
    ASSERT_TRUE(blockGUIThread([&] { return QFile::exists(file); }));
    sleep.postWillSleep();
    ASSERT_TRUE(blockGUIThread([&] { return !QFile::exists(file); })) << "going to sleep removes the file";
    sleep.postDidWake();
    settle(*watchdog);
    ASSERT_TRUE(blockGUIThread([&] { return QFile::exists(file); }));
    ASSERT_TRUE(testing::waitUntil([&] { return stall.size() >= 1; }, "the stall after the wake"));
    settle(*watchdog);
    EXPECT_EQ(stall.size(), 1) << "the stall cut by sleep was not reported";
}

TEST_F(ResponsivenessWatchdogTest, RealHangOfSixSecondsIsWrittenByTheHeartbeatDuringIt)
{
    Reports heartbeat;
    const QString file = path("responsiveness.json");
    AppResponsivenessWatchdog watchdog(
        AppResponsivenessWatchdog::Configuration { 1.0, 5.0 }, file, heartbeat.sink(), &sleep, "1.0", "7");
    watchdog.setStage(AppResponsivenessStage::recordingStartup);
    watchdog.start();
    settle(watchdog);
    QElapsedTimer blocked;
    blocked.start();
    ASSERT_TRUE(blockGUIThread([&] { return QFile::exists(file) && blocked.elapsed() >= 6000; }))
        << "the heartbeat's thread wrote the file while the GUI thread hung";
    const OwnedFiles::Document written = OwnedFiles::read(file);
    const std::optional<AppResponsivenessRecord> stored = AppResponsivenessRecord::decoded(written.bytes);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, Status::unresponsive);
    EXPECT_EQ(stored->stage, AppResponsivenessStage::recordingStartup);
    EXPECT_GE(stored->durationSeconds, 5);
    ASSERT_TRUE(testing::waitUntil([&] { return heartbeat.size() >= 1; }, "the heartbeat's recovery"));
    EXPECT_EQ(heartbeat.at(0).status, Status::recovered);
    EXPECT_GE(heartbeat.at(0).durationSeconds, 5);
    EXPECT_FALSE(QFile::exists(file));
}

// Run only as the child of the test below: hangs its GUI thread until it is killed.
TEST(ResponsivenessHangChild, DISABLED_HangsUntilKilled)
{
    const QString file = qEnvironmentVariable("VENKAL_TEST_HANG_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "only as a child process";
    AppResponsivenessWatchdog watchdog(AppResponsivenessWatchdog::Configuration { 0.1, 0.3 }, file, {}, nullptr, "2.0", "11");
    watchdog.setStage(AppResponsivenessStage::processing);
    watchdog.start();
    const bool answered = testing::waitUntil([&] { return watchdog.answeredProbes() >= 2; }, "the watchdog's first probes");
    ASSERT_TRUE(answered);
    // Hung until the parent kills it.
    blockGUIThread([] { return false; });
}

TEST_F(ResponsivenessWatchdogTest, RealHangKilledLeavesItsFileForTheNextStart)
{
    const QString file = path("responsiveness.json");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VENKAL_TEST_HANG_FILE"), file);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=ResponsivenessHangChild.*") });
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(file); }, "the hung child's record file"));
    child.kill();
    ASSERT_TRUE(testing::waitUntil([&] { return child.state() == QProcess::NotRunning; }, "the child's end"));
    ASSERT_TRUE(QFile::exists(file)) << "killed in the hang, the file stays";

    Reports reports;
    AppResponsivenessWatchdog next(AppResponsivenessWatchdog::Configuration { 1.0, 5.0 }, file, reports.sink());
    next.start();
    ASSERT_TRUE(testing::waitUntil([&] { return reports.size() >= 1; }, "the previous session's report"));
    const AppResponsivenessRecord previous = reports.at(0);
    EXPECT_EQ(previous.status, Status::previousSessionUnresponsive);
    EXPECT_EQ(previous.stage, AppResponsivenessStage::processing);
    EXPECT_EQ(previous.appVersion, QStringLiteral("2.0"));
    EXPECT_EQ(previous.durationMilliseconds, previous.durationSeconds * 1000);
    EXPECT_FALSE(QFile::exists(file));
}

// The lines of the watchdogs' log category, from whichever thread writes them, while alive.
class ResponsivenessLog {
public:
    ResponsivenessLog() { s_previous = qInstallMessageHandler(&ResponsivenessLog::collect); }
    ~ResponsivenessLog() { qInstallMessageHandler(s_previous); }
    ResponsivenessLog(const ResponsivenessLog&) = delete;
    ResponsivenessLog& operator=(const ResponsivenessLog&) = delete;

    // The lines that tell a stall's end.
    QStringList recovered() const
    {
        std::lock_guard guard(s_lock);
        return s_lines.filter(QStringLiteral("Main-thread stall recovered"));
    }

private:
    static void collect(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (!context.category || QLatin1String(context.category) != QLatin1String("venkal.responsiveness"))
            return;
        std::lock_guard guard(s_lock);
        s_lines.append(message);
    }

    static inline std::mutex s_lock;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

class DiagnosticsWatchdogHubTest : public DiagnosticsHubTest {
protected:
    QString file(const char* name) const { return watchdogFolder() + QLatin1Char('/') + QString::fromLatin1(name); }
    int stallEvents() const { return eventCount(QStringLiteral("app_main_thread_stall")); }
    // Waits until the hub's stall monitor has had a probe sent from now on answered.
    void stallMonitorCycles()
    {
        const auto* stall = dynamic_cast<const AppResponsivenessWatchdog*>(userData().stallMonitor().get());
        ASSERT_NE(stall, nullptr);
        const quint64 seen = stall->answeredProbes();
        ASSERT_TRUE(testing::waitUntil([&] { return stall->answeredProbes() >= seen + 2; }, "the stall monitor's probes"));
    }
};

TEST_F(DiagnosticsWatchdogHubTest, ConfiguringAgainChangesNothingAndAQuitLeavesNoFile)
{
    const std::shared_ptr<AppResponsivenessMonitor> heartbeat = userData().responsivenessMonitor();
    ASSERT_TRUE(heartbeat);
    ASSERT_TRUE(userData().stallMonitor());
    service->configureResponsivenessMonitoring();
    EXPECT_EQ(userData().responsivenessMonitor(), heartbeat);

    ASSERT_NO_FATAL_FAILURE(stallMonitorCycles());
    ASSERT_TRUE(blockGUIThread([&] { return QFile::exists(file("responsiveness-stall.json")); }));
    service->stopResponsivenessMonitoring();
    EXPECT_FALSE(QFile::exists(file("responsiveness-stall.json"))) << "the quit's stop removed it at once";
}

TEST_F(DiagnosticsWatchdogHubTest, RealStallDuringARecordingSendsOneStallEvent)
{
    hub->setIsRecording(true);
    ASSERT_NO_FATAL_FAILURE(stallMonitorCycles());
    ASSERT_TRUE(blockGUIThread([&] { return QFile::exists(file("responsiveness-stall.json")); }));
    ASSERT_TRUE(testing::waitUntil([&] { return stallEvents() >= 1; }, "the stall event"));
    const auto* event = lastEvent(QStringLiteral("app_main_thread_stall"));
    EXPECT_EQ(event->parameters.at(QStringLiteral("stage")), AnalyticsValue(QStringLiteral("recording")));
    EXPECT_EQ(event->parameters.at(QStringLiteral("status")), AnalyticsValue(QStringLiteral("recovered")));
    EXPECT_EQ(event->parameters.size(), 3u);
    EXPECT_EQ(userData().stallTelemetry().reportedCount, 1);
}

// Work on the GUI thread that holds it past the threshold is told in the log, also when it
// ends before the watchdog's next tick could see it: the first tick that sees a wait of 0.25 s
// comes 0.3 s after its probe. Each piece begins with a probe on its way, so the wait measured
// is at least the piece.
TEST_F(DiagnosticsWatchdogHubTest, RealStallOfTheGUIThreadIsToldInTheLogHoweverItFallsBetweenTicks)
{
    ResponsivenessLog log;
    hub->setIsRecording(true);
    const auto* stall = dynamic_cast<const AppResponsivenessWatchdog*>(userData().stallMonitor().get());
    ASSERT_NE(stall, nullptr);
    for (const unsigned long milliseconds : { 270UL, 400UL }) {
        SCOPED_TRACE(milliseconds);
        ASSERT_NO_FATAL_FAILURE(stallMonitorCycles());
        const qsizetype before = log.recovered().size();
        const int eventsBefore = stallEvents();
        ASSERT_TRUE(blockGUIThread([&] { return stall->probeOnItsWay(); })) << "a probe sent while the thread is held";
        // The piece of work itself.
        QThread::msleep(milliseconds);
        ASSERT_TRUE(testing::waitUntil([&] { return log.recovered().size() > before; }, "the stall's line"));
        const QString line = log.recovered().at(before);
        EXPECT_TRUE(line.contains(QStringLiteral("stage=recording"))) << line.toStdString();
        EXPECT_GE(line.section(QStringLiteral("duration_ms="), 1).toLongLong(), qint64(milliseconds)) << line.toStdString();
        EXPECT_TRUE(testing::waitUntil([&] { return stallEvents() > eventsBefore; }, "the stall's event"));
    }
}

TEST_F(DiagnosticsWatchdogHubTest, AHangOfTheLastRunIsSentAtLaunchAndTheStallFileGoesSilently)
{
    hub.reset();
    ASSERT_TRUE(QDir().mkpath(watchdogFolder()));
    const AppResponsivenessRecord hang(Status::unresponsive, AppResponsivenessStage::recording, 9, "1", "1");
    ASSERT_TRUE((AppResponsivenessStore { file("responsiveness.json") }.save(hang)));
    const AppResponsivenessRecord stall(Status::unresponsive, AppResponsivenessStage::idle, 0, "1", "1");
    ASSERT_TRUE((AppResponsivenessStore { file("responsiveness-stall.json") }.save(stall)));
    makeHub();
    ASSERT_TRUE(testing::waitUntil([&] { return stallEvents() >= 1; }, "the last run's hang"));
    const auto* event = lastEvent(QStringLiteral("app_main_thread_stall"));
    EXPECT_EQ(event->parameters.at(QStringLiteral("status")), AnalyticsValue(QStringLiteral("unresponsive")));
    EXPECT_EQ(event->parameters.at(QStringLiteral("duration_bucket")), AnalyticsValue(QStringLiteral("5000_plus")));
    EXPECT_EQ(event->parameters.at(QStringLiteral("stage")), AnalyticsValue(QStringLiteral("recording")));
    ASSERT_TRUE(testing::waitUntil([&] { return !QFile::exists(file("responsiveness-stall.json")); }, "the stall file's removal"));
    ASSERT_NO_FATAL_FAILURE(stallMonitorCycles());
    EXPECT_EQ(stallEvents(), 1) << "the stall watchdog's left-over record sends nothing";
}

} // namespace
} // namespace venkal
