#include "tests/support/desktop/program_threads.h"

#include "platform/system/tasks/thread_name.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QLatin1Char>

#include <chrono>

namespace venkal::testing {

QMap<qint64, QString> threadNamesOfProcess(qint64 pid)
{
    QMap<qint64, QString> names;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread that ended between the listing and the read has no name to check: the open
        // fails, or the read, made after it ended, gives nothing (a living thread's name is
        // never empty).
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        if (!name.isEmpty())
            names.insert(task.toLongLong(), QString::fromUtf8(name));
    }
    return names;
}

QString describeThreads(const QMap<qint64, QString>& names)
{
    QStringList lines;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        lines << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    return lines.join(QLatin1Char('\n'));
}

ThreadNameWatch::ThreadNameWatch(qint64 pid)
    : m_watcher([this, pid] {
          while (!m_stop.load()) {
              const QMap<qint64, QString> now = threadNamesOfProcess(pid);
              {
                  const std::lock_guard lock(m_mutex);
                  QMap<QString, qint64> once;
                  for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
                      m_seen.insert(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
                      m_lastName.insert(it.key(), it.value());
                      if (const auto first = once.constFind(it.value()); first != once.constEnd())
                          m_together[it.value()] << first.value() << it.key();
                      once.insert(it.value(), it.key());
                  }
              }
              // The pace of the sampling, not a wait for anything: a pool's idle thread lives
              // for seconds, and a tighter loop would take a core from the program. The stop
              // wakes it at once.
              std::unique_lock paced(m_paceMutex);
              m_paced.wait_for(paced, std::chrono::milliseconds(10), [this] { return m_stop.load(); });
          }
      })
{
}

ThreadNameWatch::~ThreadNameWatch()
{
    stop();
}

QStringList ThreadNameWatch::stop()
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

QStringList ThreadNameWatch::namesShownTogether()
{
    const std::lock_guard lock(m_mutex);
    QStringList together;
    for (auto it = m_together.constBegin(); it != m_together.constEnd(); ++it) {
        qsizetype keeping = 0;
        for (const qint64 thread : it.value())
            keeping += m_lastName.value(thread) == it.key() ? 1 : 0;
        if (keeping > 1)
            together << it.key();
    }
    together.sort();
    return together;
}

QStringList namesOfOneKindShownTogether(const QStringList& together, const QString& programName)
{
    QSet<QString> many { programName };
    for (const std::string_view kind : manyAtOnceThreadKinds())
        many.insert(QString::fromLatin1(threadNameFor(QByteArrayView(kind.data(), qsizetype(kind.size())))));
    QStringList shared;
    for (const QString& name : together) {
        if (!many.contains(name))
            shared << name;
    }
    return shared;
}

QStringList threadsOfNoDeclaredKind(const QStringList& threads, const QString& programName)
{
    QSet<QString> known { programName };
    for (const std::string_view label : declaredThreadLabels())
        known.insert(QString::fromLatin1(threadNameFor(QByteArrayView(label.data(), qsizetype(label.size())))));
    for (const std::string_view name : libraryThreadNames())
        known.insert(QString::fromLatin1(name.data(), qsizetype(name.size())));
    QStringList undeclared;
    for (const QString& thread : threads) {
        const QString name = thread.section(QLatin1Char(' '), 1);
        if (!known.contains(name))
            undeclared << thread;
    }
    return undeclared;
}

QString threadsNoDeclaredKindExplains(const QStringList& seen, const QStringList& together, const QString& programName)
{
    QString told;
    const QStringList undeclared = threadsOfNoDeclaredKind(seen, programName);
    if (!undeclared.isEmpty())
        told += QStringLiteral("threads whose name no declared kind gives:\n") + undeclared.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const QStringList shared = namesOfOneKindShownTogether(together, programName);
    if (!shared.isEmpty())
        told += QStringLiteral("names two threads showed at once, of no kind declared to run many at once:\n")
            + shared.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (!told.isEmpty())
        told += QStringLiteral("every thread seen:\n") + seen.join(QLatin1Char('\n'));
    return told;
}

} // namespace venkal::testing
