#include "dictation/pipeline/leftover_recording.h"

#include "app/recording/recording_session.h"
#include "audio/capture/wav_file_writer.h"
#include "dictation/pipeline/kept_recording_session.h"
#include "platform/system/files/owned_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace venkal {
namespace LeftoverRecording {
namespace {

const auto kDictationID = QStringLiteral("dictationID");
const auto kAccount = QStringLiteral("account");
const auto kAbout = QStringLiteral("about");

std::uint32_t u32(const char* p)
{
    return std::uint32_t(quint8(p[0])) | (std::uint32_t(quint8(p[1])) << 8) | (std::uint32_t(quint8(p[2])) << 16)
        | (std::uint32_t(quint8(p[3])) << 24);
}

std::uint16_t u16(const char* p)
{
    return std::uint16_t(quint8(p[0]) | (quint8(p[1]) << 8));
}

// The identifier at the end of the recording's own name ("...-<uuid>.wav").
QUuid identifierOfName(const QString& recordingPath)
{
    const QString stem = QFileInfo(recordingPath).completeBaseName();
    return stem.size() >= 36 ? QUuid::fromString(stem.right(36)) : QUuid();
}

// Reads the canonical header this program writes and whether any sample is not silent; mends
// the header's sizes to what the file holds.
Outcome inspectAndMend(const QString& recordingPath)
{
    const QByteArray native = QFile::encodeName(recordingPath);
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return Outcome::unreadable;
    char head[WavFileWriter::kHeaderSize];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (got != ssize_t(sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0
        || std::memcmp(head + 12, "fmt ", 4) != 0 || std::memcmp(head + 36, "data", 4) != 0 || u16(head + 20) != 1
        || u16(head + 34) != 16 || u16(head + 22) == 0 || u32(head + 24) == 0) {
        ::close(fd);
        return Outcome::unreadable;
    }
    const int channels = u16(head + 22);
    const int sampleRate = int(u32(head + 24));
    const off_t blockAlign = off_t(channels) * 2;
    off_t dataBytes = size - WavFileWriter::kHeaderSize;
    dataBytes -= dataBytes % blockAlign;
    if (dataBytes > off_t(0xFFFFFFFFu - 36))
        dataBytes = off_t(0xFFFFFFFFu - 36) - (off_t(0xFFFFFFFFu - 36) % blockAlign);
    bool sound = false;
    char buffer[64 * 1024];
    for (off_t at = WavFileWriter::kHeaderSize; !sound && at < WavFileWriter::kHeaderSize + dataBytes;) {
        const ssize_t read = ::pread(fd, buffer, sizeof buffer, at);
        if (read <= 0)
            break;
        for (ssize_t i = 0; i + 1 < read; i += 2) {
            if (buffer[i] != 0 || buffer[i + 1] != 0) {
                sound = true;
                break;
            }
        }
        at += read;
    }
    if (!sound) {
        ::close(fd);
        return Outcome::empty;
    }
    const QByteArray mended = WavFileWriter::header(sampleRate, channels, std::uint32_t(dataBytes));
    const bool written = ::pwrite(fd, mended.constData(), size_t(mended.size()), 0) == ssize_t(mended.size())
        && ::ftruncate(fd, WavFileWriter::kHeaderSize + dataBytes) == 0;
    ::close(fd);
    return written ? Outcome::kept : Outcome::notKept;
}

} // namespace

QString descriptionPath(const QString& recordingPath)
{
    const QFileInfo info(recordingPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".json"));
}

bool describe(const QString& recordingPath, const RecordingSession& session)
{
    QJsonObject description;
    description.insert(kDictationID, session.id.toString(QUuid::WithoutBraces));
    if (const std::optional<QString>& account = session.homeWorkflowActivityScope.firebaseDataNamespace)
        description.insert(kAccount, *account);
    description.insert(kAbout, KeptRecordingSession::describe(session));
    return bool(OwnedFiles::replaceAtomically(
        descriptionPath(recordingPath), QJsonDocument(description).toJson(QJsonDocument::Compact)));
}

Outcome keep(const QString& recordingPath,
    const std::function<FailedRecordingStore(const std::optional<QString>&)>& storeOf, const QDateTime& now)
{
    const Outcome found = inspectAndMend(recordingPath);
    if (found != Outcome::kept)
        return found;
    const QString descriptionFile = descriptionPath(recordingPath);
    const QJsonObject description = QJsonDocument::fromJson(OwnedFiles::read(descriptionFile).bytes).object();
    QUuid dictationID = QUuid::fromString(description.value(kDictationID).toString());
    if (dictationID.isNull())
        dictationID = identifierOfName(recordingPath);
    if (dictationID.isNull())
        dictationID = QUuid::createUuid();
    std::optional<QString> account;
    if (description.value(kAccount).isString())
        account = description.value(kAccount).toString();
    FailedRecordingStore store = storeOf(account);
    if (!store.keep(recordingPath, dictationID, now, description.value(kAbout).toObject()))
        return Outcome::notKept;
    QFile::remove(descriptionFile);
    return Outcome::kept;
}

} // namespace LeftoverRecording
} // namespace venkal
