#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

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

} // namespace venkal::testing
