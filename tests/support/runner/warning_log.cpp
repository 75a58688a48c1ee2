#include "tests/support/runner/warning_log.h"

#include <QMutex>
#include <QtGlobal>

namespace venkal::test {
namespace {

// Workers log too: the list is read and written under the lock.
QMutex guard;
QStringList collected;
QString prefix;
bool infoToo = false;
QtMessageHandler previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || (type == QtInfoMsg && !infoToo))
        return;
    const QString category = QString::fromUtf8(context.category);
    const QMutexLocker locked(&guard);
    if (category.startsWith(prefix))
        collected.append(category + QLatin1Char(' ') + message);
}

} // namespace

WarningLog::WarningLog(const QString& categoryPrefix, bool withInfo)
{
    const QMutexLocker locked(&guard);
    collected.clear();
    prefix = categoryPrefix;
    infoToo = withInfo;
    previous = qInstallMessageHandler(&collect);
}

WarningLog::~WarningLog()
{
    qInstallMessageHandler(previous);
}

QStringList WarningLog::lines()
{
    const QMutexLocker locked(&guard);
    return collected;
}

} // namespace venkal::test
