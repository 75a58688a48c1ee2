#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// The built program, beside this test program in the build tree.
QString venkalProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../app/Venkal"));
}

// Started where no X display can be had, the program says so in plain words and exits 1
// before Qt's platform plugin aborts the process.
TEST(VenkalProgram, WithoutAnXDisplayItExitsWithAPlainMessage)
{
    const QString program = venkalProgram();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the Venkal target first: " << program.toStdString();

    const struct {
        const char* display;   // none: unset
        const char* platform;  // none: unset
        const char* message;
    } cases[] = {
        {nullptr, nullptr, "Venkal: no X display to open: DISPLAY is not set."},
        {nullptr, "xcb", "Venkal: no X display to open: DISPLAY is not set."},
        {"", "xcb", "Venkal: no X display to open: DISPLAY is not set."},
        // A display number no server listens on.
        {":4711", nullptr, "Venkal: cannot open the X display \":4711\"."},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        if (c.platform)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        QProcess venkal;
        venkal.setProcessEnvironment(environment);
        venkal.start(program, {});
        ASSERT_TRUE(venkal.waitForFinished(60000)) << (c.display ? c.display : "(unset)");
        const QString errors = QString::fromLocal8Bit(venkal.readAllStandardError());
        const std::string context = std::string(c.display ? c.display : "(unset)") + " / "
            + (c.platform ? c.platform : "(unset)") + ": " + errors.toStdString();
        EXPECT_EQ(venkal.exitStatus(), QProcess::NormalExit) << context;
        EXPECT_EQ(venkal.exitCode(), 1) << context;
        EXPECT_TRUE(errors.contains(QString::fromLatin1(c.message))) << context;
        EXPECT_FALSE(errors.contains(QLatin1String("Reinstalling"))) << context;
    }
}

}  // namespace
}  // namespace venkal
