#include "platform/system/files/file_in_place.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace venkal {

std::optional<FileInPlace> FileInPlace::open(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Never through a link, and never waiting on a pipe that stands in the file's place.
    const int descriptor = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    return FileInPlace(descriptor);
}

FileInPlace::FileInPlace(FileInPlace&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

FileInPlace& FileInPlace::operator=(FileInPlace&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

FileInPlace::~FileInPlace()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

qint64 FileInPlace::size() const
{
    struct stat info {};
    return ::fstat(m_descriptor, &info) == 0 ? qint64(info.st_size) : -1;
}

qint64 FileInPlace::readAt(char* into, qint64 length, qint64 offset) const
{
    for (;;) {
        const ssize_t got = ::pread(m_descriptor, into, size_t(length), off_t(offset));
        if (got >= 0 || errno != EINTR)
            return qint64(got);
    }
}

bool FileInPlace::writeAt(const QByteArray& bytes, qint64 offset)
{
    for (qint64 written = 0; written < bytes.size();) {
        const ssize_t put = ::pwrite(m_descriptor, bytes.constData() + written, size_t(bytes.size() - written), off_t(offset + written));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += put;
    }
    return true;
}

bool FileInPlace::resize(qint64 length)
{
    for (;;) {
        if (::ftruncate(m_descriptor, off_t(length)) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace venkal
