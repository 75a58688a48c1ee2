#include "app/design/images/venkal_system_app_icon.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

namespace venkal::VenkalSystemAppIcon {
namespace {

// Desktop files are small; one that is not is no desktop file.
constexpr qint64 kDesktopFileReadLimit = 1024 * 1024;

QIcon iconFromFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || QImageReader(path).read().isNull())
        return {};
    return QIcon(path);
}

QIcon iconFromThemeName(const QString& name)
{
    QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull() && !themed.availableSizes().isEmpty())
        return themed;
    if (!themed.isNull() && !themed.pixmap(QSize(32, 32)).isNull())
        return themed;
    // Applications that install only into the unthemed pixmaps folder.
    for (const QString& extension : {QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("xpm")}) {
        const QString path = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation, QStringLiteral("pixmaps/%1.%2").arg(name, extension));
        if (!path.isEmpty()) {
            QIcon fromFile = iconFromFile(path);
            if (!fromFile.isNull())
                return fromFile;
        }
    }
    return {};
}

}  // namespace

QString desktopFileIconName(const QByteArray& desktopFile)
{
    bool inMainGroup = false;
    for (const QByteArray& rawLine : desktopFile.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const int equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        // "Icon[de]" is a translation, not the key itself.
        if (line.left(equals).trimmed() == "Icon")
            return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return {};
}

QIcon image(const QString& bundleIdentifier)
{
    const QString id = bundleIdentifier.trimmed();
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.contains(QLatin1String("..")))
        return {};
    const QString fileName = id.endsWith(QLatin1String(".desktop")) ? id : id + QStringLiteral(".desktop");
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, fileName);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString iconName = desktopFileIconName(file.read(kDesktopFileReadLimit));
    if (iconName.isEmpty())
        return {};
    if (QFileInfo(iconName).isAbsolute())
        return iconFromFile(iconName);
    // A theme name never holds a path; some files add an extension to it all the same.
    if (iconName.contains(QLatin1Char('/')))
        return {};
    QString themeName = iconName;
    for (const QString& extension : {QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm")}) {
        if (themeName.endsWith(extension))
            themeName.chop(extension.size());
    }
    return iconFromThemeName(themeName);
}

}  // namespace venkal::VenkalSystemAppIcon
