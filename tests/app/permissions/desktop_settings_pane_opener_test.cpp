#include "platform/linux/desktop_settings_pane_opener.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(DesktopSettingsPaneOpener, ExecLinesBecomeACommandWithoutFieldCodes)
{
    const struct {
        const char* exec;
        QStringList command;
    } cases[] = {
        { "gnome-control-center universal-access", { "gnome-control-center", "universal-access" } },
        { "systemsettings kcm_access %U", { "systemsettings", "kcm_access" } },
        { "  pavucontrol   -t 4 %f %i %c %k ", { "pavucontrol", "-t", "4" } },
        { R"("/opt/my settings/bin" "a \"quoted\" word" 100%%)", { "/opt/my settings/bin", "a \"quoted\" word", "100%" } },
        { R"(prog "")", { "prog", "" } },
        { R"(prog "unterminated)", {} },
        { "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(DesktopSettingsPaneOpener::commandOfExecLine(QString::fromUtf8(c.exec)), c.command);
    }
}

TEST(DesktopSettingsPaneOpener, StartsTheFirstInstalledSettingsProgramElseNothing)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("applications")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data.filePath(QStringLiteral("none"))));

    DesktopSettingsPaneOpener opener;
    EXPECT_FALSE(opener.open(SettingsPaneOpener::Pane::accessibility));

    // A second candidate for the page, whose program writes a marker; a first candidate whose
    // program is not installed is passed over.
    const QString marker = data.filePath(QStringLiteral("opened"));
    const auto writeEntry = [&](const QString& id, const QString& exec) {
        QFile entry(data.filePath(QStringLiteral("applications/") + id));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Settings\n");
        entry.write("Exec=" + exec.toUtf8() + "\n[Desktop Action other]\nExec=false\n");
    };
    writeEntry(QStringLiteral("gnome-universal-access-panel.desktop"), QStringLiteral("venkal-no-such-program %U"));
    writeEntry(QStringLiteral("kcm_access.desktop"), QStringLiteral("touch \"%1\" %U").arg(marker));

    EXPECT_FALSE(opener.open(SettingsPaneOpener::Pane::sound));
    EXPECT_TRUE(opener.open(SettingsPaneOpener::Pane::accessibility));
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(marker); }, "the settings program"));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("%U"))));

    // The calendar program, found the same way.
    const QString calendarMarker = data.filePath(QStringLiteral("calendar"));
    EXPECT_FALSE(opener.open(SettingsPaneOpener::Pane::calendar));
    writeEntry(QStringLiteral("org.gnome.Evolution.desktop"), QStringLiteral("touch \"%1\" %U").arg(calendarMarker));
    EXPECT_TRUE(opener.open(SettingsPaneOpener::Pane::calendar));
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(calendarMarker); }, "the calendar program"));
}

} // namespace
} // namespace venkal
