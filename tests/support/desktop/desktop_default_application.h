#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace venkal::testing {

// The folders of a desktop's own applications and choices: this process's (a unit test's, whose
// test main gave it folders of its own), or a test desktop's, where the program under test runs.
struct ApplicationFolders {
    QString data;
    QString config;

    static ApplicationFolders thisProcess()
    {
        return { qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME") };
    }
    static ApplicationFolders of(const QProcessEnvironment& desktop)
    {
        return { desktop.value(QStringLiteral("XDG_DATA_HOME")), desktop.value(QStringLiteral("XDG_CONFIG_HOME")) };
    }
};

// The desktop's applications are only those the test registers: the system's folders of
// application files (XDG_DATA_DIRS) point at a folder of the test's own that holds only the
// system's MIME database, so a type keeps its parents ("message/rfc822" is "text/plain" too) as
// on a person's desktop. Called before anything asks GIO, once a process.
inline void hideSystemApplications()
{
    const QString none = QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/../no-system-data"));
    ASSERT_TRUE(QDir().mkpath(none));
    if (QFile::exists(QStringLiteral("/usr/share/mime/mime.cache")) && !QFile::exists(none + QStringLiteral("/mime"))) {
        ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"), none + QStringLiteral("/mime")));
    }
    qputenv("XDG_DATA_DIRS", QFile::encodeName(none));
}

// Registers an application as the desktop's default for `mimeType` ("message/rfc822",
// "x-scheme-handler/things") in the test's own XDG folders: a .desktop file under
// XDG_DATA_HOME/applications and the choice in XDG_CONFIG_HOME/mimeapps.list, as
// `xdg-mime default` would. GIO reads these once a process: a test that registers one runs in
// a process of its own (its suite or name ends in "OwnProcess").
// With a test desktop's folders, the system's applications stay as they are (the program under
// test reads its own environment), and a program started while it runs sees the new one from its
// next question on.
inline void registerDefaultApplication(const QString& mimeType, const QString& desktopFileName, const QByteArray& exec,
    const ApplicationFolders& folders = ApplicationFolders::thisProcess())
{
    if (folders.data == qEnvironmentVariable("XDG_DATA_HOME"))
        hideSystemApplications();
    const QString data = folders.data;
    const QString config = folders.config;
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

// The file in which each application registered by `registerRecordingApplication` writes a
// line as it starts: its desktop file's name and what it was given (GIO gives a local file by its path).
inline QString launchedApplicationsLog(const ApplicationFolders& folders = ApplicationFolders::thisProcess())
{
    return QDir::cleanPath(folders.data + QStringLiteral("/../launched-applications.log"));
}

// Registers an application that tells which file it got: it appends "<desktopFileName> <file>"
// to `launchedApplicationsLog()` and ends. `asDefault` false lists it for the type without the
// desktop's choice of it (as an installed mail program that was never made the default).
inline void registerRecordingApplication(const QString& mimeType, const QString& desktopFileName, bool asDefault = true,
    const ApplicationFolders& folders = ApplicationFolders::thisProcess())
{
    const QString script = QDir::cleanPath(folders.data + QStringLiteral("/../") + desktopFileName + QStringLiteral(".sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nprintf '%s %s\\n' '" + desktopFileName.toUtf8() + "' \"$1\" >> '" + QFile::encodeName(launchedApplicationsLog(folders)) + "'\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    if (asDefault) {
        registerDefaultApplication(mimeType, desktopFileName, QFile::encodeName(script) + " %u", folders);
        return;
    }
    if (folders.data == qEnvironmentVariable("XDG_DATA_HOME"))
        hideSystemApplications();
    const QString data = folders.data;
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
    QFile desktop(data + QStringLiteral("/applications/") + desktopFileName);
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=" + desktopFileName.toUtf8() + "\nExec=" + QFile::encodeName(script)
        + " %u\nMimeType=" + mimeType.toUtf8() + ";\nNoDisplay=true\n");
    // GIO learns a file's types from the folder's index, as update-desktop-database writes it
    // when a program is installed.
    QFile index(data + QStringLiteral("/applications/mimeinfo.cache"));
    ASSERT_TRUE(index.open(QIODevice::Append));
    if (index.size() == 0)
        index.write("[MIME Cache]\n");
    index.write(mimeType.toUtf8() + '=' + desktopFileName.toUtf8() + ";\n");
}

// What the recording applications were started with, one "<desktopFileName> <file>" a start.
inline QStringList launchedApplications(const ApplicationFolders& folders = ApplicationFolders::thisProcess())
{
    QFile log(launchedApplicationsLog(folders));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace venkal::testing
