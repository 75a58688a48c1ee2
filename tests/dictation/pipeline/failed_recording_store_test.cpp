#include "dictation/pipeline/failed_recording_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace venkal {
namespace {

QString writeRecording(const QString& path, const QByteArray& bytes = QByteArray("RIFF....WAVE"))
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

// A failed dictation's recording is moved into the account's folder, readable by the owner
// alone, found by its dictation, and gone once sent or discarded.
TEST(FailedRecordingStore, KeepsARecordingPrivateUntilItIsRemoved)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("FailedRecordings/guest-1"));
    FailedRecordingStore store(folder);
    const QUuid dictation = QUuid::createUuid();
    const QString source = writeRecording(dir.filePath(QStringLiteral("venkal-recording.wav")), "the words");
    ::umask(022);
    const std::optional<QString> kept = store.keep(source, dictation, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(QFile::exists(source)) << "moved, not copied: no second copy of the voice stays";
    EXPECT_EQ(modeOf(*kept), mode_t(0600));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    QFile read(*kept);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("the words"));
    EXPECT_EQ(store.recording(dictation), kept);
    EXPECT_EQ(store.recordings(), QStringList { *kept });
    // Kept again from where it is kept (a second failure of the same dictation): unchanged.
    EXPECT_EQ(store.keep(*kept, dictation, QDateTime::currentDateTimeUtc()), kept);
    EXPECT_TRUE(QFile::exists(*kept));
    EXPECT_TRUE(store.remove(dictation));
    EXPECT_FALSE(QFile::exists(*kept));
    EXPECT_FALSE(store.recording(dictation));
    EXPECT_FALSE(store.remove(dictation));
}

// At most eight recordings, none older than a week: the oldest go first; files of other names
// in the folder are not the store's and stay.
TEST(FailedRecordingStore, IsBoundedInCountAndAge)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kept"));
    FailedRecordingStore store(folder);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QUuid> dictations;
    for (int i = 0; i < 9; ++i) {
        dictations << QUuid::createUuid();
        const QString source = writeRecording(dir.filePath(QStringLiteral("r%1.wav").arg(i)));
        ASSERT_TRUE(store.keep(source, dictations.last(), now.addSecs(i - 20)));
    }
    EXPECT_EQ(store.recordings().size(), FailedRecordingStore::kMaximumRecordings);
    EXPECT_FALSE(store.recording(dictations.first())) << "the oldest went first";
    EXPECT_TRUE(store.recording(dictations.last()));

    const QString foreign = writeRecording(QDir(folder).filePath(QStringLiteral("notes.txt")));
    const QUuid fresh = QUuid::createUuid();
    // A week and a day later every earlier recording is past its age.
    ASSERT_TRUE(store.keep(writeRecording(dir.filePath(QStringLiteral("late.wav"))), fresh, now.addDays(8)));
    EXPECT_EQ(store.recordings(), QStringList { *store.recording(fresh) });
    EXPECT_TRUE(QFile::exists(foreign));
}

TEST(FailedRecordingStore, KeepsNothingWithoutARecordingOrAFolder)
{
    QTemporaryDir dir;
    EXPECT_FALSE(FailedRecordingStore(dir.filePath(QStringLiteral("kept")))
                     .keep(dir.filePath(QStringLiteral("missing.wav")), QUuid::createUuid(), QDateTime::currentDateTimeUtc()));
    EXPECT_FALSE(FailedRecordingStore(QString()).keep(
        writeRecording(dir.filePath(QStringLiteral("a.wav"))), QUuid::createUuid(), QDateTime::currentDateTimeUtc()));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.wav")))) << "a recording that could not be kept stays where it was";
}

} // namespace
} // namespace venkal
