#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace venkal::testing {

// How many threads of this process carry the name, as /proc shows it (cut to 15 bytes).
inline int threadsNamed(const QByteArray& name)
{
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

} // namespace venkal::testing
