// A thread without a name of its own shows as the program's in a backtrace, `top -H` and the
// start-up trace, and nobody can tell whose it is or why it is there: the real program, after a
// dictation, has none. Nor does any thread of it carry the name Qt gives the threads of a pool
// nobody named, "Thread (pooled)": the program's jobs run on its own pool, and the global pool,
// which Qt's own work uses, is named at start. And every name it shows is one a declared kind of
// thread gives (or a library's own): two kinds that read alike are held apart only among the
// declared ones, and a label the kernel cut ("com.venkal.resp") is the name of no kind.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/desktop/program_threads.h"
#include "tests/support/runner/test_wait.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace venkal::testing {
namespace {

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
    const QStringList together = watch.namesShownTogether();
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
    const QStringList undeclared = threadsOfNoDeclaredKind(seen + describeThreads(names).split(QLatin1Char('\n')), program);
    EXPECT_TRUE(undeclared.isEmpty()) << "threads whose name no declared kind gives, through the dictation:\n"
                                      << undeclared.join(QLatin1Char('\n')).toStdString() << "\nevery thread seen:\n"
                                      << seen.join(QLatin1Char('\n')).toStdString();
    const QStringList shared = namesOfOneKindShownTogether(together, program);
    EXPECT_TRUE(shared.isEmpty()) << "names two threads showed at once, of no kind declared to run many at once:\n"
                                  << shared.join(QLatin1Char('\n')).toStdString() << "\nevery thread seen:\n"
                                  << seen.join(QLatin1Char('\n')).toStdString();
    // A label no table declares is told by the fixture's end, on this road as on every other.
    ASSERT_FALSE(program.isEmpty()) << "no main thread in /proc/" << pid << "/task";
    ASSERT_GT(names.size(), 1) << "the program runs no thread beside its main one:\n" << describeThreads(names).toStdString();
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
                       << describeThreads(now).toStdString();
}

} // namespace
} // namespace venkal::testing
