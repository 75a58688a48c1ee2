#include "platform/system/tasks/worker_thread_task.h"

#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

namespace venkal {
namespace {

QCoro::Task<std::pair<QThread*, QThread*>> threadsOfAWork(std::shared_ptr<std::atomic<int>> turns)
{
    auto working = onWorkerThread([turns] {
        // The caller's loop goes on meanwhile: the work waits until it has turned (a work run
        // on the caller's thread would wait in vain, until the deadline).
        const auto deadline = std::chrono::steady_clock::now() + testing::testWaitDeadline();
        while (*turns < 3 && std::chrono::steady_clock::now() < deadline)
            QThread::yieldCurrentThread();
        return QThread::currentThread();
    });
    QThread* worker = co_await std::move(working);
    co_return std::pair { worker, QThread::currentThread() };
}

// The work runs on another thread while the caller's thread keeps turning its loop, and the
// caller goes on on its own thread with the work's answer.
TEST(WorkerThreadTask, TheWorkRunsElsewhereAndTheCallerResumesAtHome)
{
    auto turns = std::make_shared<std::atomic<int>>(0);
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [turns] { ++*turns; });
    ticking.start(1);
    const auto [worker, resumed] = testing::resultOf(threadsOfAWork(turns));
    EXPECT_NE(worker, QCoreApplication::instance()->thread());
    EXPECT_EQ(resumed, QCoreApplication::instance()->thread());
    EXPECT_GE(*turns, 3);
}

} // namespace
} // namespace venkal
