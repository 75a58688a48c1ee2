#include "platform/session/desktop_reduce_motion.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

#include <cstring>

namespace venkal::DesktopReduceMotion {

namespace {

bool cached = false;
QPointer<QProcess> running;

} // namespace

bool isOn()
{
    return cached;
}

void setForTesting(bool on)
{
    cached = on;
}

bool fromSetting(const char* output)
{
    return output && std::strncmp(output, "false", 5) == 0;
}

void refresh()
{
    if (running || !QCoreApplication::instance())
        return;
    auto process = new QProcess(QCoreApplication::instance());
    running = process;
    QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0)
            cached = fromSetting(process->readAllStandardOutput().trimmed().constData());
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        // No gsettings on this desktop: animations stay as they are.
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(QStringLiteral("gsettings"),
        { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations") });
}

} // namespace venkal::DesktopReduceMotion
