#include "tests/support/runner/build_tree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace venkal::testing {
namespace {

struct BuildTreeFolders {
    QString build;
    QString checkout;
};

BuildTreeFolders findBuildTreeFolders()
{
    constexpr QByteArrayView homeKey = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    QDir folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).dir();
    do {
        QFile cache(folder.filePath(QStringLiteral("CMakeCache.txt")));
        if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!cache.atEnd()) {
            const QByteArray line = cache.readLine().trimmed();
            if (line.startsWith(homeKey))
                return { folder.absolutePath(), QString::fromUtf8(line.mid(homeKey.size())) };
        }
        qFatal("%s names no checkout (CMAKE_HOME_DIRECTORY)", qPrintable(cache.fileName()));
    } while (folder.cdUp());
    qFatal("no build folder (CMakeCache.txt) above this program: run it where it was built");
}

const BuildTreeFolders& buildTreeFolders()
{
    static const BuildTreeFolders folders = findBuildTreeFolders();
    return folders;
}

QString buildTreeJoined(const QString& root, const QString& relative)
{
    return QDir::cleanPath(root + u'/' + relative);
}

} // namespace

QString buildTreePath(const QString& relative)
{
    return buildTreeJoined(buildTreeFolders().build, relative);
}

QString checkoutPath(const QString& relative)
{
    return buildTreeJoined(buildTreeFolders().checkout, relative);
}

} // namespace venkal::testing
