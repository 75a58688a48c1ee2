// The paste receiver of the real program: the accessibility bus joined off the GUI thread, and
// the focus workspace over it. (The pipeline's delivery slot over the receiver:
// tests/dictation/writeback/desktop_pipeline_hub_service_test.cpp.)

#include "app/hub/desktop_paste_receiver.h"

#include "insertion/focus/focus_workspace.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "platform/linux/atspi/lazy_desktop_accessibility_client.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace venkal {
namespace {

// A bus that answers only when the test lets it: how long joining takes is the test's to say.
struct HeldBus {
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    std::atomic<bool> released { false };
    std::atomic<bool> present { true };
    std::atomic<int> joins { 0 };
    std::atomic<bool> joinedOnGuiThread { false };

    std::function<std::shared_ptr<AccessibilityClient>()> connector()
    {
        return [this]() -> std::shared_ptr<AccessibilityClient> {
            ++joins;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                joinedOnGuiThread = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!released.load() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!present.load())
                return nullptr;
            return client;
        };
    }
};

const AccessibilityElement kReceiverWindow { QStringLiteral(":1.40"), QStringLiteral("/window") };

TEST(DesktopPasteReceiver, TheBusIsJoinedOffTheGuiThreadAndAGuiReadNeverWaitsForIt)
{
    HeldBus bus;
    bus.client->setValue(kReceiverWindow, QStringLiteral("AXRole"), QStringLiteral("AXWindow"));
    DesktopPasteReceiver::Options options;
    options.connect = bus.connector();
    const DesktopPasteReceiver receiver = DesktopPasteReceiver::make(std::move(options));
    // Let the join end before the receiver waits for it, also when an assertion stops early.
    const std::shared_ptr<void> releaseAtEnd(nullptr, [&bus](void*) { bus.released = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return bus.joins.load() == 1; }, "the join at launch"));

    // The join hangs: a read on the GUI thread answers at once, and starts no second join.
    const auto before = std::chrono::steady_clock::now();
    const AccessibilityReply early
        = receiver.accessibility->copyAttributeValue(kReceiverWindow, QStringLiteral("AXRole"), std::chrono::milliseconds(250));
    EXPECT_FALSE(early.succeeded());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
    EXPECT_EQ(bus.joins.load(), 1);

    bus.released = true;
    ASSERT_TRUE(testing::waitUntil([&] { return receiver.accessibility->isConnected(); }, "the bus joined"));
    const AccessibilityReply read
        = receiver.accessibility->copyAttributeValue(kReceiverWindow, QStringLiteral("AXRole"), std::chrono::milliseconds(250));
    ASSERT_TRUE(read.succeeded());
    EXPECT_EQ(read.value, AccessibilityValue(QStringLiteral("AXWindow")));
    EXPECT_EQ(bus.joins.load(), 1);
    EXPECT_FALSE(bus.joinedOnGuiThread.load());
    EXPECT_TRUE(receiver.workspace->isAccessibilityTrusted());
}

TEST(DesktopPasteReceiver, AnAbsentBusIsNotTrustedAndIsNotAskedAgainAtOnce)
{
    HeldBus bus;
    bus.present = false;
    bus.released = true;
    DesktopPasteReceiver::Options options;
    options.connect = bus.connector();
    std::atomic<bool> secure { false };
    options.secureEventInput = [&secure] { return secure.load(); };
    const DesktopPasteReceiver receiver = DesktopPasteReceiver::make(std::move(options));
    ASSERT_TRUE(testing::waitUntil([&] { return !receiver.accessibility->mayBeReachable(); }, "the failed join"));
    EXPECT_FALSE(receiver.workspace->isAccessibilityTrusted());

    // A worker's read moments later costs no second join, and fails rather than reading stale.
    std::thread worker([&] {
        EXPECT_FALSE(receiver.accessibility->copyAttributeValue(kReceiverWindow, QStringLiteral("AXRole"), std::nullopt).succeeded());
    });
    worker.join();
    EXPECT_EQ(bus.joins.load(), 1);

    // The password-field test is the one given.
    EXPECT_FALSE(receiver.workspace->isSecureEventInputEnabled());
    secure = true;
    EXPECT_TRUE(receiver.workspace->isSecureEventInputEnabled());
}

} // namespace
} // namespace venkal
