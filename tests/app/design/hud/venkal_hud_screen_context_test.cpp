#include "app/design/hud/venkal_hud_screen_context.h"

#include "platform/fake/scripted_screen_environment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Two screens side by side, each with a panel taking part of it.
const ScreenDescription kLeft{QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)};
const ScreenDescription kRight{QStringLiteral("HDMI-1"), QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1400)};
const QPoint kOnLeft(300, 300);
const QPoint kOnRight(2500, 700);
const QPoint kNowhere(-500, -500);

std::string nameOf(const std::optional<ScreenDescription>& screen)
{
    return screen ? screen->name.toStdString() : std::string("(none)");
}

TEST(HUDScreenContext, AFreshChoiceTakesThePointersScreenThenTheMainThenTheFirst)
{
    const ScreenDescription unlisted{QStringLiteral("eDP-1"), QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800)};
    const struct {
        const char* what;
        QPoint pointer;
        std::optional<ScreenDescription> main;
        QList<ScreenDescription> screens;
        std::optional<ScreenDescription> chosen;
    } cases[] = {
        {"pointer on the second screen", kOnRight, kLeft, {kLeft, kRight}, kRight},
        {"pointer on the first pixel of the second screen", QPoint(1920, 0), kLeft, {kLeft, kRight}, kRight},
        {"pointer on the last pixel of the first screen", QPoint(1919, 1079), kRight, {kLeft, kRight}, kLeft},
        {"pointer outside every screen: the main screen", kNowhere, kRight, {kLeft, kRight}, kRight},
        {"no main screen: the first", kNowhere, std::nullopt, {kRight, kLeft}, kRight},
        {"main screen not listed: the first", kNowhere, unlisted, {kLeft, kRight}, kLeft},
        {"no screens", kOnLeft, kLeft, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        ScriptedScreenEnvironment environment;
        environment.setPointerPosition(c.pointer);
        environment.setMainScreen(c.main);
        VenkalHUDScreenContext context(&environment);

        const auto chosen = context.currentScreen(c.screens);
        EXPECT_EQ(nameOf(chosen), nameOf(c.chosen)) << c.what;
        EXPECT_EQ(context.visibleFrame(), c.chosen ? std::optional(c.chosen->visibleFrame) : std::nullopt) << c.what;
        EXPECT_EQ(context.presentationScreenName(), c.chosen ? std::optional(c.chosen->name) : std::nullopt)
            << c.what;
    }
}

TEST(HUDScreenContext, APinHoldsUntilItsScreenIsDisconnected)
{
    ScriptedScreenEnvironment environment;
    environment.setScreens({kLeft, kRight});
    environment.setPointerPosition(kOnRight);
    const auto context = VenkalHUDScreenContext::pinned(&environment);
    EXPECT_EQ(context->presentationScreenName(), kRight.name);
    EXPECT_EQ(context->visibleFrame(), kRight.visibleFrame);

    // The pointer moves on; the HUDs of the operation stay where it began.
    environment.setPointerPosition(kOnLeft);
    EXPECT_EQ(nameOf(context->currentScreen({kLeft, kRight})), "HDMI-1");

    // A pinned screen that changed its visible frame keeps the pin and publishes the new frame.
    ScreenDescription resized = kRight;
    resized.visibleFrame = QRect(1920, 40, 2560, 1360);
    QSignalSpy frames(context.get(), &VenkalHUDScreenContext::visibleFrameChanged);
    EXPECT_EQ(nameOf(context->currentScreen({kLeft, resized})), "HDMI-1");
    EXPECT_EQ(context->visibleFrame(), resized.visibleFrame);
    EXPECT_EQ(frames.size(), 1);

    // Disconnected: the screen under the pointer now, pinned in its turn.
    EXPECT_EQ(nameOf(context->currentScreen({kLeft})), "DP-1");
    EXPECT_EQ(context->presentationScreenName(), kLeft.name);
    EXPECT_EQ(context->visibleFrame(), kLeft.visibleFrame);
    // The old screen's return does not take the HUDs back.
    environment.setPointerPosition(kOnRight);
    EXPECT_EQ(nameOf(context->currentScreen({kLeft, kRight})), "DP-1");
}

TEST(HUDScreenContext, AScreenWithoutANameIsChosenButNeverPinned)
{
    const ScreenDescription unnamed{QString(), kRight.frame, kRight.visibleFrame};
    ScriptedScreenEnvironment environment;
    environment.setPointerPosition(kOnRight);
    VenkalHUDScreenContext context(&environment);

    EXPECT_EQ(context.currentScreen({kLeft, unnamed}), unnamed);
    EXPECT_EQ(context.presentationScreenName(), std::nullopt);
    // Unpinned, the next choice follows the pointer.
    environment.setPointerPosition(kOnLeft);
    EXPECT_EQ(context.currentScreen({kLeft, unnamed}), kLeft);
}

TEST(HUDScreenContext, ObserversHearOfAFrameOnlyWhenItChanges)
{
    ScriptedScreenEnvironment environment;
    environment.setPointerPosition(kOnLeft);
    VenkalHUDScreenContext context(&environment);
    QSignalSpy frames(&context, &VenkalHUDScreenContext::visibleFrameChanged);

    // No frame yet, none after: nothing to announce.
    EXPECT_EQ(context.currentScreen({}), std::nullopt);
    EXPECT_EQ(frames.size(), 0);

    context.currentScreen({kLeft, kRight});
    context.currentScreen({kLeft, kRight});
    EXPECT_EQ(frames.size(), 1);

    // The last screen gone: the pin and the frame go, announced once.
    EXPECT_EQ(context.currentScreen({}), std::nullopt);
    EXPECT_EQ(context.presentationScreenName(), std::nullopt);
    EXPECT_EQ(context.visibleFrame(), std::nullopt);
    EXPECT_EQ(frames.size(), 2);
}

} // namespace
} // namespace venkal
