#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace venkal::testing {

// The name of each thread of a process, by its thread id, as /proc shows it.
QMap<qint64, QString> threadNamesOfProcess(qint64 pid);
// One "id name" line a thread.
QString describeThreads(const QMap<qint64, QString>& names);

// Every thread a process showed while it was watched, one "id name" line each: a pool's thread
// lives only while it has work and a few seconds after, so a listing once the work is over can
// miss it.
class ThreadNameWatch {
public:
    explicit ThreadNameWatch(qint64 pid);
    ~ThreadNameWatch();
    ThreadNameWatch(const ThreadNameWatch&) = delete;
    ThreadNameWatch& operator=(const ThreadNameWatch&) = delete;
    // Ends the watch (once) and gives what it saw, sorted.
    QStringList stop();
    // The names two or more threads showed at one moment of the watch and kept as their own,
    // sorted; read after stop(). A new thread shows the name of the thread that started it until
    // it names itself, so a name held beside its starter's only until a later look shows the
    // thread's own is not two threads of one kind.
    QStringList namesShownTogether();

private:
    std::atomic<bool> m_stop { false };
    std::mutex m_paceMutex;
    std::condition_variable m_paced;
    std::mutex m_mutex;
    QSet<QString> m_seen;
    QMap<QString, QSet<qint64>> m_together;
    QMap<qint64, QString> m_lastName;
    std::thread m_watcher;
};

// The lines of `threads` ("id name") whose name is given by no label the program declares and by
// none of its libraries: a kind of thread started without being declared, whose name nothing
// holds apart from another kind's, or a name the system cut. The program's own name is left to
// the caller, which judges a thread that keeps it.
QStringList threadsOfNoDeclaredKind(const QStringList& threads, const QString& programName);

// The names of `together` (shown by two threads at one moment) that no kind declared as running
// many at once gives: two kinds sharing a label. The program's own name is left to the caller, as
// above (threads not yet named carry it).
QStringList namesOfOneKindShownTogether(const QStringList& together, const QString& programName);

// What a watch saw that no declared kind explains, for a test's message: the threads of no
// declared kind, then the names two threads showed at once of no kind declared to run many at
// once, each with every thread seen. Empty when it saw declared kinds only.
QString threadsNoDeclaredKindExplains(const QStringList& seen, const QStringList& together, const QString& programName);

} // namespace venkal::testing
