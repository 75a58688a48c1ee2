// A thread without a name of its own shows as the program's in a backtrace, `top -H` and the
// start-up trace, and nobody can tell whose it is or why it is there: the real program, after a
// dictation, has none. Nor does any thread of it carry the name Qt gives the threads of a pool
// nobody named, "Thread (pooled)": the program's jobs run on its own pool, and the global pool,
// which Qt's own work uses, is named at start.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace venkal::testing {
namespace {

// The name of each thread of a process, by its thread id.
QMap<qint64, QString> threadNamesOfProcess(qint64 pid)
{
    QMap<qint64, QString> names;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread that ended between the listing and the read has no name to check.
        if (comm.open(QIODevice::ReadOnly))
            names.insert(task.toLongLong(), QString::fromUtf8(comm.readAll().trimmed()));
    }
    return names;
}

QString describe(const QMap<qint64, QString>& names)
{
    QStringList lines;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        lines << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    return lines.join(QLatin1Char('\n'));
}

// Every name a thread of the process carried while it was watched: a pool's thread lives only
// while it has work and a few seconds after, so a listing once the work is over can miss it.
class ThreadNameWatch {
public:
    explicit ThreadNameWatch(qint64 pid)
        : m_watcher([this, pid] {
              while (!m_stop.load()) {
                  const QMap<qint64, QString> now = threadNamesOfProcess(pid);
                  const std::lock_guard lock(m_mutex);
                  for (auto it = now.constBegin(); it != now.constEnd(); ++it)
                      m_seen.insert(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
                  // The pace of the sampling, not a wait for anything: a pool's idle thread
                  // lives for seconds, and a tighter loop would take a core from the program.
                  // The stop wakes it at once.
                  std::unique_lock paced(m_paceMutex);
                  m_paced.wait_for(paced, std::chrono::milliseconds(10), [this] { return m_stop.load(); });
              }
          })
    {
    }
    ~ThreadNameWatch() { stop(); }
    QStringList stop()
    {
        {
            const std::lock_guard paced(m_paceMutex);
            m_stop.store(true);
        }
        m_paced.notify_all();
        if (m_watcher.joinable())
            m_watcher.join();
        const std::lock_guard lock(m_mutex);
        QStringList seen(m_seen.cbegin(), m_seen.cend());
        seen.sort();
        return seen;
    }

private:
    std::atomic<bool> m_stop { false };
    std::mutex m_paceMutex;
    std::condition_variable m_paced;
    std::mutex m_mutex;
    QSet<QString> m_seen;
    std::thread m_watcher;
};

class ThreadNamesEndToEnd : public E2eSessionTest {};

TEST_F(ThreadNamesEndToEnd, NoThreadButTheMainOneCarriesTheProgramsNameAfterADictation)
{
    session = std::make_unique<DictationSession>(e2eBuildSessionOptions());
    const QString started = session->start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
    const qint64 pid = session->venkal().pid();
    ThreadNameWatch watch(pid);
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !session->statusHudShown(); }, "the dictation's HUD gone"));
    const QStringList seen = watch.stop();
    // The dictation's own jobs (the recording's quality estimate, its History and ledger writes)
    // run on pool threads: the watch saw the program's pool, or it saw too little to judge.
    QStringList pooled;
    bool programPoolSeen = false;
    for (const QString& thread : seen) {
        if (thread.endsWith(QStringLiteral(" Thread (pooled)")))
            pooled << thread;
        programPoolSeen = programPoolSeen || thread.endsWith(QStringLiteral(" venkal-worker"));
    }
    EXPECT_TRUE(programPoolSeen) << "no thread of the program's pool seen through the dictation; every thread seen:\n"
                                 << seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pooled.isEmpty()) << "threads of a pool nobody named, through the dictation:\n"
                                  << pooled.join(QLatin1Char('\n')).toStdString() << "\nevery thread seen:\n"
                                  << seen.join(QLatin1Char('\n')).toStdString();
    const QMap<qint64, QString> names = threadNamesOfProcess(pid);
    const QString program = names.value(pid);
    ASSERT_FALSE(program.isEmpty()) << "no main thread in /proc/" << pid << "/task";
    ASSERT_GT(names.size(), 1) << "the program runs no thread beside its main one:\n" << describe(names).toStdString();
    // A thread carries the program's name from its start until it names itself: one listed in
    // between is unnamed only until it runs. One that keeps the name is the fault.
    QList<qint64> unnamed;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        if (it.key() != pid && it.value() == program)
            unnamed << it.key();
    }
    QMap<qint64, QString> now = names;
    const bool named = waitUntil(
        [&] {
            now = threadNamesOfProcess(pid);
            return std::none_of(unnamed.cbegin(), unnamed.cend(),
                [&](qint64 thread) { return now.value(thread, QString()) == program; });
        },
        "every thread beside the main one named");
    EXPECT_TRUE(named) << "threads that keep the program's name after a dictation; every thread:\n"
                       << describe(now).toStdString();
}

} // namespace
} // namespace venkal::testing
