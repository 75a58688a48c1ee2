#include "audio/recording/recording_temp_files.h"

#include "platform/system/files/app_folders.h"
#include "platform/system/process/info_dictionary.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRecordingTempFiles, "venkal.audio")

namespace venkal::RecordingTempFiles {

namespace {

QString prefix(const QString& bundleIdentifier)
{
    return QStringLiteral("venkal-") + tag(bundleIdentifier) + QLatin1Char('-');
}

// A file that a live recording writes carries an exclusive lock; taking the lock here
// without waiting tells whether anyone still holds it.
bool isHeldOpen(const QString& path)
{
    const QByteArray native = path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

}  // namespace

QString tag(const QString& bundleIdentifier)
{
    QString result;
    const QString lowered = bundleIdentifier.toLower();
    result.reserve(lowered.size());
    for (const QChar c : lowered)
        result.append(c.isLetterOrNumber() ? c : QLatin1Char('-'));
    return result;
}

QString newTempFileURL(const QString& directory, const QString& bundleIdentifier, const QString& kind,
    const QString& extension)
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString name = prefix(bundleIdentifier) + kind + QLatin1Char('-') + uuid + QLatin1Char('.') + extension;
    return QDir(directory).filePath(name);
}

QString newRecordingURL(const QString& directory, const QString& bundleIdentifier)
{
    return newTempFileURL(directory, bundleIdentifier, QStringLiteral("recording"), QStringLiteral("wav"));
}

int removeOrphanedRecordings(const QString& directory, const QString& bundleIdentifier,
    const std::function<bool()>& anotherInstanceRunning, const std::function<bool(const QString& recordingPath)>& keep)
{
    if (anotherInstanceRunning && anotherInstanceRunning())
        return 0;
    const QDir dir(directory);
    if (!dir.exists())
        return 0;
    const QString start = prefix(bundleIdentifier);
    int removed = 0;
    // Named ours before anything is asked of a file: the temporary folder is shared, often with
    // thousands of others' files, and this runs at every launch. The name is compared as it
    // stands, not through a name filter: a filter is a text pattern compiled, and this start
    // then needs nothing of the pattern library.
    struct Ours {
        QString name;
        QString kind;
        bool recording = false;
    };
    QList<Ours> ours;
    QDirIterator entries(directory, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString name = entries.nextFileInfo().fileName();
        if (!name.startsWith(start))
            continue;
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot >= 0 ? name.left(dot) : name;
        if (stem.size() < 37)
            continue;
        if (QUuid::fromString(stem.right(36)).isNull())
            continue;
        // The name is ours (kind and identifier), never anything the user said.
        const QString kind = stem.mid(start.size(), stem.size() - start.size() - 37);
        ours.append({ name, kind, kind == QLatin1String("recording") && name.endsWith(QLatin1String(".wav")) });
    }
    // Recordings first: what each was for is written beside it, and goes after it.
    std::stable_partition(ours.begin(), ours.end(), [](const Ours& file) { return file.recording; });
    // What a recording that stays where it is was for (its account, its kind, its dictation)
    // stays beside it: without it a later start would keep the take as another dictation.
    QSet<QString> staying;
    const auto stemOf = [](const QString& name) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        return dot >= 0 ? name.left(dot) : name;
    };
    for (const Ours& file : ours) {
        const QString path = dir.filePath(file.name);
        if (isHeldOpen(path))
            continue;
        if (!file.recording && staying.contains(stemOf(file.name)))
            continue;
        if (file.recording && keep && keep(path)) {
            if (QFileInfo::exists(path)) {
                staying.insert(stemOf(file.name));
                qCWarning(lcRecordingTempFiles).noquote()
                    << QStringLiteral("a recording an earlier run left stays where it is, with its description: %1").arg(file.name);
            } else {
                qCInfo(lcRecordingTempFiles).noquote()
                    << QStringLiteral("kept a recording an earlier run left: %1").arg(file.name);
            }
            continue;
        }
        if (QFile::remove(path)) {
            ++removed;
            qCWarning(lcRecordingTempFiles).noquote()
                << QStringLiteral("removed a file an earlier run left behind (%1): %2")
                       .arg(file.kind.isEmpty() ? QStringLiteral("temporary") : file.kind, file.name);
        }
    }
    // A start that found nothing says so too, at the debug level an ordinary start keeps quiet:
    // whoever reads the log (or waits on it) knows the sweep ran, not only that it found something.
    const QString swept = QStringLiteral("swept the temporary folder for what an earlier run of this profile left: %1 of %2 removed")
                              .arg(removed)
                              .arg(ours.size());
    if (ours.isEmpty())
        qCDebug(lcRecordingTempFiles).noquote() << swept;
    else
        qCInfo(lcRecordingTempFiles).noquote() << swept;
    return removed;
}

QString applicationBundleIdentifier()
{
    const auto identifier = InfoDictionary::main().bundleIdentifier();
    if (identifier && !identifier->isEmpty())
        return *identifier;
    return QStringLiteral("venkal");
}

QString profileIdentifier(const QString& bundleIdentifier, const QString& dataRoot)
{
    return bundleIdentifier + QLatin1Char('.') + AppFolders::profileMark(dataRoot);
}

QString profileIdentifier()
{
    return profileIdentifier(applicationBundleIdentifier(), AppFolders::applicationSupport());
}

}  // namespace venkal::RecordingTempFiles
