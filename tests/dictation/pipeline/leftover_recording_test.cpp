#include "dictation/pipeline/leftover_recording.h"

#include "app/recording/recording_session.h"
#include "audio/capture/wav_file_writer.h"
#include "dictation/pipeline/kept_recording_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

namespace venkal {
namespace {

QByteArray samples(int count, qint16 value)
{
    QByteArray bytes(count * 2, '\0');
    for (int i = 0; i < count; ++i) {
        bytes[2 * i] = char(value & 0xff);
        bytes[2 * i + 1] = char((value >> 8) & 0xff);
    }
    return bytes;
}

std::uint32_t dataSizeOf(const QByteArray& wav)
{
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= std::uint32_t(quint8(wav[40 + i])) << (8 * i);
    return size;
}

enum class Description { none, dictation, voiceCommand };

struct Case {
    const char* name;
    QByteArray body;  // the whole file, header included
    Description description;
    LeftoverRecording::Outcome outcome;
    // Where it is kept ("local" without an account) and what it is sent as.
    const char* folder;
    bool voiceCommand;
};

// A take left by a kill while it was recorded (its header still reads 0) or processed, or by a
// quit, is kept with its account and what it was for; one that holds nothing said, or that is
// not a recording this program writes, is left for the sweep.
TEST(LeftoverRecording, ATakeAnEarlierRunLeftWithSoundInItIsKeptWithItsAccountAndOperation)
{
    const QByteArray open = WavFileWriter::header(16000, 1, 0);
    const QByteArray spoken = samples(8000, 1200) + samples(8000, -900);
    const Case cases[] = {
        { "a dictation killed while recorded (header still 0)", open + spoken, Description::dictation,
            LeftoverRecording::Outcome::kept, "session.firebase.person-1", false },
        { "a voice command killed in Processing", WavFileWriter::header(16000, 1, quint32(spoken.size())) + spoken,
            Description::voiceCommand, LeftoverRecording::Outcome::kept, "session.firebase.person-2", true },
        { "killed before what it was for was written", open + spoken, Description::none,
            LeftoverRecording::Outcome::kept, "local", false },
        { "a half sample at the end (cut mid-write)", open + spoken + QByteArray(1, '\x07'), Description::dictation,
            LeftoverRecording::Outcome::kept, "session.firebase.person-1", false },
        { "nothing recorded after the header", open, Description::dictation, LeftoverRecording::Outcome::empty, "", false },
        { "only silence", open + samples(16000, 0), Description::dictation, LeftoverRecording::Outcome::empty, "", false },
        { "a header cut half-way", open.left(20), Description::dictation, LeftoverRecording::Outcome::unreadable, "", false },
        { "not a recording of ours", QByteArray("ID3\x03 some other file") + spoken, Description::none,
            LeftoverRecording::Outcome::unreadable, "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QUuid fileID = QUuid::createUuid();
        const QString path = dir.filePath(QStringLiteral("venkal-app-recording-")
            + fileID.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".wav"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.body);
        }
        RecordingSession session;
        session.id = QUuid::createUuid();
        session.operation = c.description == Description::voiceCommand ? VoiceCaptureOperation::voiceWorkflow()
                                                                       : VoiceCaptureOperation::aiVoiceInput(WritingStyle::business);
        session.homeWorkflowActivityScope.firebaseDataNamespace = c.description == Description::voiceCommand
            ? QStringLiteral("session.firebase.person-2")
            : QStringLiteral("session.firebase.person-1");
        if (c.description != Description::none) {
            ASSERT_TRUE(LeftoverRecording::describe(path, session));
        }
        const QString stores = dir.filePath(QStringLiteral("FailedRecordings"));
        const auto storeOf = [&](const std::optional<QString>& account) {
            return FailedRecordingStore(stores + QLatin1Char('/') + FailedRecordingStore::accountFolderName(account));
        };

        EXPECT_EQ(LeftoverRecording::keep(path, storeOf, QDateTime::currentDateTimeUtc()), c.outcome);

        if (c.outcome != LeftoverRecording::Outcome::kept) {
            EXPECT_TRUE(QFile::exists(path)) << "left where it is, for the sweep";
            EXPECT_FALSE(QDir(stores).exists()) << "nothing kept of a take that holds no words";
            continue;
        }
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(LeftoverRecording::descriptionPath(path)));
        const FailedRecordingStore store(stores + QLatin1Char('/') + QString::fromLatin1(c.folder));
        const QList<FailedRecordingStore::Kept> kept = store.kept();
        ASSERT_EQ(kept.size(), 1);
        const QUuid expectedID = c.description == Description::none ? fileID : session.id;
        EXPECT_EQ(kept[0].dictationID, expectedID) << "the same dictation, so it reaches History once";
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(kept[0].path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode_t(0600));
        QFile file(kept[0].path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        EXPECT_EQ(wav.mid(WavFileWriter::kHeaderSize), spoken) << "every word said, and no torn sample";
        EXPECT_EQ(dataSizeOf(wav), quint32(spoken.size())) << "the header says what the file holds";
        const std::optional<RecordingSession> restored
            = KeptRecordingSession::restore(kept[0].dictationID, kept[0].about, kept[0].keptAt, std::nullopt);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->operation.isVoiceWorkflow(), c.voiceCommand);
        if (!c.voiceCommand && c.description == Description::dictation) {
            EXPECT_EQ(restored->operation.writingStyle(), std::optional(WritingStyle::business));
        }
    }
}

} // namespace
} // namespace venkal
