#include "dictation/pipeline/failed_recording_store.h"

#include "platform/system/files/owned_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>

namespace venkal {
namespace {

QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

// The names of the copies in progress: a Send again's (see the pipeline) and a keep's.
const auto kSendingPrefix = QLatin1String(".sending-");
const auto kKeepingPrefix = QLatin1String(".keeping-");

} // namespace

int FailedRecordingStore::copyWhole(const QString& source, const QString& target)
{
    const QByteArray from = QFile::encodeName(source);
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return errno;
    const QFileInfo info(target);
    QByteArray pattern = QFile::encodeName(info.dir().filePath(kKeepingPrefix + info.fileName() + QStringLiteral(".XXXXXX")));
    const int out = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (out < 0) {
        const int failure = errno;
        ::close(in);
        return failure;
    }
    int failure = 0;
    char buffer[64 * 1024];
    while (failure == 0) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno != EINTR)
                failure = errno;
            continue;
        }
        if (got == 0)
            break;
        for (ssize_t written = 0; written < got && failure == 0;) {
            const ssize_t put = ::write(out, buffer + written, size_t(got - written));
            if (put < 0) {
                if (errno != EINTR)
                    failure = errno;
            } else
                written += put;
        }
    }
    ::close(in);
    // A full disk may tell only here, when the data meets it.
    if (failure == 0 && ::fsync(out) != 0)
        failure = errno;
    if (::close(out) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(pattern.constData(), QFile::encodeName(target).constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(pattern.constData());
        return failure;
    }
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

namespace {

bool keptInFolderName(char32_t character)
{
    return (character >= U'A' && character <= U'Z') || (character >= U'a' && character <= U'z')
        || (character >= U'0' && character <= U'9') || character == U'.' || character == U'_' || character == U'-';
}

} // namespace

FailedRecordingStore::FailedRecordingStore(QString folder)
    : m_folder(std::move(folder))
{
}

QString FailedRecordingStore::accountFolderName(const std::optional<QString>& dataNamespace)
{
    const QString source = dataNamespace.value_or(QStringLiteral("local"));
    QString name;
    name.reserve(source.size());
    for (qsizetype index = 0; index < source.size(); ++index) {
        const QChar unit = source.at(index);
        if (unit.isHighSurrogate() && index + 1 < source.size() && source.at(index + 1).isLowSurrogate())
            ++index;
        name.append(keptInFolderName(unit.unicode()) ? unit : QLatin1Char('_'));
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("account"));
    return name;
}

std::optional<QString> FailedRecordingStore::keep(const QString& recordingPath, const QUuid& dictationID,
    const QDateTime& now, const QJsonObject& about, int* error, int* displaced)
{
    auto fails = [error](int reason) -> std::optional<QString> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (m_folder.isEmpty() || dictationID.isNull())
        return fails(0);
    // A take sent again that fails again is the same take, kept again in its place: it takes
    // no room from another, and the file it replaces is renamed over, never removed first.
    const std::optional<QString> keptBefore = recording(dictationID);
    const bool alreadyKept = keptBefore.has_value();
    // When its working copy cannot take that place (gone, or no room on the disk for what it
    // was for), the take kept before holds the same words and stays kept as it is; the copy goes.
    const auto keptAsItWas = [&](int reason) -> std::optional<QString> {
        if (!keptBefore || !QFileInfo(*keptBefore).isFile())
            return fails(reason);
        if (QFileInfo(*keptBefore).absoluteFilePath() != QFileInfo(recordingPath).absoluteFilePath())
            QFile::remove(recordingPath);
        if (displaced)
            *displaced = 0;
        return keptBefore;
    };
    if (!QFileInfo(recordingPath).isFile())
        return keptAsItWas(0);
    if (!OwnedFiles::makePrivateFolder(m_folder))
        return fails(EACCES);
    const QString suffix = QFileInfo(recordingPath).suffix().isEmpty() ? QStringLiteral("wav") : QFileInfo(recordingPath).suffix();
    const QString kept = QDir(m_folder).filePath(idText(dictationID) + QLatin1Char('.') + suffix);
    if (QFileInfo(kept).absoluteFilePath() == QFileInfo(recordingPath).absoluteFilePath())
        return kept;
    if (displaced)
        *displaced = 0;
    const int madeRoom = alreadyKept ? 0 : prune(kMaximumRecordings - 1, now);
    if (!alreadyKept)
        QFile::remove(kept);
    // What the recording was for, first: a recording kept without it would be sent as a plain
    // dictation, whatever it was.
    const QString description = descriptionPath(kept);
    if (!about.isEmpty()) {
        errno = 0;
        if (!OwnedFiles::replaceAtomically(description, QJsonDocument(about).toJson(QJsonDocument::Compact)))
            return keptAsItWas(errno != 0 ? errno : EIO);
    } else
        QFile::remove(description);
    const QByteArray source = QFile::encodeName(recordingPath);
    if (::rename(source.constData(), QFile::encodeName(kept).constData()) != 0) {
        if (const int failure = copyWhole(recordingPath, kept); failure != 0) {
            if (!alreadyKept)
                QFile::remove(description);
            return keptAsItWas(failure);
        }
        ::unlink(source.constData());
    }
    // The person's voice: readable by the owner alone, whatever the umask made of the file.
    if (::chmod(QFile::encodeName(kept).constData(), 0600) != 0) {
        const int failure = errno;
        QFile::remove(kept);
        QFile::remove(description);
        return fails(failure);
    }
    QFile file(kept);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(now, QFileDevice::FileModificationTime);
    prune(kMaximumRecordings, now);
    if (!QFileInfo::exists(kept))
        return fails(ENOENT);
    if (displaced)
        *displaced = madeRoom;
    return kept;
}

int FailedRecordingStore::takeOver(const FailedRecordingStore& other, const QDateTime& now, int* displaced)
{
    if (displaced)
        *displaced = 0;
    const QStringList theirs = other.recordings();
    if (theirs.isEmpty() || m_folder.isEmpty() || !OwnedFiles::makePrivateFolder(m_folder))
        return 0;
    int moved = 0;
    for (const QString& path : theirs) {
        const QString kept = QDir(m_folder).filePath(QFileInfo(path).fileName());
        if (QFileInfo::exists(kept))
            continue;
        const QString theirDescription = other.descriptionPath(path);
        const QString description = descriptionPath(kept);
        // The description first: a recording that arrives without it would be sent as a plain
        // dictation.
        if (QFileInfo::exists(theirDescription)
            && ::rename(QFile::encodeName(theirDescription).constData(), QFile::encodeName(description).constData()) != 0)
            continue;
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0) {
            if (QFileInfo::exists(description))
                ::rename(QFile::encodeName(description).constData(), QFile::encodeName(theirDescription).constData());
            continue;
        }
        ++moved;
    }
    const int removed = prune(kMaximumRecordings, now);
    if (displaced)
        *displaced = removed;
    return moved;
}

void FailedRecordingStore::tidy(const QDateTime& now)
{
    const QFileInfoList hidden = QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : hidden) {
        if (file.fileName().startsWith(kSendingPrefix) || file.fileName().startsWith(kKeepingPrefix))
            QFile::remove(file.absoluteFilePath());
    }
    OwnedFiles::removeStaleTemporaries(m_folder);
    prune(kMaximumRecordings, now);
}

std::optional<QString> FailedRecordingStore::recording(const QUuid& dictationID) const
{
    const QString prefix = idText(dictationID) + QLatin1Char('.');
    for (const QString& path : recordings()) {
        if (QFileInfo(path).fileName().startsWith(prefix))
            return path;
    }
    return std::nullopt;
}

bool FailedRecordingStore::remove(const QUuid& dictationID)
{
    const std::optional<QString> path = recording(dictationID);
    if (!path)
        return false;
    QFile::remove(descriptionPath(*path));
    return QFile::remove(*path);
}

QString FailedRecordingStore::descriptionPath(const QString& recordingPath) const
{
    return QDir(m_folder).filePath(QFileInfo(recordingPath).completeBaseName() + QStringLiteral(".json"));
}

QList<FailedRecordingStore::Kept> FailedRecordingStore::kept() const
{
    QList<Kept> all;
    for (const QString& path : recordings()) {
        Kept kept;
        kept.dictationID = QUuid::fromString(QFileInfo(path).completeBaseName());
        kept.path = path;
        kept.keptAt = QFileInfo(path).lastModified();
        const OwnedFiles::Document description = OwnedFiles::read(descriptionPath(path));
        if (description.state == OwnedFiles::DocumentState::regular)
            kept.about = QJsonDocument::fromJson(description.bytes).object();
        all << kept;
    }
    return all;
}

QStringList FailedRecordingStore::recordings() const
{
    QFileInfoList files = QDir(m_folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    // Only the names this store gives count: "<uuid>.<ext>", the descriptions beside them not.
    files.erase(std::remove_if(files.begin(), files.end(),
                    [](const QFileInfo& file) {
                        return QUuid::fromString(file.completeBaseName()).isNull() || file.suffix() == QLatin1String("json");
                    }),
        files.end());
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime left = a.lastModified();
        const QDateTime right = b.lastModified();
        return left != right ? left > right : a.fileName() > b.fileName();
    });
    QStringList paths;
    for (const QFileInfo& file : files)
        paths << file.absoluteFilePath();
    return paths;
}

int FailedRecordingStore::prune(int keepAtMost, const QDateTime& now)
{
    const QDateTime cutoff = now.addSecs(-kMaximumAgeSeconds);
    int kept = 0;
    int overTheCount = 0;
    for (const QString& path : recordings()) {
        const QDateTime modified = QFileInfo(path).lastModified();
        const bool tooOld = !modified.isValid() || modified < cutoff;
        if (tooOld || kept >= std::max(0, keepAtMost)) {
            QFile::remove(descriptionPath(path));
            if (QFile::remove(path) && !tooOld)
                ++overTheCount;
        } else
            ++kept;
    }
    return overTheCount;
}

} // namespace venkal
