#include "voice-lab/installer/install_preview_layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace venkal {

namespace {

InstallPreviewEntry::Kind installPreviewKind(const QString& path)
{
    if (path.startsWith(QLatin1String("lib/")))
        return InstallPreviewEntry::Kind::module;
    if (path.endsWith(QLatin1String("/VenkalClipboardReader")) || path.endsWith(QLatin1String("/VenkalInputDevices")))
        return InstallPreviewEntry::Kind::helper;
    if (path.endsWith(QLatin1String("/Venkal")))
        return InstallPreviewEntry::Kind::program;
    if (path.endsWith(QLatin1String(".desktop")))
        return InstallPreviewEntry::Kind::desktopEntry;
    if (path.contains(QLatin1String("/icons/")))
        return InstallPreviewEntry::Kind::icon;
    return InstallPreviewEntry::Kind::resource;
}

} // namespace

const QList<InstallPreviewEntry>& InstallPreviewLayout::entries()
{
    static const QList<InstallPreviewEntry> layout = [] {
        QList<InstallPreviewEntry> made;
        for (const QString& path : QStringLiteral(VENKAL_INSTALL_LAYOUT).split(QLatin1Char('|'), Qt::SkipEmptyParts))
            made.append({ installPreviewKind(path), path });
        return made;
    }();
    return layout;
}

QString InstallPreviewLayout::runningPrefix()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

bool InstallPreviewLayout::isPresent(const InstallPreviewEntry& entry, const QString& prefix)
{
    const QFileInfo info(prefix + QLatin1Char('/') + entry.relativePath);
    return entry.isFolder() ? info.isDir() : info.isFile();
}

} // namespace venkal
