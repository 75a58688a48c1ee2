#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/hub/app_state.h"
#include "tests/app/hub_test_environment.h"

#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_screen_environment.h"
#include "platform/session/lifecycle_notices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Each recording's HUDs appear where the pointer was when that recording began; an earlier
// recording's context keeps its own screen.
TEST(HUDOperation, EachRecordingPinsAFreshContextToThePointersScreen)
{
    const ScreenDescription left{QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)};
    const ScreenDescription right{QStringLiteral("HDMI-1"), QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1400)};
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    ScriptedScreenEnvironment screens;
    screens.setScreens({left, right});
    auto environment = testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), storeDir.path(), lifecycle);
    environment.screens = &screens;
    AppState state(std::move(environment), HubServices{});
    EXPECT_EQ(state.hudPlacementContext(), nullptr);

    screens.setPointerPosition(QPoint(2500, 700));
    state.beginHUDOperation();
    const auto first = state.hudPlacementContext();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->presentationScreenName(), right.name);
    EXPECT_EQ(first->visibleFrame(), right.visibleFrame);

    screens.setPointerPosition(QPoint(300, 300));
    state.beginHUDOperation();
    const auto second = state.hudPlacementContext();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->presentationScreenName(), left.name);
    EXPECT_EQ(first->presentationScreenName(), right.name);
}

} // namespace
} // namespace venkal
