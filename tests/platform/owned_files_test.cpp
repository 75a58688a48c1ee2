#include "platform/system/files/owned_files.h"

#include "tests/support/files/file_permissions.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace venkal {
namespace {

using OwnedFiles::DocumentState;

QByteArray ownedFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OwnedFilesTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // A file outside the application's folder that a link points at.
    QString target() const { return path(QStringLiteral("elsewhere.txt")); }

    QTemporaryDir m_dir;
};

TEST_F(OwnedFilesTest, ReadClassifiesWhatStandsInADocumentsPlaceWithoutFollowingOrWaiting)
{
    ASSERT_TRUE(test::writeFileWithMode(target(), "the target's bytes", 0640));
    ASSERT_TRUE(test::writeFileWithMode(path(QStringLiteral("plain.json")), "[1]"));
    ASSERT_TRUE(test::writeFileWithMode(path(QStringLiteral("empty.json")), ""));
    ASSERT_TRUE(QFile::link(target(), path(QStringLiteral("link.json"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), path(QStringLiteral("dangling.json"))));
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("folder.json"))));
    // A reader would wait forever on a pipe without a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.json"))).constData(), 0600), 0);

    struct Case {
        const char* name;
        DocumentState state;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "missing.json", DocumentState::absent, {} },
        { "missing-folder/x.json", DocumentState::absent, {} },
        { "plain.json", DocumentState::regular, "[1]" },
        { "empty.json", DocumentState::regular, "" },
        { "link.json", DocumentState::notRegular, {} },
        { "dangling.json", DocumentState::notRegular, {} },
        { "folder.json", DocumentState::notRegular, {} },
        { "pipe.json", DocumentState::notRegular, {} },
    };
    for (const Case& c : cases) {
        const OwnedFiles::Document document = OwnedFiles::read(path(QString::fromUtf8(c.name)));
        EXPECT_EQ(document.state, c.state) << c.name;
        EXPECT_EQ(document.bytes, c.bytes) << c.name;
        EXPECT_TRUE(document.bytes.isEmpty() || c.state == DocumentState::regular) << c.name;
    }
    EXPECT_EQ(ownedFileBytes(target()), QByteArray("the target's bytes"));
    EXPECT_EQ(test::fileMode(target()), 0640u);
}

TEST_F(OwnedFilesTest, ADocumentThatCannotBeReadIsUnreadableWithItsReason)
{
    ASSERT_TRUE(test::writeFileWithMode(path(QStringLiteral("locked.json")), "[1]", 0000));
    test::FilePermissionsApply permissions;
    const OwnedFiles::Document document = OwnedFiles::read(path(QStringLiteral("locked.json")));
    EXPECT_EQ(document.state, DocumentState::unreadable);
    EXPECT_EQ(document.error, EACCES);
    EXPECT_FALSE(document.reason().isEmpty());
    EXPECT_TRUE(document.bytes.isEmpty());
}

TEST_F(OwnedFilesTest, MoveAsideRenamesTheLinkItselfAndNeverReplacesAnEarlierCopy)
{
    ASSERT_TRUE(test::writeFileWithMode(target(), "the target's bytes", 0640));
    const QString document = path(QStringLiteral("k.json"));
    ASSERT_TRUE(QFile::link(target(), document));
    ASSERT_TRUE(test::writeFileWithMode(document + QStringLiteral(".corrupt-T"), "an earlier copy"));

    const std::optional<QString> aside = OwnedFiles::moveAside(document, QStringLiteral(".corrupt-T"));
    ASSERT_EQ(aside, document + QStringLiteral(".corrupt-T-2"));
    EXPECT_FALSE(QFileInfo(document).isSymLink() || QFileInfo::exists(document));
    EXPECT_EQ(QFileInfo(*aside).symLinkTarget(), target()) << "the link moved as it stood";
    EXPECT_EQ(ownedFileBytes(document + QStringLiteral(".corrupt-T")), QByteArray("an earlier copy"));
    EXPECT_EQ(ownedFileBytes(target()), QByteArray("the target's bytes"));
    EXPECT_EQ(test::fileMode(target()), 0640u);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::System).size(), 3) << "no copy of the target's bytes";
}

TEST_F(OwnedFilesTest, ReplaceAtomicallyReplacesALinkNeverItsTargetAndWritesOwnerOnly)
{
    ASSERT_TRUE(test::writeFileWithMode(target(), "the target's bytes", 0644));
    const QString document = path(QStringLiteral("k.json"));
    ASSERT_TRUE(QFile::link(target(), document));

    ASSERT_TRUE(OwnedFiles::replaceAtomically(document, "[2]"));
    EXPECT_FALSE(QFileInfo(document).isSymLink());
    EXPECT_EQ(ownedFileBytes(document), QByteArray("[2]"));
    EXPECT_EQ(test::fileMode(document), 0600u);
    EXPECT_EQ(ownedFileBytes(target()), QByteArray("the target's bytes"));
    EXPECT_EQ(test::fileMode(target()), 0644u);
    for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(OwnedFiles::isTemporaryName(name)) << name.toStdString();
}

TEST_F(OwnedFilesTest, StaleTemporariesGoUnlessAWriterStillHoldsThem)
{
    const QString stale = path(QStringLiteral(".k.json.tmp-a1B2c3"));
    const QString held = path(QStringLiteral(".k.json.tmp-ZZZZZZ"));
    const QStringList notOurs { QStringLiteral("k.json"), QStringLiteral(".k.json.tmp-short"),
        QStringLiteral("k.json.tmp-a1B2c3"), QStringLiteral(".k.json.corrupt-20261216T200035Z") };
    ASSERT_TRUE(test::writeFileWithMode(stale, "half a docu"));
    ASSERT_TRUE(test::writeFileWithMode(held, "being written"));
    for (const QString& name : notOurs)
        ASSERT_TRUE(test::writeFileWithMode(path(name), "keep"));
    // A temporary folder of that name is not ours to remove either.
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral(".d.json.tmp-abcdef"))));

    // Another process writing: its own open file description holds the lock.
    const int writer = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(OwnedFiles::removeStaleTemporaries(m_dir.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(held));
    for (const QString& name : notOurs)
        EXPECT_TRUE(QFileInfo::exists(path(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral(".d.json.tmp-abcdef"))).isDir());

    ::close(writer);
    EXPECT_EQ(OwnedFiles::removeStaleTemporaries(m_dir.path()), 1) << "once its writer is gone it is stale too";
    EXPECT_FALSE(QFileInfo::exists(held));
}

// Every domain's start-up sweeps the one defaults folder for dead writers' temporaries. A
// live writer's temporary must never be taken for one, at any moment of its write: a sweep
// running beside a stream of writes loses none of them.
TEST_F(OwnedFilesTest, ASweepBesideAWriterNeverTakesItsTemporary)
{
    const QString document = path(QStringLiteral("standard.json"));
    std::atomic<bool> writing { true };
    std::atomic<int> swept { 0 };
    std::thread sweeper([&] {
        while (writing.load())
            swept += OwnedFiles::removeStaleTemporaries(m_dir.path());
    });
    int failed = 0;
    QString firstFailure;
    for (int write = 0; write < 4000; ++write) {
        const QByteArray bytes = "{\"write\": " + QByteArray::number(write) + "}";
        if (const auto written = OwnedFiles::replaceAtomically(document, bytes); !written) {
            if (failed++ == 0)
                firstFailure = written.error();
        } else if (test::readFile(document) != bytes) {
            ++failed;
        }
    }
    writing = false;
    sweeper.join();
    EXPECT_EQ(failed, 0) << firstFailure.toStdString();
    EXPECT_EQ(swept.load(), 0) << "a live writer's temporary was removed";
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("standard.json") })
        << "no temporary is left behind";
}

TEST_F(OwnedFilesTest, PrivateFoldersAreCreatedAndTightenedToTheOwnerAlone)
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    const QString parent = path(QStringLiteral("Venkal"));
    const QString store = parent + QStringLiteral("/Store");
    ASSERT_TRUE(OwnedFiles::makePrivateFolder(store));
    EXPECT_EQ(test::fileMode(parent), 0700u) << "every folder it creates";
    EXPECT_EQ(test::fileMode(store), 0700u);

    ASSERT_EQ(::chmod(QFile::encodeName(store).constData(), 0755), 0);
    ASSERT_TRUE(OwnedFiles::makePrivateFolder(store));
    EXPECT_EQ(test::fileMode(store), 0700u) << "an existing folder is tightened";
    EXPECT_EQ(test::fileMode(m_dir.path()), 0755u) << "nothing above what it was asked for";

    ASSERT_TRUE(test::writeFileWithMode(path(QStringLiteral("file")), "x"));
    EXPECT_FALSE(OwnedFiles::makePrivateFolder(path(QStringLiteral("file"))));
}

// Tightening takes rights from the group and others, never gives the owner one: a folder the
// user made read-only stays so, and saving there fails, saying why.
TEST_F(OwnedFilesTest, TighteningNeverWidensWhatTheOwnerSet)
{
    struct Case {
        unsigned found;
        unsigned tightened;
        bool writable;
    };
    const Case cases[] = {
        { 0755, 0700, true },
        { 0750, 0700, true },
        { 02770, 0700, true },
        { 0700, 0700, true },
        { 0500, 0500, false },
        { 0555, 0500, false },
        { 0711, 0700, true },
        { 0300, 0300, true },
    };
    for (const Case& c : cases) {
        const QString folder = path(QStringLiteral("folder-%1").arg(c.found, 0, 8));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.found), 0);
        const Result<Done, QString> made = OwnedFiles::makePrivateFolder(folder);
        EXPECT_EQ(test::fileMode(folder), c.tightened) << std::oct << c.found;
        EXPECT_EQ(bool(made), c.writable) << std::oct << c.found;
        if (!made) {
            EXPECT_TRUE(made.error().contains(folder)) << made.error().toStdString();
            EXPECT_TRUE(made.error().contains(QStringLiteral("mode 0500"))) << made.error().toStdString();
            test::FilePermissionsApply permissions;
            EXPECT_FALSE(OwnedFiles::replaceAtomically(folder + QStringLiteral("/doc.json"), "{}"));
            EXPECT_EQ(test::fileMode(folder), c.tightened) << "a failed write widens nothing either";
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    }
}

// A reader that keeps what it read trusts it while the identity stands: whatever writes the
// file (a rename over it with the same bytes, a rewrite in place of the same size) changes it.
TEST_F(OwnedFilesTest, AFilesIdentityChangesWithEveryWriteWhateverItsBytes)
{
    const QString document = path(QStringLiteral("doc.json"));
    ASSERT_TRUE(OwnedFiles::replaceAtomically(document, "[1,2,3]"));
    const OwnedFiles::Document read = OwnedFiles::read(document);
    ASSERT_EQ(read.state, DocumentState::regular);
    EXPECT_EQ(OwnedFiles::identify(document), std::optional(read.identity)) << "the file that was read";
    EXPECT_EQ(OwnedFiles::identify(document), std::optional(read.identity)) << "nothing wrote it";

    ASSERT_TRUE(OwnedFiles::replaceAtomically(document, "[1,2,3]"));
    const std::optional<OwnedFiles::FileIdentity> renamedOver = OwnedFiles::identify(document);
    ASSERT_TRUE(renamedOver);
    EXPECT_NE(*renamedOver, read.identity) << "the same bytes renamed over it";

    // The file system stamps times from a clock of a few milliseconds' tick: a rewrite in
    // place within the same tick is not told apart (documented on FileIdentity). The rewrite
    // comes once a file written beside it gets a later stamp than the rename's.
    const auto modified = [](const QString& file) {
        struct stat status {};
        return ::stat(QFile::encodeName(file).constData(), &status) == 0
            ? std::optional(std::pair(status.st_mtim.tv_sec, status.st_mtim.tv_nsec))
            : std::nullopt;
    };
    const auto renamedAt = modified(document);
    ASSERT_TRUE(renamedAt);
    const QString probe = path(QStringLiteral("tick.probe"));
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QFile file(probe);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("x", 1) != 1)
                return false;
            file.close();
            const auto probedAt = modified(probe);
            return probedAt && *probedAt > *renamedAt;
        },
        "the file system's clock to tick past the rename"));
    {
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write("[4,5,6]"), 7);
    }
    const std::optional<OwnedFiles::FileIdentity> inPlace = OwnedFiles::identify(document);
    ASSERT_TRUE(inPlace);
    EXPECT_EQ(inPlace->size, renamedOver->size);
    EXPECT_NE(*inPlace, *renamedOver) << "rewritten in place, same size";

    ASSERT_TRUE(QFile::link(document, path(QStringLiteral("link.json"))));
    EXPECT_EQ(OwnedFiles::identify(path(QStringLiteral("link.json"))), std::nullopt) << "a link is not followed";
    EXPECT_EQ(OwnedFiles::identify(path(QStringLiteral("missing.json"))), std::nullopt);
}

TEST_F(OwnedFilesTest, IdenticalCopyIsFoundByItsBytesAmongTheDocumentsOwnCopiesOnly)
{
    const QString document = path(QStringLiteral("k.json"));
    ASSERT_TRUE(test::writeFileWithMode(document + QStringLiteral(".corrupt-A"), "same size!"));
    ASSERT_TRUE(test::writeFileWithMode(document + QStringLiteral(".corrupt-B"), "damaged"));
    ASSERT_TRUE(test::writeFileWithMode(path(QStringLiteral("k2.json.corrupt-A")), "the bytes"));
    ASSERT_TRUE(QFile::link(target(), document + QStringLiteral(".corrupt-C")));
    ASSERT_TRUE(test::writeFileWithMode(target(), "the bytes"));

    EXPECT_EQ(OwnedFiles::findIdenticalCopy(document, QStringLiteral(".corrupt-"), "damaged"),
        document + QStringLiteral(".corrupt-B"));
    EXPECT_EQ(OwnedFiles::findIdenticalCopy(document, QStringLiteral(".corrupt-"), "same size?"), std::nullopt);
    EXPECT_EQ(OwnedFiles::findIdenticalCopy(document, QStringLiteral(".corrupt-"), "the bytes"), std::nullopt)
        << "another document's copy, and a link, are not this document's copies";
}

} // namespace
} // namespace venkal
