#include "platform/system/files/bounded_file_lock.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace venkal {

BoundedFileLock::~BoundedFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString BoundedFileLock::acquire(const QString& lockFilePath, int waitMilliseconds)
{
    if (m_fd >= 0)
        return m_held ? QString() : QStringLiteral("the lock file is already open");
    const QByteArray native = QFile::encodeName(lockFilePath);
    m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return QStringLiteral("the lock file cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return {};
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return QStringLiteral("the lock file cannot be locked (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Another copy of the application holds it: poll, so the wait ends on time.
        if (waited.elapsed() >= waitMilliseconds)
            return QStringLiteral("the lock is held by another process");
        QThread::msleep(5);
    }
}

} // namespace venkal
