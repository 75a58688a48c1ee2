#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>

namespace venkal::testing {

// The checkout's resources/ folder. The compiler names this file either absolutely or relative
// to the build folder (the parent of the test program's folder), depending on the cache.
inline QString checkoutResourcesFolder()
{
    const QString thisFile = QString::fromUtf8(__FILE__);
    const QString file = QFileInfo(thisFile).isAbsolute()
        ? thisFile
        : QCoreApplication::applicationDirPath() + QStringLiteral("/../") + thisFile;
    return QDir::cleanPath(QFileInfo(file).absolutePath() + QStringLiteral("/../../../resources"));
}

// Hands the text of every .h and .cpp file of the checkout, outside the build folder, the
// folders named and hidden ones, to `visit` with its path relative to the checkout; the number
// of files read. A file that cannot be read is handed over empty, with `readable` false.
inline int forEachCheckoutSource(const QStringList& skippedFolders,
    const std::function<void(const QString& path, const QString& text, bool readable)>& visit)
{
    const QDir root(checkoutResourcesFolder() + QStringLiteral("/.."));
    int filesRead = 0;
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (folder == QLatin1String("build") || skippedFolders.contains(folder) || folder.startsWith(u'.'))
            continue;
        QDirIterator files(root.filePath(folder), { QStringLiteral("*.h"), QStringLiteral("*.cpp") }, QDir::Files,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            const bool readable = file.open(QIODevice::ReadOnly);
            filesRead += readable ? 1 : 0;
            visit(root.relativeFilePath(file.fileName()), readable ? QString::fromUtf8(file.readAll()) : QString(),
                readable);
        }
    }
    return filesRead;
}

} // namespace venkal::testing
