#include "audio/recording/recorded_audio_file.h"

#include "audio/system-libraries/sound_libraries.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace venkal {

namespace {

// Bytes per sample of the uncompressed encodings; 0 for encodings whose size per frame
// cannot be told from the header (compressed or packed ones).
int64_t bytesPerSample(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

SNDFILE* handleOf(void* handle)
{
    return static_cast<SNDFILE*>(handle);
}

}  // namespace

Result<std::unique_ptr<RecordedAudioFile>, AudioFileError> RecordedAudioFile::open(const QString& path)
{
    const LateLoadedLibrary<SoundFileLibrary>& library = systemLibrary<SoundFileLibrary>();
    if (!library.functions)
        return Unexpected {AudioFileError {AudioFileError::Kind::cannotOpen, library.error}};
    const SoundFileLibrary& sf = *library.functions;
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Unexpected {AudioFileError {AudioFileError::Kind::cannotOpen, QString::fromLocal8Bit(strerror(errno))}};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Unexpected {AudioFileError {AudioFileError::Kind::cannotOpen, QStringLiteral("not a regular file")}};
    }
    SF_INFO info {};
    // The descriptor stays ours: libsndfile would close it on some failure paths and not
    // on others, and a double close can hit another thread's new descriptor.
    SNDFILE* handle = sf.open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!handle) {
        const QString reason = QString::fromUtf8(sf.strerror(nullptr));
        ::close(fd);
        return Unexpected {AudioFileError {AudioFileError::Kind::cannotOpen, reason}};
    }
    std::unique_ptr<RecordedAudioFile> file(new RecordedAudioFile);
    file->m_sf = &sf;
    file->m_handle = handle;
    file->m_fd = fd;
    file->m_sampleRate = info.samplerate;
    file->m_channels = info.channels;
    int64_t frames = std::max<int64_t>(info.frames, 0);
    const int64_t sampleBytes = bytesPerSample(info.format);
    if (sampleBytes > 0 && info.channels > 0) {
        const int64_t holdable = static_cast<int64_t>(status.st_size) / (sampleBytes * info.channels);
        frames = std::min(frames, holdable);
    }
    file->m_frames = frames;
    return file;
}

RecordedAudioFile::~RecordedAudioFile()
{
    if (m_handle)
        m_sf->close(handleOf(m_handle));
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<int64_t, AudioFileError> RecordedAudioFile::read(int64_t startFrame, float* buffer, int64_t frames)
{
    if (startFrame < 0 || frames < 0)
        return Unexpected {AudioFileError {AudioFileError::Kind::readFailed, QStringLiteral("invalid read position")}};
    if (startFrame >= m_frames || frames == 0)
        return int64_t {0};
    frames = std::min(frames, m_frames - startFrame);
    SNDFILE* handle = handleOf(m_handle);
    if (m_sf->seek(handle, startFrame, SEEK_SET) < 0)
        return Unexpected {AudioFileError {AudioFileError::Kind::readFailed, QString::fromUtf8(m_sf->strerror(handle))}};
    const sf_count_t read = m_sf->readf_float(handle, buffer, frames);
    if (read < 0 || m_sf->error(handle) != SF_ERR_NO_ERROR)
        return Unexpected {AudioFileError {AudioFileError::Kind::readFailed, QString::fromUtf8(m_sf->strerror(handle))}};
    return static_cast<int64_t>(read);
}

}  // namespace venkal
