#include "insertion/injector/interaction_anchor_capture.h"
#include "tests/insertion/injector/injector_desk.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::InjectorDesk;

TEST(InteractionAnchorCaptureTest, AKeyPressDuringTheDiscoveryVoidsIt)
{
    InjectorDesk desk;
    InteractionAnchorCapture capture(*desk.injector);
    const QDateTime at = QDateTime::currentDateTimeUtc();
    const auto identity = capture.captureInteractionAnchorSearchIdentity(std::nullopt, false);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->surface, desk.field);
    EXPECT_EQ(identity->window, desk.window);
    EXPECT_EQ(identity->process.pid, 812);

    const auto quiet = capture.discoverInteractionAnchor(*identity, InteractionAnchorKind::keyDown, at, QUuid::createUuid());
    ASSERT_TRUE(quiet && quiet->anchor);
    EXPECT_EQ(quiet->anchor->targetRole, QStringLiteral("AXTextField"));
    EXPECT_EQ(quiet->anchor->appPID, 812);
    EXPECT_FALSE(quiet->pendingRecapture) << "a key-down never has a pending re-capture";

    desk.client->onMessage = [&desk](const ScriptedAccessibilityClient::SentMessage& message) {
        if (message.attribute == QStringLiteral("AXRole"))
            desk.workspace->pressKey();
    };
    EXPECT_FALSE(capture.discoverInteractionAnchor(*identity, InteractionAnchorKind::keyDown, at, std::nullopt));
}

TEST(InteractionAnchorCaptureTest, IdentitiesThatFollowFocusCompareProcessAndWindowOnly)
{
    InjectorDesk desk;
    InteractionAnchorCapture capture(*desk.injector);
    const auto first = capture.captureInteractionAnchorSearchIdentity(std::nullopt, true);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->surface);
    EXPECT_FALSE(first->focusedFallback);
    const AccessibilityElement other { QStringLiteral(":1.30"), QStringLiteral("/other") };
    desk.client->setValue(other, QStringLiteral("AXRole"), QStringLiteral("AXTextArea"));
    desk.client->setValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), other);
    const auto second = capture.captureInteractionAnchorSearchIdentity(std::nullopt, true);
    ASSERT_TRUE(second);
    EXPECT_TRUE(first->matches(*second));
    // A relaunch of the same application is another process instance.
    RunningApplication relaunched = desk.editor;
    relaunched.launchDate = desk.launch.addMSecs(1);
    desk.workspace->setFrontmost(relaunched);
    const auto third = capture.captureInteractionAnchorSearchIdentity(std::nullopt, true);
    ASSERT_TRUE(third);
    EXPECT_FALSE(first->matches(*third));
}

TEST(InteractionAnchorCaptureTest, AMouseDownOfARunningWritebackRecordsItsWindow)
{
    InjectorDesk desk;
    desk.client->setValue(desk.window, QStringLiteral("AXTitle"), QStringLiteral("Draft"));
    desk.client->setValue(desk.window, QStringLiteral("AXPosition"), QPointF(10, 20));
    desk.client->setValue(desk.window, QStringLiteral("AXSize"), QSizeF(800, 600));
    desk.client->setElementAtPosition(desk.app, AccessibilityReply::of(desk.field));
    InteractionAnchorCapture capture(*desk.injector);
    const QUuid request = QUuid::createUuid();
    const auto identity = capture.captureInteractionAnchorSearchIdentity(QPointF(50, 60), false);
    ASSERT_TRUE(identity);
    const auto discovery = capture.discoverInteractionAnchor(*identity, InteractionAnchorKind::mouseDown, QDateTime::currentDateTimeUtc(), request);
    ASSERT_TRUE(discovery && discovery->pendingRecapture);
    EXPECT_EQ(discovery->pendingRecapture->requestID, request);
    EXPECT_EQ(discovery->pendingRecapture->windowTitle, QStringLiteral("Draft"));
    EXPECT_EQ(discovery->pendingRecapture->location, QPointF(50, 60));
    EXPECT_EQ(discovery->pendingRecapture->processIdentity.launchGeneration, expressionLaunchGeneration(desk.launch));
    const auto withoutRequest
        = capture.discoverInteractionAnchor(*identity, InteractionAnchorKind::mouseDown, QDateTime::currentDateTimeUtc(), std::nullopt);
    ASSERT_TRUE(withoutRequest);
    EXPECT_FALSE(withoutRequest->pendingRecapture);
    EXPECT_EQ(expressionLaunchGeneration(QDateTime::fromMSecsSinceEpoch(0).addMSecs(1)), 1U);
    EXPECT_EQ(expressionLaunchGeneration(std::nullopt), 0U);
}

} // namespace
} // namespace venkal
