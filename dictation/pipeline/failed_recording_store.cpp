#include "dictation/pipeline/failed_recording_store.h"

#include "platform/system/files/owned_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <sys/stat.h>

#include <algorithm>

namespace venkal {
namespace {

QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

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

std::optional<QString> FailedRecordingStore::keep(
    const QString& recordingPath, const QUuid& dictationID, const QDateTime& now, const QJsonObject& about)
{
    if (m_folder.isEmpty() || dictationID.isNull() || !QFileInfo(recordingPath).isFile())
        return std::nullopt;
    if (!OwnedFiles::makePrivateFolder(m_folder))
        return std::nullopt;
    const QString suffix = QFileInfo(recordingPath).suffix().isEmpty() ? QStringLiteral("wav") : QFileInfo(recordingPath).suffix();
    const QString kept = QDir(m_folder).filePath(idText(dictationID) + QLatin1Char('.') + suffix);
    if (QFileInfo(kept).absoluteFilePath() == QFileInfo(recordingPath).absoluteFilePath())
        return kept;
    prune(kMaximumRecordings - 1, now);
    QFile::remove(kept);
    if (!QFile::rename(recordingPath, kept)) {
        if (!QFile::copy(recordingPath, kept))
            return std::nullopt;
        QFile::remove(recordingPath);
    }
    // The person's voice: readable by the owner alone, whatever the umask made of the copy.
    if (::chmod(QFile::encodeName(kept).constData(), 0600) != 0) {
        QFile::remove(kept);
        return std::nullopt;
    }
    QFile file(kept);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(now, QFileDevice::FileModificationTime);
    // What the recording was for; without it the recording is still kept (and offered as a
    // dictation).
    if (!about.isEmpty())
        OwnedFiles::replaceAtomically(descriptionPath(kept), QJsonDocument(about).toJson(QJsonDocument::Compact));
    prune(kMaximumRecordings, now);
    return QFileInfo::exists(kept) ? std::optional(kept) : std::nullopt;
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

void FailedRecordingStore::prune(int keepAtMost, const QDateTime& now)
{
    const QDateTime cutoff = now.addSecs(-kMaximumAgeSeconds);
    int kept = 0;
    for (const QString& path : recordings()) {
        const QDateTime modified = QFileInfo(path).lastModified();
        if (!modified.isValid() || modified < cutoff || kept >= std::max(0, keepAtMost)) {
            QFile::remove(descriptionPath(path));
            QFile::remove(path);
        } else
            ++kept;
    }
}

} // namespace venkal
