#include "tests/support/files/file_lock_holder.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace venkal::testing {

QString flockTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("flock"));
}

HeldFileLock::HeldFileLock(const QString& lockFile)
    : m_fd(::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    , m_held(m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
{
}

HeldFileLock::~HeldFileLock() { release(); }

void HeldFileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_held = false;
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
