#include "audio/recording/recording_temp_files.h"
#include "audio/capture/wav_file_writer.h"
#include "tests/support/runner/warning_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace venkal;

namespace {
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}
}  // namespace

TEST(RecordingTempFilesTest, NamesCarryTheTagAndAnUpperCaseUuid)
{
    EXPECT_EQ(RecordingTempFiles::tag(QStringLiteral("Acme.App")), QStringLiteral("acme-app"));
    EXPECT_EQ(RecordingTempFiles::tag(QStringLiteral("venkal")), QStringLiteral("venkal"));
    EXPECT_EQ(RecordingTempFiles::tag(QStringLiteral("Ünï.Cödé_1")), QStringLiteral("ünï-cödé-1"));
    const QString url = RecordingTempFiles::newRecordingURL(QStringLiteral("/tmp/x"), QStringLiteral("Acme.Dictate.App"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
        "^/tmp/x/venkal-acme-dictate-app-recording-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.wav$"))
                    .match(url)
                    .hasMatch())
        << url.toStdString();
    EXPECT_FALSE(QFile::exists(url));
}

TEST(RecordingTempFilesTest, OrphanRemovalTakesOnlyOurFilesThatNobodyHolds)
{
    QTemporaryDir dir;
    const QString id = QStringLiteral("Acme.App");
    const QString recording = RecordingTempFiles::newRecordingURL(dir.path(), id);
    const QString upload = RecordingTempFiles::newTempFileURL(dir.path(), id, QStringLiteral("upload"), QStringLiteral("multipart"));
    const QString notes = dir.filePath(QStringLiteral("venkal-acme-app-recording-notes.wav"));
    const QString foreign = RecordingTempFiles::newRecordingURL(dir.path(), QStringLiteral("Other.App"));
    for (const auto& path : { recording, upload, notes, foreign })
        touch(path);
    WavFileWriter live;
    const QString livePath = RecordingTempFiles::newRecordingURL(dir.path(), id);
    ASSERT_TRUE(live.open(livePath));

    // Another running instance owns its files: nothing goes.
    EXPECT_EQ(RecordingTempFiles::removeOrphanedRecordings(dir.path(), id, [] { return true; }), 0);
    EXPECT_TRUE(QFile::exists(recording));

    {
        // Each removed file is named in the log with its kind.
        test::WarningLog log;
        EXPECT_EQ(RecordingTempFiles::removeOrphanedRecordings(dir.path(), id, [] { return false; }), 2);
        QStringList lines = log.lines();
        lines.sort();
        EXPECT_EQ(lines,
            (QStringList { QStringLiteral("venkal.audio removed a file an earlier run left behind (recording): ")
                    + QFileInfo(recording).fileName(),
                QStringLiteral("venkal.audio removed a file an earlier run left behind (upload): ")
                    + QFileInfo(upload).fileName() }));
    }
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_FALSE(QFile::exists(upload));
    EXPECT_TRUE(QFile::exists(notes));
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_TRUE(QFile::exists(livePath));  // a recording still being written

    live.finish();
    EXPECT_EQ(RecordingTempFiles::removeOrphanedRecordings(dir.path(), id), 1);
    EXPECT_EQ(RecordingTempFiles::removeOrphanedRecordings(dir.filePath(QStringLiteral("missing")), id), 0);
}

// A recording an earlier run left is handed to the keeper before anything goes, whatever order
// the folder lists its files in: what it was for (its ".json") is still beside it then. A
// recording the keeper takes but that stays where it is (a full disk refused its copy) keeps its
// description beside it; what the keeper leaves goes with every other file of ours.
TEST(RecordingTempFilesTest, ARecordingIsOfferedToTheKeeperBeforeItsDescriptionGoes)
{
    QTemporaryDir dir;
    const QString id = QStringLiteral("Acme.App");
    QStringList said;
    QStringList silent;
    for (int i = 0; i < 6; ++i) {
        const QString recording = RecordingTempFiles::newRecordingURL(dir.path(), id);
        touch(recording);
        touch(QFileInfo(recording).dir().filePath(QFileInfo(recording).completeBaseName() + QStringLiteral(".json")));
        (i % 2 == 0 ? said : silent).append(recording);
    }
    const QString upload = RecordingTempFiles::newTempFileURL(dir.path(), id, QStringLiteral("upload"), QStringLiteral("multipart"));
    touch(upload);
    QStringList offered;
    const auto keep = [&](const QString& path) {
        offered.append(path);
        const QString description = QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".json"));
        EXPECT_TRUE(QFile::exists(description)) << "offered after its description went: " << path.toStdString();
        return said.contains(path);
    };
    // The silent recordings' descriptions, the silent recordings and the upload go: 3 + 3 + 1.
    EXPECT_EQ(RecordingTempFiles::removeOrphanedRecordings(dir.path(), id, [] { return false; }, keep), 7);
    offered.sort();
    QStringList recordings = said + silent;
    recordings.sort();
    EXPECT_EQ(offered, recordings) << "each recording, and only recordings, is offered once";
    const auto descriptionOf = [](const QString& path) {
        return QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".json"));
    };
    for (const QString& path : said) {
        EXPECT_TRUE(QFile::exists(path)) << "a kept take was deleted: " << path.toStdString();
        EXPECT_TRUE(QFile::exists(descriptionOf(path))) << "the description of a take that stays was deleted: " << path.toStdString();
    }
    for (const QString& path : silent)
        EXPECT_FALSE(QFile::exists(descriptionOf(path)));
    for (const QString& path : silent)
        EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(upload));
}

// Two profiles of one person share the temporary folder. A start sweeps and offers what its own
// profile left and nothing of the other's, nor a file of the naming before the profile's mark
// (any profile may have left that one).
TEST(RecordingTempFilesTest, AStartTakesOnlyWhatItsOwnProfileLeft)
{
    const QString bundle = QStringLiteral("venkal");
    const QString first = RecordingTempFiles::profileIdentifier(bundle, QStringLiteral("/home/a/.local/share"));
    const QString second = RecordingTempFiles::profileIdentifier(bundle, QStringLiteral("/home/a/profiles/two"));
    EXPECT_NE(first, second);
    EXPECT_EQ(first, RecordingTempFiles::profileIdentifier(bundle, QStringLiteral("/home/a/.local/share/")));
    EXPECT_NE(RecordingTempFiles::tag(first), RecordingTempFiles::tag(bundle));

    QTemporaryDir dir;
    const QString ownTake = RecordingTempFiles::newRecordingURL(dir.path(), first);
    const QString ownUpload = RecordingTempFiles::newTempFileURL(dir.path(), first, QStringLiteral("upload"), QStringLiteral("multipart"));
    const QString otherTake = RecordingTempFiles::newRecordingURL(dir.path(), second);
    const QString otherUpload = RecordingTempFiles::newTempFileURL(dir.path(), second, QStringLiteral("upload"), QStringLiteral("multipart"));
    const QString unmarkedTake = RecordingTempFiles::newRecordingURL(dir.path(), bundle);
    const auto descriptionOf = [](const QString& path) {
        return QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".json"));
    };
    for (const QString& take : { ownTake, otherTake, unmarkedTake }) {
        touch(take);
        touch(descriptionOf(take));
    }
    touch(ownUpload);
    touch(otherUpload);

    struct Start {
        const char* profile;
        QString identifier;
        QString take;
        QStringList untouched;
    };
    const Start starts[] = {
        { "the other profile", second, otherTake, { ownTake, descriptionOf(ownTake), unmarkedTake, descriptionOf(unmarkedTake) } },
        { "the profile that left the take", first, ownTake, { unmarkedTake, descriptionOf(unmarkedTake) } },
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.profile);
        QStringList offered;
        // Each start's uploads go, its takes are kept (offered and taken away by the keeper).
        const int removed = RecordingTempFiles::removeOrphanedRecordings(dir.path(), start.identifier, [] { return false; },
            [&](const QString& path) {
                offered.append(path);
                return QFile::remove(path) && QFile::remove(descriptionOf(path));
            });
        EXPECT_EQ(offered, QStringList { start.take });
        EXPECT_EQ(removed, 1) << "its upload";
        for (const QString& path : start.untouched)
            EXPECT_TRUE(QFile::exists(path)) << "another profile's file went: " << path.toStdString();
    }
    EXPECT_FALSE(QFile::exists(ownUpload));
    EXPECT_FALSE(QFile::exists(otherUpload));
}

// The same profile started through a symlink, a relative XDG folder or with a trailing slash must
// find its own take: every spelling of one folder gives one mark, and another folder another.
TEST(RecordingTempFilesTest, EverySpellingOfOneProfileFolderGivesOneMark)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString real = root.filePath(QStringLiteral("real/share"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("other"))));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("real")), root.filePath(QStringLiteral("link"))));

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.filePath(QStringLiteral("other"))));
    struct Restore {
        QString path;
        ~Restore() { QDir::setCurrent(path); }
    } restore { previous };

    const QString bundle = QStringLiteral("venkal");
    const QString mark = RecordingTempFiles::profileIdentifier(bundle, real + QStringLiteral("/venkal"));
    const struct {
        const char* spelling;
        QString folder;
    } sameProfile[] = {
        { "through a symlink", root.filePath(QStringLiteral("link/share/venkal")) },
        { "relative to the working folder", QStringLiteral("../link/share/venkal") },
        { "with a trailing slash", real + QStringLiteral("/venkal/") },
        { "with a doubled slash and a dot", root.filePath(QStringLiteral("real//share/./venkal")) },
    };
    for (const auto& row : sameProfile) {
        SCOPED_TRACE(row.spelling);
        EXPECT_EQ(RecordingTempFiles::profileIdentifier(bundle, row.folder), mark) << row.folder.toStdString();
    }

    // Made only after the mark was taken: the first start and every later one agree.
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/venkal")));
    EXPECT_EQ(RecordingTempFiles::profileIdentifier(bundle, root.filePath(QStringLiteral("link/share/venkal"))), mark);
    EXPECT_EQ(RecordingTempFiles::profileIdentifier(bundle, real + QStringLiteral("/venkal")), mark);

    EXPECT_NE(RecordingTempFiles::profileIdentifier(bundle, root.filePath(QStringLiteral("other/venkal"))), mark);
}
