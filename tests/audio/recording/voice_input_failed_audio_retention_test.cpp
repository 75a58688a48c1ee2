#include "audio/recording/voice_input_failed_audio_retention.h"

#include "platform/system/files/app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace venkal {
namespace {

namespace Retention = VoiceInputFailedAudioRetention;

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

void writeFile(const QString& path, const QByteArray& content, const QDateTime& modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    file.flush();  // a later flush would move the modification time again
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// A file named the way the retention names its copies, modified `ageSeconds` before now.
QString keptFile(const QString& folder, qint64 ageSeconds, const QString& extension = QStringLiteral("wav"))
{
    const QDateTime when = kNow.addSecs(-ageSeconds);
    const QString name = QStringLiteral("voice-input-%1-%2.%3")
                             .arg(when.toMSecsSinceEpoch())
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), extension);
    const QString path = QDir(folder).filePath(name);
    writeFile(path, "old", when);
    return path;
}

struct Fixture {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Venkal/failed-audio"));
    QString source = dir.filePath(QStringLiteral("recording.wav"));

    Fixture()
    {
        QDir().mkpath(folder);
        writeFile(source, "RIFF-recorded", kNow.addSecs(-5));
    }
};

TEST(VoiceInputFailedAudioRetention, KeepsACopyOnlyInInternalTestMode)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs/failed-audio"));
    const QString source = dir.filePath(QStringLiteral("take.WAV"));
    writeFile(source, "RIFF-data", kNow);

    EXPECT_EQ(Retention::retain(source, folder, false, kNow), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder));

    const auto kept = Retention::retain(source, folder, true, kNow);
    ASSERT_TRUE(kept);
    const QFileInfo info(*kept);
    EXPECT_EQ(info.absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("voice-input-1800000000000-")));
    EXPECT_EQ(info.suffix(), QStringLiteral("WAV"));
    EXPECT_EQ(info.lastModified(), kNow);
    QFile copy(*kept);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("RIFF-data"));
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(Retention::retainedFiles(folder), QStringList {*kept});

    const QString bare = dir.filePath(QStringLiteral("noextension"));
    writeFile(bare, "x", kNow);
    const auto second = Retention::retain(bare, folder, true, kNow);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->endsWith(QStringLiteral(".wav")));
    EXPECT_NE(*second, *kept);  // same millisecond, different UUID
}

TEST(VoiceInputFailedAudioRetention, PrunesToEightAndDropsExpiredCopies)
{
    Fixture f;
    QStringList older;
    for (int i = 0; i < 8; ++i)
        older.append(keptFile(f.folder, 100 + i * 10));  // older[7] is the oldest
    const auto kept = Retention::retain(f.source, f.folder, true, kNow);
    ASSERT_TRUE(kept);
    EXPECT_EQ(Retention::retainedFiles(f.folder).size(), 8);
    EXPECT_FALSE(QFileInfo::exists(older[7]));
    EXPECT_TRUE(QFileInfo::exists(older[6]));

    // A copy older than a day goes whatever the count.
    Fixture g;
    const QString stale = keptFile(g.folder, 25 * 3600);
    const QString fresh = keptFile(g.folder, 23 * 3600);
    ASSERT_TRUE(Retention::retain(g.source, g.folder, true, kNow));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(fresh));
}

TEST(VoiceInputFailedAudioRetention, AFailedCopyStillLeavesTheFolderPruned)
{
    Fixture f;
    for (int i = 0; i < 9; ++i)
        keptFile(f.folder, 100 + i);
    EXPECT_EQ(Retention::retain(f.dir.filePath(QStringLiteral("missing.wav")), f.folder, true, kNow), std::nullopt);
    EXPECT_EQ(Retention::retainedFiles(f.folder).size(), 7);
}

TEST(VoiceInputFailedAudioRetention, NeverTouchesFilesItDidNotName)
{
    Fixture f;
    const QDateTime ancient = kNow.addDays(-30);
    const QStringList foreign {
        QDir(f.folder).filePath(QStringLiteral("notes.txt")),
        QDir(f.folder).filePath(QStringLiteral("voice-input-123-not-a-uuid.wav")),
        QDir(f.folder).filePath(QStringLiteral("voice-input-1-0a1b2c3d-0000-0000-0000-000000000000.wav")),  // lower case
        QDir(f.folder).filePath(QStringLiteral(".voice-input-hidden.wav")),
    };
    for (const QString& path : foreign)
        writeFile(path, "user data", ancient);
    QStringList ours;
    for (int i = 0; i < 12; ++i)
        ours.append(keptFile(f.folder, i));
    ASSERT_TRUE(Retention::retain(f.source, f.folder, true, kNow));
    for (const QString& path : foreign)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(Retention::retainedFiles(f.folder).size(), 8);
    EXPECT_FALSE(Retention::retainedFiles(f.folder).contains(foreign[0]));
}

TEST(VoiceInputFailedAudioRetention, EqualTimesAreBrokenByNameDescending)
{
    Fixture f;
    const QDateTime when = kNow.addSecs(-60);
    QStringList names;
    for (int i = 0; i < 9; ++i) {
        const QString path = QDir(f.folder).filePath(
            QStringLiteral("voice-input-1-%1.wav").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
        writeFile(path, "x", when);
        names.append(path);
    }
    names.sort();
    const auto kept = Retention::retain(f.source, f.folder, true, kNow);
    ASSERT_TRUE(kept);
    // Pruned to 7 before the copy: the two names that sort first go.
    EXPECT_FALSE(QFileInfo::exists(names[0]));
    EXPECT_FALSE(QFileInfo::exists(names[1]));
    EXPECT_TRUE(QFileInfo::exists(names[2]));
}

TEST(VoiceInputFailedAudioRetention, DefaultFolderIsUnderTheLibraryLogs)
{
    EXPECT_EQ(Retention::defaultFolder(), AppFolders::libraryLogs() + QStringLiteral("/Venkal/failed-audio"));
    EXPECT_TRUE(Retention::retainedFiles(QStringLiteral("/nonexistent/folder")).isEmpty());
}

}  // namespace
}  // namespace venkal
