#include "platform/system/files/app_folders.h"

#include "platform/system/process/info_dictionary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace venkal::AppFolders {
namespace {

QString bundleFolderName()
{
    return InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
}

// XDG_STATE_HOME has no QStandardPaths location in Qt 6.4.
QString stateHome()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_STATE_HOME");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QDir::homePath() + QStringLiteral("/.local/state");
}

// One profile reached through a symlink, a relative XDG folder or a trailing slash must give one
// mark, or a start never finds what its own profile left. The folder may not exist yet on a
// first start: its nearest existing parent is resolved and the rest kept, so the mark stays the
// same once the folder is made.
QString resolvedFolder(const QString& folder)
{
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    while (!existing.isEmpty()) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty()) {
            missing.prepend(canonical);
            return QDir::cleanPath(missing.join(QLatin1Char('/')));
        }
        const QFileInfo info(existing);
        if (info.fileName().isEmpty())
            break;
        missing.prepend(info.fileName());
        existing = info.path();
    }
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

}  // namespace


QString applicationSupport()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString ledgerFilePath(const QString& relativePath)
{
    QString folder = applicationSupport();
    if (folder.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
            return {};
        folder = runtime;
    }
    return QDir(folder).filePath(relativePath);
}

QString libraryLogs()
{
    return stateHome() + QLatin1Char('/') + bundleFolderName() + QStringLiteral("/logs");
}

QString defaultsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + bundleFolderName();
}

QString runtimeState()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString root = !runtime.isEmpty() && QDir::isAbsolutePath(runtime) ? QDir::cleanPath(runtime) : stateHome();
    return root + QLatin1Char('/') + bundleFolderName();
}

QString temporary()
{
    return QDir::tempPath();
}

QString profileMark(const QString& folder)
{
    // Enough that two profiles of one person never share a mark, short enough to keep names
    // made with it readable.
    const QByteArray digest
        = QCryptographicHash::hash(resolvedFolder(folder).toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    return QString::fromLatin1(digest);
}

}  // namespace venkal::AppFolders
