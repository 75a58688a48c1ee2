#include "audio/capture/wav_file_writer.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace venkal {

namespace {

void putU32(char* at, std::uint32_t value)
{
    qToLittleEndian<quint32>(value, at);
}

void putU16(char* at, std::uint16_t value)
{
    qToLittleEndian<quint16>(value, at);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

bool pwriteAll(int fd, const char* data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
        offset += written;
    }
    return true;
}

}  // namespace

WavFileWriter::~WavFileWriter()
{
    close();
}

QByteArray WavFileWriter::header(int sampleRate, int channels, std::uint32_t dataBytes)
{
    QByteArray h(kHeaderSize, '\0');
    char* p = h.data();
    const int bitsPerSample = 16;
    const int blockAlign = channels * bitsPerSample / 8;
    std::memcpy(p, "RIFF", 4);
    putU32(p + 4, 36 + dataBytes);
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    putU32(p + 16, 16);
    putU16(p + 20, 1);  // integer PCM
    putU16(p + 22, std::uint16_t(channels));
    putU32(p + 24, std::uint32_t(sampleRate));
    putU32(p + 28, std::uint32_t(sampleRate * blockAlign));
    putU16(p + 32, std::uint16_t(blockAlign));
    putU16(p + 34, std::uint16_t(bitsPerSample));
    std::memcpy(p + 36, "data", 4);
    putU32(p + 40, dataBytes);
    return h;
}

bool WavFileWriter::open(const QString& path, int sampleRate, int channels)
{
    close();
    m_dataBytes = 0;
    m_levels = {};
    m_pendingByte.reset();
    const QByteArray native = path.toLocal8Bit();
    m_fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return fail("open");
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const bool ok = fail("lock");
        close();
        return ok;
    }
    const QByteArray h = header(sampleRate, channels, 0);
    if (!writeAll(m_fd, h.constData(), size_t(h.size()))) {
        fail("write");
        close();
        return false;
    }
    return true;
}

bool WavFileWriter::write(const QByteArray& bytes)
{
    if (m_fd < 0) {
        m_error = QStringLiteral("write: the file is not open");
        return false;
    }
    if (!writeAll(m_fd, bytes.constData(), size_t(bytes.size()))) {
        const bool written = fail("write");
        // A write the disk cut short leaves part of it past the samples written whole: that
        // part goes (shrinking a file needs no room), so the file, finished, is every whole
        // sample written before the failure.
        const int truncated = ::ftruncate(m_fd, off_t(kHeaderSize + m_dataBytes));
        Q_UNUSED(truncated);
        return written;
    }
    m_dataBytes += std::uint64_t(bytes.size());
    const auto sample = [](char low, char high) {
        return std::int16_t(quint16(quint8(low)) | quint16(quint16(quint8(high)) << 8));
    };
    qsizetype at = 0;
    if (m_pendingByte && !bytes.isEmpty()) {
        m_levels.add(sample(*m_pendingByte, bytes[0]));
        m_pendingByte.reset();
        at = 1;
    }
    for (; at + 1 < bytes.size(); at += 2)
        m_levels.add(sample(bytes[at], bytes[at + 1]));
    if (at < bytes.size())
        m_pendingByte = bytes[at];
    return true;
}

bool WavFileWriter::finish()
{
    if (m_fd < 0) {
        m_error = QStringLiteral("finish: the file is not open");
        return false;
    }
    // Sizes above 4 GiB cannot be stated in the header; a recording never comes near.
    const auto dataBytes = std::uint32_t(std::min<std::uint64_t>(m_dataBytes, 0xFFFFFFFFu - 36));
    char riff[4];
    char data[4];
    putU32(riff, 36 + dataBytes);
    putU32(data, dataBytes);
    const bool ok = pwriteAll(m_fd, riff, 4, 4) && pwriteAll(m_fd, data, 4, 40);
    if (!ok)
        fail("patch");
    // Taken after the last write: any later change of the file makes the sums stale.
    if (ok && m_dataBytes <= 0xFFFFFFFFu - 36) {
        if (const auto identity = RecordedSampleLevelsLedger::FileIdentity::of(m_fd))
            RecordedSampleLevelsLedger::remember(*identity, m_levels);
    }
    close();
    return ok;
}

void WavFileWriter::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool WavFileWriter::fail(const char* what)
{
    m_errorNumber = errno;
    m_error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(m_errorNumber)));
    return false;
}

}  // namespace venkal
