#include "dictation/pipeline/leftover_recording.h"

#include "app/recording/recording_session.h"
#include "audio/capture/wav_file_writer.h"
#include "dictation/pipeline/kept_recording_session.h"
#include "platform/system/files/file_in_place.h"
#include "platform/system/files/owned_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cstring>
#include <optional>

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
    std::optional<FileInPlace> file = FileInPlace::open(recordingPath);
    if (!file)
        return Outcome::unreadable;
    char head[WavFileWriter::kHeaderSize];
    const qint64 got = file->readAt(head, sizeof head, 0);
    const qint64 size = file->size();
    if (got != qint64(sizeof head) || size < 0 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0
        || std::memcmp(head + 12, "fmt ", 4) != 0 || std::memcmp(head + 36, "data", 4) != 0 || u16(head + 20) != 1
        || u16(head + 34) != 16 || u16(head + 22) == 0 || u32(head + 24) == 0)
        return Outcome::unreadable;
    const int channels = u16(head + 22);
    const int sampleRate = int(u32(head + 24));
    const qint64 blockAlign = qint64(channels) * 2;
    qint64 dataBytes = size - WavFileWriter::kHeaderSize;
    dataBytes -= dataBytes % blockAlign;
    if (dataBytes > qint64(0xFFFFFFFFu - 36))
        dataBytes = qint64(0xFFFFFFFFu - 36) - (qint64(0xFFFFFFFFu - 36) % blockAlign);
    bool sound = false;
    char buffer[64 * 1024];
    for (qint64 at = WavFileWriter::kHeaderSize; !sound && at < WavFileWriter::kHeaderSize + dataBytes;) {
        const qint64 read = file->readAt(buffer, sizeof buffer, at);
        if (read <= 0)
            break;
        for (qint64 i = 0; i + 1 < read; i += 2) {
            if (buffer[i] != 0 || buffer[i + 1] != 0) {
                sound = true;
                break;
            }
        }
        at += read;
    }
    if (!sound)
        return Outcome::empty;
    const QByteArray mended = WavFileWriter::header(sampleRate, channels, std::uint32_t(dataBytes));
    const bool written = file->writeAt(mended, 0) && file->resize(WavFileWriter::kHeaderSize + dataBytes);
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

void remove(const QString& recordingPath)
{
    if (recordingPath.isEmpty())
        return;
    QFile::remove(recordingPath);
    QFile::remove(descriptionPath(recordingPath));
}

Outcome keep(const QString& recordingPath,
    const std::function<FailedRecordingStore(const std::optional<QString>&)>& storeOf, const QDateTime& now, Kept* kept)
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
    int displaced = 0;
    if (!store.keep(recordingPath, dictationID, now, description.value(kAbout).toObject(), nullptr, &displaced))
        return Outcome::notKept;
    if (kept)
        *kept = { dictationID, displaced };
    QFile::remove(descriptionFile);
    return Outcome::kept;
}

} // namespace LeftoverRecording
} // namespace venkal
