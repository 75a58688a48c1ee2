#include "platform/system/tasks/labelled_serial_worker.h"
#include "platform/system/tasks/thread_name.h"

#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/thread_names.h"
#include "tests/support/runner/warning_log.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace venkal {
namespace {

// What one job saw and did, shared with the test so that it outlives a worker let go early.
struct SerialJobTrace {
    std::promise<void> release;
    std::shared_future<void> released { release.get_future().share() };
    std::atomic<int> started { 0 };
    std::atomic<int> finished { 0 };
    std::string threadName;
};

std::function<void()> heldSerialJob(const std::shared_ptr<SerialJobTrace>& trace)
{
    return [trace] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        trace->threadName = name;
        ++trace->started;
        trace->released.wait();
        ++trace->finished;
    };
}

TEST(LabelledSerialWorker, LettingItGoWhileAJobIsStalledNeverHangsAndTheJobStillEnds)
{
    auto first = std::make_shared<SerialJobTrace>();
    auto queued = std::make_shared<SerialJobTrace>();
    auto worker = std::make_unique<LabelledSerialWorker>(QStringLiteral("com.venkal.test.quit-stalled"));
    ASSERT_TRUE(worker->tryAdmit());
    const std::function<void()> release = worker->busyRelease();
    worker->submit(heldSerialJob(first));
    worker->submit(heldSerialJob(queued));
    ASSERT_TRUE(testing::waitUntil([&] { return first->started.load() == 1; }, "the first job starting"));
    // The thread carries the label, cut to what the system allows.
    EXPECT_EQ(first->threadName, "test.quit-stall");

    // Let go from another thread, so that a destructor that joins the stalled thread fails
    // this wait instead of hanging the program.
    auto destroyed = std::make_shared<std::atomic<bool>>(false);
    std::thread([worker = std::move(worker), destroyed]() mutable {
        worker.reset();
        *destroyed = true;
    }).detach();
    const ::testing::AssertionResult letGo = testing::waitUntil([&] { return destroyed->load(); }, "the worker being let go while its job stalls");
    EXPECT_EQ(first->finished.load(), 0);

    // The detached thread still runs what was queued before the worker went, then ends.
    first->release.set_value();
    queued->release.set_value();
    ASSERT_TRUE(letGo);
    ASSERT_TRUE(testing::waitUntil([&] { return queued->finished.load() == 1; }, "the queued job ending"));
    EXPECT_EQ(first->finished.load(), 1);
    // Clearing the busy flag after the worker went touches only what the job kept alive.
    release();
}

TEST(LabelledSerialWorker, TheBusyFlagRefusesUntilTheJobReleasesIt)
{
    LabelledSerialWorker worker(QStringLiteral("com.venkal.test.busy"));
    auto trace = std::make_shared<SerialJobTrace>();
    ASSERT_TRUE(worker.tryAdmit());
    EXPECT_TRUE(worker.isBusy());
    worker.submit([job = heldSerialJob(trace), release = worker.busyRelease()] {
        job();
        release();
    });
    ASSERT_TRUE(testing::waitUntil([&] { return trace->started.load() == 1; }, "the job starting"));
    EXPECT_FALSE(worker.tryAdmit()) << "a second job while the first holds the thread";

    trace->release.set_value();
    ASSERT_TRUE(testing::waitUntil([&] { return !worker.isBusy(); }, "the job releasing the worker"));
    EXPECT_TRUE(worker.tryAdmit());
    worker.clearBusy();
    EXPECT_FALSE(worker.isBusy());
}

// An owner whose jobs seal its own files waits for them as it goes: the wait returns only once the
// running job and the one queued behind it have returned; a job that waits on its own worker, or a
// wait on a worker that never started, returns at once instead of hanging.
TEST(LabelledSerialWorker, AwaitingTheSubmittedJobsReturnsOnlyOnceEachHasReturned)
{
    LabelledSerialWorker idle(QStringLiteral("com.venkal.test.await-idle"));
    idle.awaitSubmittedJobs();

    LabelledSerialWorker worker(QStringLiteral("com.venkal.test.await"));
    auto first = std::make_shared<SerialJobTrace>();
    auto queued = std::make_shared<SerialJobTrace>();
    std::atomic<bool> waiting = false;
    std::atomic<bool> awaited = false;
    std::atomic<bool> awaitedWhileTheLastRan = false;
    worker.submit(heldSerialJob(first));
    worker.submit([&, job = heldSerialJob(queued)] {
        job();
        awaitedWhileTheLastRan = awaited.load();
    });
    ASSERT_TRUE(testing::waitUntil([&] { return first->started.load() == 1; }, "the first job starting"));
    std::thread waiter([&] {
        waiting = true;
        worker.awaitSubmittedJobs();
        awaited = true;
    });
    ASSERT_TRUE(testing::waitUntil([&] { return waiting.load(); }, "the owner waiting"));
    first->release.set_value();
    queued->release.set_value();
    waiter.join();
    EXPECT_EQ(first->finished.load(), 1);
    EXPECT_EQ(queued->finished.load(), 1);
    EXPECT_FALSE(awaitedWhileTheLastRan.load());

    std::atomic<bool> inside = false;
    worker.submit([&] {
        worker.awaitSubmittedJobs();
        inside = true;
    });
    EXPECT_TRUE(testing::waitUntil([&] { return inside.load(); }, "a job that waits on its own worker going on"));
}

using testing::threadsNamed;

// A start-up makes every worker of the recording and reading features; none of them may cost a
// thread before its first job.
TEST(LabelledSerialWorker, StartsItsThreadWithTheFirstJob)
{
    const QByteArray name = "lazy.worker";
    {
        LabelledSerialWorker first(QString::fromLatin1(name));
        LabelledSerialWorker second(QString::fromLatin1(name));
        EXPECT_EQ(threadsNamed(name), 0);
        auto trace = std::make_shared<SerialJobTrace>();
        first.submit(heldSerialJob(trace));
        ASSERT_TRUE(testing::waitUntil([&] { return trace->started.load() == 1; }, "the first job"));
        EXPECT_EQ(trace->threadName, name.toStdString());
        EXPECT_EQ(threadsNamed(name), 1) << "the worker without a job has no thread";
        trace->release.set_value();
        ASSERT_TRUE(testing::waitUntil([&] { return trace->finished.load() == 1; }, "the job's end"));
    }
    EXPECT_TRUE(testing::waitUntil([&] { return threadsNamed(name) == 0; }, "the thread's end"));
}

// The kernel refuses a thread name over 15 bytes whole and the thread keeps the program's name,
// so a long label left a worker that no thread list could tell apart: it is cut to fit.
TEST(ThreadName, ANameLongerThanTheKernelKeepsIsCutNotRefused)
{
    for (const QByteArray& name : { QByteArray("analytics"), QByteArray("fifteen-bytes.x"), QByteArray("venkal.analytics.sink") }) {
        std::promise<QByteArray> shown;
        std::thread([&] {
            nameThisThread(name);
            QFile comm(QStringLiteral("/proc/thread-self/comm"));
            shown.set_value(comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray());
        }).join();
        EXPECT_EQ(shown.get_future().get(), threadNameFor(name)) << name.constData();
    }
}

// Labels of one family once read alike in every thread list, cut to their first 15 bytes
// ("com.venkal.prev" twice): each pair must differ and fit, and a label that fits stays whole.
TEST(ThreadName, LabelsThatDifferOnlyAfterTheirFirstFifteenBytesGiveDifferentNames)
{
    const std::pair<QByteArray, QByteArray> families[] = {
        { "com.venkal.preview-effect-ledger", "com.venkal.preview-confirmation-storage" },
        { "com.venkal.writing-check.ax", "com.venkal.writing-check.target" },
        { "com.venkal.apple-mail-automation", "com.venkal.apple-notes-automation" },
        { "com.venkal.test.quit-stalled", "com.venkal.test.busy" },
    };
    for (const auto& [one, other] : families) {
        const QByteArray a = threadNameFor(one);
        const QByteArray b = threadNameFor(other);
        EXPECT_NE(a, b) << one.constData() << " / " << other.constData();
        EXPECT_LE(a.size(), 15) << a.constData();
        EXPECT_LE(b.size(), 15) << b.constData();
        EXPECT_FALSE(a.isEmpty());
    }
    for (const QByteArray& name : { QByteArray("venkal-worker"), QByteArray("clipboard-owner") })
        EXPECT_EQ(threadNameFor(name), name);
    EXPECT_EQ(threadNameFor("com.venkal.preview-effect-ledger"), "prev-effe-ledg");
}

// Two kinds of thread whose names read alike cannot be told apart in a thread list: every
// declared label gives a name no other label, no library and not the program gives, and one the
// kernel keeps whole.
TEST(ThreadName, EveryKindDeclaredToRunManyAtOnceIsADeclaredLabelOrALibrarysName)
{
    const auto listed = [](std::span<const std::string_view> table, std::string_view kind) {
        return std::find(table.begin(), table.end(), kind) != table.end();
    };
    for (const std::string_view kind : manyAtOnceThreadKinds())
        EXPECT_TRUE(listed(declaredThreadLabels(), kind) || listed(libraryThreadNames(), kind)) << kind;
}

TEST(ThreadName, EveryDeclaredKindOfThreadHasANameNoOtherKindShows)
{
    QMap<QByteArray, QByteArray> labelOfName;
    for (const std::string_view name : libraryThreadNames())
        labelOfName.insert(QByteArray(name.data(), qsizetype(name.size())), "a library's own thread");
    labelOfName.insert("Venkal", "the program's main thread");
    for (const std::string_view declared : declaredThreadLabels()) {
        const QByteArray label(declared.data(), qsizetype(declared.size()));
        const QByteArray name = threadNameFor(label);
        EXPECT_FALSE(name.isEmpty()) << label.constData();
        EXPECT_LE(name.size(), 15) << label.constData() << " -> " << name.constData();
        EXPECT_FALSE(name.startsWith("com.venkal")) << label.constData() << " -> " << name.constData();
        EXPECT_FALSE(labelOfName.contains(name))
            << label.constData() << " and " << labelOfName.value(name).constData() << " both show as " << name.constData();
        labelOfName.insert(name, label);
    }
}

// A label no table declares is the one a clash with another kind could hide behind: it is told.
TEST(ThreadName, NamingAThreadWithALabelNoTableDeclaresIsLogged)
{
    const test::WarningLog log;
    std::thread([] {
        nameThisThread("com.venkal.preview-effect-ledger");
        nameThisThread("analytics");
    }).join();
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
    std::thread([] { nameThisThread("com.venkal.preview-effect-ledgers"); }).join();
    QThread thread;
    nameQtThreads(thread, "com.venkal.undeclared-queue");
    // A library that starts and names its own thread (a sound server connection's main loop) is
    // handed the name through the same check.
    EXPECT_EQ(threadNameToGive("pulse-recording"), QByteArray("pulse-recording"));
    EXPECT_EQ(threadNameToGive("undeclared-main-loop"), threadNameFor("undeclared-main-loop"));
    ASSERT_EQ(log.lines().size(), 3) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.lines().at(0).contains(QStringLiteral("com.venkal.preview-effect-ledgers")));
    EXPECT_TRUE(log.lines().at(1).contains(QStringLiteral("com.venkal.undeclared-queue")));
    EXPECT_TRUE(log.lines().at(2).contains(QStringLiteral("undeclared-main-loop")));
}

// Qt names a QThread, and the threads of a pool, from the object's name as each starts, and the
// kernel cut a long label to its first 15 bytes ("com.venkal.resp"): they show the name the
// label gives, as a thread named by itself does.
TEST(ThreadName, ThreadsQtStartsShowTheNameTheLabelGivesNotItsCut)
{
    const auto shownName = [] {
        QFile comm(QStringLiteral("/proc/thread-self/comm"));
        return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
    };
    for (const QByteArray& label : { QByteArray("com.venkal.responsiveness"), QByteArray("accessibility-focus-notices"),
             QByteArray("writeback-ledger"), QByteArray("key-writer") }) {
        std::promise<QByteArray> shownByThread;
        std::unique_ptr<QThread> thread(QThread::create([&] { shownByThread.set_value(shownName()); }));
        nameQtThreads(*thread, label);
        thread->start();
        EXPECT_EQ(shownByThread.get_future().get().toStdString(), threadNameFor(label).toStdString());
        thread->wait();

        QThreadPool pool;
        nameQtThreads(pool, label);
        std::promise<QByteArray> shownByPool;
        pool.start([&] { shownByPool.set_value(shownName()); });
        EXPECT_EQ(shownByPool.get_future().get().toStdString(), threadNameFor(label).toStdString());
        pool.waitForDone();
    }
}

} // namespace
} // namespace venkal
