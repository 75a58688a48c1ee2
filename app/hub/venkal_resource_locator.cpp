#include "app/hub/venkal_resource_locator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <mutex>
#include <vector>

namespace venkal::VenkalResourceLocator {
namespace {

Q_LOGGING_CATEGORY(lcResources, "com.venkal.resources")

std::mutex& executableOverrideLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<QString>& executableOverride()
{
    static std::optional<QString> path;
    return path;
}

QString executablePath()
{
    {
        std::lock_guard guard(executableOverrideLock());
        if (executableOverride())
            return *executableOverride();
    }
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString executableDirectory()
{
    const QString path = executablePath();
    if (path.isEmpty())
        return {};
    return QFileInfo(path).absolutePath();
}

// The executable's folder and its parent, grandparent, great- and great-great-grandparent,
// nearest first. They need not exist.
std::vector<QString> executableAncestorDirectories()
{
    std::vector<QString> folders;
    QString folder = executableDirectory();
    if (folder.isEmpty())
        return folders;
    for (int i = 0; i < 5; ++i) {
        folders.push_back(folder);
        folder = QDir::cleanPath(folder + QStringLiteral("/.."));
    }
    return folders;
}

bool isDirectory(const QString& path)
{
    return QFileInfo(path).isDir();
}

// The counterpart of the main bundle's resource folder.
std::optional<QString> mainResourceDirectory()
{
    const QString executableFolder = executableDirectory();
    if (executableFolder.isEmpty())
        return std::nullopt;
    for (const QString& candidate : { QDir::cleanPath(executableFolder + QStringLiteral("/../share/venkal")),
             executableFolder + QStringLiteral("/resources") }) {
        if (isDirectory(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> openBundle(const QString& bundleFolder)
{
    const QFileInfo info(bundleFolder);
    if (!info.isReadable() || !info.isExecutable())
        return std::nullopt;
    return info.absoluteFilePath();
}

std::optional<QString> packageResourceBundleDirectory()
{
    std::vector<QString> candidates;
    if (const std::optional<QString> main = mainResourceDirectory())
        candidates.push_back(*main);
    for (QString& folder : executableAncestorDirectories())
        candidates.push_back(std::move(folder));
    const QString bundleName = QString::fromLatin1(resourceBundleName);
    for (const QString& candidate : candidates) {
        const QString bundleFolder = candidate + QLatin1Char('/') + bundleName;
        // The first bundle folder found ends the search, whether or not it can be opened.
        if (isDirectory(bundleFolder))
            return openBundle(bundleFolder);
    }
    return std::nullopt;
}

std::optional<QString> developmentAssetDirectory()
{
    const QByteArray raw = qgetenv("VENKAL_DEV_ASSET_DIR");
    if (raw.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(raw);
    if (decoder.hasError())
        return std::nullopt;
    const QString trimmed = decoded.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return QDir(trimmed).absolutePath();
}

// Resource names are fixed by our code, but some are built from identifiers that arrive
// with backend plans (app icons); a name must never reach outside the resource folders.
bool climbsOut(const QString& relativePath)
{
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

QString join(const QString& folder, const QString& relativePath)
{
    // Plain concatenation: an absolute relativePath stays inside folder.
    return QDir::cleanPath(folder + QLatin1Char('/') + relativePath);
}

} // namespace

std::optional<QUrl> url(const QString& name, const QString& extension)
{
    const QString fileName = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    if (fileName.isEmpty() || climbsOut(fileName))
        return std::nullopt;
    const std::optional<QString> folders[]
        = { mainResourceDirectory(), packageResourceBundleDirectory(), developmentAssetDirectory() };
    for (const std::optional<QString>& folder : folders) {
        if (!folder)
            continue;
        const QString path = join(*folder, fileName);
        if (QFileInfo::exists(path))
            return QUrl::fromLocalFile(path);
    }
    return std::nullopt;
}

std::optional<QUrl> directoryURL(const QString& relativePath)
{
    if (climbsOut(relativePath))
        return std::nullopt;
    const std::optional<QString> folders[]
        = { mainResourceDirectory(), packageResourceBundleDirectory(), developmentAssetDirectory() };
    for (const std::optional<QString>& folder : folders) {
        if (!folder)
            continue;
        const QString path = join(*folder, relativePath);
        if (isDirectory(path))
            return QUrl::fromLocalFile(path);
    }
    return std::nullopt;
}

const std::optional<QString>& module()
{
    static const std::optional<QString> bundle = [] {
        std::vector<QString> candidates;
        if (const std::optional<QString> main = mainResourceDirectory())
            candidates.push_back(*main);
        if (const QString folder = executableDirectory(); !folder.isEmpty())
            candidates.push_back(folder);
        for (const QString& candidate : candidates) {
            if (const std::optional<QString> opened
                = openBundle(candidate + QLatin1Char('/') + QString::fromLatin1(resourceBundleName));
                opened && isDirectory(*opened))
                return opened;
        }
        qCWarning(lcResources) << "unable to find bundle named Venkal_Venkal";
        return std::optional<QString>();
    }();
    return bundle;
}

void setExecutablePathForTesting(std::optional<QString> path)
{
    std::lock_guard guard(executableOverrideLock());
    executableOverride() = std::move(path);
}

} // namespace venkal::VenkalResourceLocator
