#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace venkal::testing {

// The desktop's applications are only those the test registers: the system's folders of
// application files (XDG_DATA_DIRS) point at an empty folder of the test's own. Called before
// anything asks GIO, once a process.
inline void hideSystemApplications()
{
    const QString none = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/../no-system-data");
    ASSERT_TRUE(QDir().mkpath(none));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(QDir::cleanPath(none)));
}

// Registers an application as the desktop's default for `mimeType` ("message/rfc822",
// "x-scheme-handler/things") in the test's own XDG folders: a .desktop file under
// XDG_DATA_HOME/applications and the choice in XDG_CONFIG_HOME/mimeapps.list, as
// `xdg-mime default` would. GIO reads these once a process: a test that registers one runs in
// a process of its own (its suite or name ends in "OwnProcess").
inline void registerDefaultApplication(const QString& mimeType, const QString& desktopFileName, const QByteArray& exec)
{
    hideSystemApplications();
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(data.isEmpty());
    ASSERT_FALSE(config.isEmpty());
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
    ASSERT_TRUE(QDir().mkpath(config));
    QFile desktop(data + QStringLiteral("/applications/") + desktopFileName);
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=" + desktopFileName.toUtf8() + "\nExec=" + exec + "\nMimeType="
        + mimeType.toUtf8() + ";\nNoDisplay=true\n");
    desktop.close();
    QFile mimeapps(config + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(mimeapps.open(QIODevice::Append));
    if (mimeapps.size() == 0)
        mimeapps.write("[Default Applications]\n");
    mimeapps.write(mimeType.toUtf8() + '=' + desktopFileName.toUtf8() + '\n');
}

} // namespace venkal::testing
