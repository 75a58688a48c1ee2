#include "platform/system/files/owned_files.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace venkal::OwnedFiles {
namespace {

const QByteArray temporaryMarker = QByteArrayLiteral(".tmp-");
// The attribute that holds a file's mark (see replaceAtomically).
constexpr const char* markAttribute = "user.venkal.recordHeld";
constexpr qsizetype longestMark = 256;
constexpr int temporaryRandomLength = 6; // mkostemp's XXXXXX

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString describeFailure(const QString& what, const QString& path, int error)
{
    return QStringLiteral("%1 “%2”: %3.").arg(what, path, errnoText(error));
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* cursor = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, cursor, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        cursor += written;
        left -= written;
    }
    return true;
}

// Reads an open file to its end; false on a read error (errno set).
bool readAll(int fd, QByteArray& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            return true;
        bytes.append(buffer, count);
    }
}

// After a rename the folder entry must reach the disk as well, or a crash can bring back
// the old document.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray(slash == 0 ? "/" : "") : path.left(slash);
}

// Renames without replacing what is at `to`. Falls back to a hard link (which, on Linux,
// links a symbolic link itself) where the filesystem does not know RENAME_NOREPLACE.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // A folder cannot be linked: a checked rename, the best the filesystem allows.
    struct stat existing { };
    if (::lstat(to.constData(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

} // namespace

QString Document::reason() const
{
    switch (state) {
    case DocumentState::notRegular:
        return QStringLiteral("it is not a regular file");
    case DocumentState::unreadable:
        return errnoText(error);
    case DocumentState::absent:
    case DocumentState::regular:
        break;
    }
    return {};
}

Document read(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    Document document;
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return document;
        struct stat info { };
        if (error == ELOOP || error == ENXIO || (::lstat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))) {
            document.state = DocumentState::notRegular;
            return document;
        }
        document.state = DocumentState::unreadable;
        document.error = error;
        return document;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        document.state = DocumentState::unreadable;
        document.error = errno;
        ::close(fd);
        return document;
    }
    if (!S_ISREG(info.st_mode)) {
        document.state = DocumentState::notRegular;
        ::close(fd);
        return document;
    }
    if (info.st_size > 0)
        document.bytes.reserve(static_cast<qsizetype>(info.st_size));
    if (!readAll(fd, document.bytes)) {
        document.state = DocumentState::unreadable;
        document.error = errno;
        document.bytes.clear();
        ::close(fd);
        return document;
    }
    char mark[longestMark];
    const ssize_t markSize = ::fgetxattr(fd, markAttribute, mark, sizeof mark);
    if (markSize > 0)
        document.mark = QString::fromUtf8(mark, markSize);
    ::close(fd);
    document.state = DocumentState::regular;
    document.identity = identityOf(info);
    return document;
}

FileIdentity identityOf(const struct ::stat& info)
{
    return FileIdentity { quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
        qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
        qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec };
}

std::optional<FileIdentity> identify(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return identityOf(info);
}

std::optional<QString> moveAside(const QString& path, const QString& suffix)
{
    const QByteArray from = QFile::encodeName(path);
    // Bounded so a folder that refuses every name cannot keep us here.
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString candidate = path + suffix + (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt));
        if (renameNoReplace(from, QFile::encodeName(candidate))) {
            syncFolder(folderOf(from));
            return candidate;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> writeNew(const QString& path, const QByteArray& bytes, bool* nameTaken)
{
    if (nameTaken)
        *nameTaken = false;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (nameTaken)
            *nameTaken = errno == EEXIST;
        return std::nullopt;
    }
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(name.constData());
        return std::nullopt;
    }
    return path;
}

namespace {

// The random part of a temporary's name, as mkostemp makes it.
QByteArray randomNamePart()
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray part(temporaryRandomLength, '\0');
    for (char& c : part)
        c = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return part;
}

// A temporary that gets its name only once it is written and locked. A temporary made by
// name is unlocked for a moment after it appears, and a sweep run then (another domain's
// start-up in this folder, another process's) takes it for a dead writer's and removes it:
// the rename then fails and the write is lost. Empty when the file system cannot make an
// unnamed file or the process cannot name one; the caller writes by name then.
std::optional<QByteArray> writeUnnamedThenName(const QByteArray& target, const QByteArray& bytes, int& fd, int& error)
{
    const QByteArray folder = folderOf(target);
    fd = ::open(folder.isEmpty() ? "." : folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        error = errno;
        return QByteArray();
    }
    const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    const qsizetype slash = target.lastIndexOf('/');
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray temporary = target;
        temporary.insert(slash + 1, '.');
        temporary.append(temporaryMarker + randomNamePart());
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) == 0)
            return temporary;
        if (errno != EEXIST)
            break;
    }
    ::close(fd);
    fd = -1;
    return std::nullopt;
}

} // namespace

Result<Done, QString> replaceAtomically(const QString& path, const QByteArray& bytes, const QString& mark)
{
    const QByteArray target = QFile::encodeName(path);
    int fd = -1;
    int error = 0;
    std::optional<QByteArray> named = writeUnnamedThenName(target, bytes, fd, error);
    bool ok = named && !named->isEmpty();
    QByteArray temporary = named.value_or(QByteArray());
    if (!named) {
        temporary = target;
        const qsizetype slash = temporary.lastIndexOf('/');
        temporary.insert(slash + 1, '.');
        temporary.append(temporaryMarker + QByteArray(temporaryRandomLength, 'X'));
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return Unexpected { describeFailure(QStringLiteral("Could not create a file beside"), path, errno) };
        // Held until the file is renamed or removed: the start-up clean-up of another process
        // leaves a locked temporary file alone.
        ::flock(fd, LOCK_EX | LOCK_NB);
        ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes);
        error = ok ? 0 : errno;
        if (ok && ::fsync(fd) != 0) {
            ok = false;
            error = errno;
        }
    }
    const QByteArray markBytes = mark.toUtf8();
    // Without the attribute the file names no mark, as a file of an older build: its reader
    // takes it as holding nothing it cannot see for itself.
    if (ok && !markBytes.isEmpty() && markBytes.size() <= longestMark)
        ::fsetxattr(fd, markAttribute, markBytes.constData(), size_t(markBytes.size()), 0);
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok && !temporary.isEmpty())
        ::unlink(temporary.constData());
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok)
        return Unexpected { describeFailure(QStringLiteral("Could not write"), path, error) };
    syncFolder(folderOf(target));
    return Done {};
}

bool isTemporaryName(const QString& fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    const qsizetype marker = name.lastIndexOf(temporaryMarker);
    return name.startsWith('.') && marker > 1 && name.size() - marker - temporaryMarker.size() == temporaryRandomLength;
}

int removeStaleTemporaries(const QString& folder)
{
    const QByteArray folderName = QFile::encodeName(folder);
    DIR* directory = ::opendir(folderName.constData());
    if (!directory)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!isTemporaryName(name))
            continue;
        const QByteArray path = folderName + '/' + entry->d_name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info { };
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(directory);
    return removed;
}

void tightenFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info { };
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid()) {
        const mode_t mode = info.st_mode & 07777;
        if ((mode & 0700) != mode)
            ::fchmod(fd, mode & 0700);
    }
    ::close(fd);
}

Result<Done, QString> makePrivateFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    QStringList missing;
    QString cursor = clean;
    struct stat info { };
    while (!cursor.isEmpty() && ::stat(QFile::encodeName(cursor).constData(), &info) != 0) {
        if (errno != ENOENT)
            return Unexpected { describeFailure(QStringLiteral("The folder could not be created:"), path, errno) };
        missing.prepend(cursor);
        const qsizetype slash = cursor.lastIndexOf(QLatin1Char('/'));
        cursor = slash <= 0 ? QString() : cursor.left(slash);
    }
    for (const QString& folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return Unexpected { describeFailure(QStringLiteral("The folder could not be created:"), folder, errno) };
    }
    if (::stat(QFile::encodeName(clean).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Unexpected { describeFailure(QStringLiteral("The folder could not be created:"), path, ENOTDIR) };
    tightenFolder(clean);
    if (info.st_uid == ::geteuid() && (info.st_mode & 0300) != 0300)
        return Unexpected { QStringLiteral("The folder “%1” does not let its owner write in it (mode %2); Venkal leaves "
                                           "it as it was set and cannot save there.")
                                .arg(clean)
                                .arg(info.st_mode & 0700, 4, 8, QLatin1Char('0')) };
    return Done {};
}

std::optional<QString> findIdenticalCopy(const QString& path, const QString& suffixPrefix, const QByteArray& bytes)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(slash);
    const QString prefix = path.mid(slash + 1) + suffixPrefix;
    DIR* directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory)
        return std::nullopt;
    std::optional<QString> found;
    while (const dirent* entry = ::readdir(directory)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        const QString candidate = folder + QLatin1Char('/') + name;
        struct stat info { };
        if (::lstat(QFile::encodeName(candidate).constData(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_size != bytes.size())
            continue;
        const Document copy = read(candidate);
        if (copy.state == DocumentState::regular && copy.bytes == bytes) {
            found = candidate;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

std::optional<QString> keepCopyAside(
    const QString& path, const QString& suffixPrefix, const QString& stamp, const QByteArray& bytes, bool* alreadyKept)
{
    std::optional<QString> kept = findIdenticalCopy(path, suffixPrefix, bytes);
    if (alreadyKept)
        *alreadyKept = kept.has_value();
    if (kept)
        return kept;
    const QString base = path + suffixPrefix + stamp;
    // Bounded so a folder that refuses every name cannot keep us here.
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        bool nameTaken = false;
        if (std::optional<QString> written
            = writeNew(attempt == 1 ? base : base + QStringLiteral("-%1").arg(attempt), bytes, &nameTaken))
            return written;
        if (!nameTaken)
            return std::nullopt;
    }
    return std::nullopt;
}

bool endTornLastLine(int descriptor)
{
    struct ::stat info {};
    if (::fstat(descriptor, &info) != 0)
        return false;
    if (info.st_size == 0)
        return true;
    char last = 0;
    ssize_t count = 0;
    do {
        count = ::pread(descriptor, &last, 1, info.st_size - 1);
    } while (count < 0 && errno == EINTR);
    if (count != 1)
        return false;
    return last == '\n' || writeAll(descriptor, QByteArrayLiteral("\n"));
}

} // namespace venkal::OwnedFiles

namespace venkal {

QString StorageProblem::description() const
{
    switch (kind) {
    case Kind::movedAside:
        return QStringLiteral("“%1” was not a regular file (a link or another kind of entry) and was moved aside "
                              "as it stood, to “%2”; Venkal starts from its defaults for it.")
            .arg(fileName, asideName);
    case Kind::keptAside:
        return QStringLiteral("“%1” could be read only in part (%2). Its bytes are kept in “%3”; Venkal goes on "
                              "with what it could read.")
            .arg(fileName, reason, asideName);
    case Kind::keptAsideUnread:
        return QStringLiteral("“%1” could not be read at all (%2). Its bytes are kept in “%3”; Venkal starts from "
                              "its defaults for it.")
            .arg(fileName, reason, asideName);
    case Kind::notWritten:
        return QStringLiteral("“%1” could not be written. %2 The changes are kept in memory for this run, and the "
                              "next change tries again.")
            .arg(fileName, reason);
    case Kind::unreadable:
        break;
    }
    return QStringLiteral("“%1” cannot be read (%2). It is left as it is and not written over; Venkal works from its "
                          "defaults in memory for the rest of this run.")
        .arg(fileName, reason);
}

} // namespace venkal
