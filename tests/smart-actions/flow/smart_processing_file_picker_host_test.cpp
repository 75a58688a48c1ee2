#include "platform/fake/scripted_screen_environment.h"
#include "smart-actions/flow/smart_processing_file_picker_host.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

TEST(SmartProcessingFilePickerHost, IsANearlyInvisiblePointSizedWindowCentredOnThePointersScreen)
{
    const ScreenDescription left { QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048) };
    const ScreenDescription right { QStringLiteral("DP-2"), QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024) };
    struct Case {
        const char* name;
        QList<ScreenDescription> screens;
        std::optional<ScreenDescription> main;
        QPoint pointer;
        QPoint origin;
    };
    const std::vector<Case> cases {
        { "pointer on the second screen", { left, right }, left, QPoint(2000, 10), QPoint(2560, 512) },
        { "pointer off every screen: the main one", { left, right }, right, QPoint(-50, -50), QPoint(2560, 512) },
        { "no main screen: the first", { left, right }, std::nullopt, QPoint(-50, -50), QPoint(960, 540) },
        { "no screen at all", {}, std::nullopt, QPoint(0, 0), QPoint(720, 450) },
    };
    for (const Case& c : cases) {
        ScriptedScreenEnvironment screens;
        screens.setScreens(c.screens);
        screens.setMainScreen(c.main);
        screens.setPointerPosition(c.pointer);
        const std::unique_ptr<QWidget> host(makeSmartProcessingFilePickerHostWindow(&screens));
        EXPECT_EQ(host->geometry(), QRect(c.origin, QSize(1, 1))) << c.name;
        EXPECT_FALSE(host->isVisible()) << c.name;
    }
    ScriptedScreenEnvironment screens;
    const std::unique_ptr<QWidget> host(makeSmartProcessingFilePickerHostWindow(&screens));
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Venkal"));
    EXPECT_NEAR(host->windowOpacity(), 0.01, 0.005);
    EXPECT_TRUE(host->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(host->windowType(), Qt::Tool);
}

} // namespace
} // namespace venkal
