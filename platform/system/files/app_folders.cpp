#include "platform/system/files/app_folders.h"

#include "platform/system/process/info_dictionary.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

}  // namespace venkal::AppFolders
