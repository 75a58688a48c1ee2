#include "audio/recording/voice_input_failed_audio_retention.h"

#include "platform/system/files/app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace venkal::VoiceInputFailedAudioRetention {

namespace {

bool isKeptRecordingName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^voice-input-[0-9]+-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.[^./]+$"));
    return pattern.match(name).hasMatch();
}

struct KeptFile {
    QString path;
    QString name;
    std::optional<QDateTime> modified;  // none: unreadable, counts as infinitely old
};

std::vector<KeptFile> keptFiles(const QString& folder)
{
    std::vector<KeptFile> files;
    // Regular files only: no hidden files, no links, no folders.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (!isKeptRecordingName(entry.fileName()))
            continue;
        const QDateTime modified = entry.lastModified();
        files.push_back({entry.absoluteFilePath(), entry.fileName(),
                         modified.isValid() ? std::optional<QDateTime>(modified) : std::nullopt});
    }
    return files;
}

void prune(const QString& folder, int retainingAtMost, const QDateTime& now)
{
    const QDateTime cutoff = now.addSecs(-kMaximumAgeSeconds);
    std::vector<KeptFile> remaining;
    for (KeptFile& file : keptFiles(folder)) {
        if (!file.modified || *file.modified < cutoff)
            QFile::remove(file.path);
        else
            remaining.push_back(std::move(file));
    }
    std::sort(remaining.begin(), remaining.end(), [](const KeptFile& a, const KeptFile& b) {
        if (*a.modified != *b.modified)
            return *a.modified > *b.modified;
        return a.name > b.name;
    });
    const size_t keep = static_cast<size_t>(std::max(retainingAtMost, 0));
    for (size_t i = keep; i < remaining.size(); ++i)
        QFile::remove(remaining[i].path);
}

void setModificationTime(const QString& path, const QDateTime& when)
{
    const qint64 milliseconds = when.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(milliseconds / 1000);
    times[1].tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000);
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1000000000;
    }
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);  // failure leaves the copy's own time
}

}  // namespace

QString defaultFolder()
{
    return AppFolders::libraryLogs() + QStringLiteral("/Venkal/failed-audio");
}

std::optional<QString> retain(const QString& sourcePath, const QString& folder, bool isInternalTestMode,
                              const QDateTime& now)
{
    if (!isInternalTestMode)
        return std::nullopt;
    if (!QDir().mkpath(folder))
        return std::nullopt;
    prune(folder, kMaximumFiles - 1, now);

    QString extension = QFileInfo(sourcePath).suffix();
    if (extension.isEmpty())
        extension = QStringLiteral("wav");
    const QString name = QStringLiteral("voice-input-%1-%2.%3")
                             .arg(QString::number(now.toMSecsSinceEpoch()),
                                  QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), extension);
    const QString destination = QDir(folder).filePath(name);
    if (!QFile::copy(sourcePath, destination))
        return std::nullopt;
    setModificationTime(destination, now);

    prune(folder, kMaximumFiles, now);
    if (!QFileInfo::exists(destination))
        return std::nullopt;
    return destination;
}

QStringList retainedFiles(const QString& folder)
{
    QStringList paths;
    for (const KeptFile& file : keptFiles(folder))
        paths.append(file.path);
    return paths;
}

}  // namespace venkal::VoiceInputFailedAudioRetention
