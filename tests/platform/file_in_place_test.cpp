#include "platform/system/files/file_in_place.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace venkal {
namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Anything but a plain file of ours in the place is never opened, so nothing is changed
// through it: a link (its target stays as it was), a folder, a pipe, nothing at all.
TEST(FileInPlace, OpensOnlyAPlainFileStandingThere)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    putBytes(target, "not ours");
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : { link, folder, pipe, dir.filePath(QStringLiteral("absent")) })
        EXPECT_FALSE(FileInPlace::open(path)) << path.toStdString();
    EXPECT_EQ(bytesOf(target), QByteArray("not ours"));
}

// Read and changed where it stands: a part read at an offset, a part written over, the tail
// cut; the end of the file reads as 0 bytes.
TEST(FileInPlace, ReadsWritesAndCutsWhereTheFileStands)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("take"));
    putBytes(path, "0123456789");
    std::optional<FileInPlace> opened = FileInPlace::open(path);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->size(), 10);
    char part[4] {};
    EXPECT_EQ(opened->readAt(part, 4, 3), 4);
    EXPECT_EQ(QByteArray(part, 4), QByteArray("3456"));
    EXPECT_EQ(opened->readAt(part, 4, 10), 0);
    EXPECT_TRUE(opened->writeAt(QByteArray("ab"), 1));
    EXPECT_TRUE(opened->resize(7));
    EXPECT_EQ(opened->size(), 7);
    FileInPlace moved = std::move(*opened);
    opened.reset();
    EXPECT_EQ(moved.size(), 7) << "still open once moved";
    EXPECT_EQ(bytesOf(path), QByteArray("0ab3456"));
}

} // namespace
} // namespace venkal
