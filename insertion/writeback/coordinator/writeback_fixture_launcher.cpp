#include "insertion/writeback/coordinator/writeback_fixture_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace venkal {

QString WritebackFixtureLauncher::bundlePath()
{
    return QDir::home().filePath(QStringLiteral("Applications/Venkal Writeback Fixture.app"));
}

WritebackFixtureLaunchResult WritebackFixtureLauncher::launch()
{
    const QFileInfo bundle(bundlePath());
    if (!bundle.exists() || !bundle.isDir())
        return WritebackFixtureLaunchResult::unavailable;
    const QString executable = QDir(bundle.filePath()).filePath(QStringLiteral("venkal-writeback-fixture"));
    const QFileInfo program(executable);
    if (!program.isFile() || !program.isExecutable())
        return WritebackFixtureLaunchResult::failed;
    // A fixed program inside the bundle with no arguments: nothing outside reaches the command.
    return QProcess::startDetached(executable, {}, bundle.filePath()) ? WritebackFixtureLaunchResult::launched
                                                                      : WritebackFixtureLaunchResult::failed;
}

} // namespace venkal
