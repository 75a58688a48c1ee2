#include "tests/support/file_lock_holder.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QStringList>

namespace venkal::testing {

QString flockTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("flock"));
}

bool holdLock(QProcess& holder, const QString& lockFile, const QString& command)
{
    holder.start(flockTool(), { QStringLiteral("--exclusive"), QStringLiteral("--close"), lockFile, QStringLiteral("sh"),
                                  QStringLiteral("-c"), command });
    if (!holder.waitForStarted())
        return false;
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 5000) {
        QProcess probe;
        probe.start(flockTool(), { QStringLiteral("--nonblock"), lockFile, QStringLiteral("true") });
        probe.waitForFinished();
        if (probe.exitCode() != 0)
            return true;
    }
    return false;
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace venkal::testing
