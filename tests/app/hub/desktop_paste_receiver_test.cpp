// The paste receiver of the real program: the accessibility bus joined off the GUI thread, and
// the pipeline's delivery slot filled with the result-time coordinator over the hub's injector.

#include "app/hub/desktop_paste_receiver.h"

#include "app/hub/app_state.h"
#include "app/program/venkal_app.h"
#include "app/hub/hub_recording_state.h"
#include "app/recording/recording_session.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "insertion/focus/focus_workspace.h"
#include "insertion/injector/system_paste_focus_capture_coordinator.h"
#include "insertion/injector/text_injector.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "insertion/writeback/identity/expression_writeback_request.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/atspi/lazy_desktop_accessibility_client.h"
#include "platform/linux/x11/x_raw_input_stream.h"
#include "platform/linux/x11/xtest_synthetic_keyboard.h"
#include "platform/session/single_instance.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/accessibility_desktop_client.h"
#include "tests/support/target_app.h"
#include "tests/support/test_desktop.h"
#include "tests/support/test_wait.h"

#include <QJsonDocument>
#include <QTemporaryDir>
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

// The hub as the program makes it, over the test's own desktop with the target application.
struct SlotDesk {
    testing::TestDesktop desktop;
    std::unique_ptr<testing::TargetApp> app;
    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    ExpressionWritebackInteractionRevisionTracker revisions;
    std::shared_ptr<LazyDesktopAccessibilityClient> accessibility;
    std::unique_ptr<AppState> hub;
    QString error;

    bool start()
    {
        if (!desktop.isRunning()) {
            error = desktop.errorText();
            return false;
        }
        app = std::make_unique<testing::TargetApp>(desktop);
        if (!app->start()) {
            error = app->errorText();
            return false;
        }
        DesktopPasteReceiver::Options options;
        options.displayName = desktop.displayName();
        options.connect = [this]() -> std::shared_ptr<AccessibilityClient> {
            QString reason;
            return testing::connectAccessibilityClient(desktop, &reason);
        };
        const DesktopPasteReceiver receiver = DesktopPasteReceiver::make(std::move(options));
        accessibility = receiver.accessibility;
        AppState::Environment environment = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        environment.now = [] { return QDateTime::currentDateTimeUtc(); };
        environment.accessibilityClient = receiver.accessibility;
        environment.focusWorkspace = receiver.workspace;
        const QByteArray display = desktop.displayName();
        auto keyboard = std::make_shared<XTestSyntheticKeyboard>(
            XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(display)), display);
        HubServices services;
        services.pipeline = std::make_unique<DesktopPipelineHubService>(&revisions, keyboard);
        hub = std::make_unique<AppState>(std::move(environment), std::move(services));
        if (!testing::waitUntil([this] { return accessibility->isConnected(); }, "the test desktop's bus")) {
            error = QStringLiteral("the accessibility bus of the test desktop was not joined");
            return false;
        }
        return true;
    }

    // One dictation's delivery as the pipeline runs it: the recording start's begin and focus
    // guard, then the result through the slot's coordinator.
    DeliveryReceipt deliver(ExpressionWritebackCoordinating& coordinator, const QString& text, const QUuid& session)
    {
        TextInjector& injector = *hub->textInjector();
        RecordingSession pending;
        pending.id = session;
        pending.writebackGeneration = 1;
        pending.deliveryRoute = VoiceWritebackDeliveryRoute::unifiedResultTime;
        hub->recording().setPendingVoiceDeliverySession(pending);
        injector.beginExpressionWriteback(session, std::nullopt);
        if (const auto guard = injector.prepareSystemPasteFocusGuard(session, std::nullopt)) {
            const SystemPasteFocusCaptureReport report
                = testing::resultOf(hub->systemPasteFocusCaptureCoordinator()->captureReportingOutcome(*guard), "the focus guard");
            injector.applySystemPasteFocusGuard(report.observation, *guard, std::nullopt, false);
        }
        injector.prepareExpressionWriteback(session, std::nullopt);
        ExpressionWritebackRequest request;
        request.sessionID = session;
        request.lifecycleGeneration = 1;
        request.resultText = text;
        request.resultReadyAt = QDateTime::currentDateTimeUtc();
        request.deliveryDeadline = ExpressionWritebackDeadline::startingAt(writebackMonotonicUptimeNanoseconds());
        DeliveryReceipt receipt = testing::resultOf(coordinator.deliver(request), "the delivery");
        injector.finishExpressionWriteback(session);
        return receipt;
    }
};

TEST(DesktopPasteReceiverOnDesktop, OneDeliveryThroughTheFilledSlotWritesTheTextOnce)
{
    SlotDesk desk;
    ASSERT_TRUE(desk.start()) << desk.error.toStdString();
    ASSERT_NE(desk.hub->textInjector(), nullptr);
    const std::shared_ptr<ExpressionWritebackCoordinating> coordinator
        = desk.hub->services().pipeline->makeExpressionWritebackCoordinator(*desk.hub);
    ASSERT_NE(coordinator, nullptr);

    ASSERT_TRUE(desk.app->setText(QStringLiteral("singleLine"), QStringLiteral("Dear ")));
    ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));
    ASSERT_TRUE(desk.app->command({ { "command", "select" }, { "field", "singleLine" }, { "start", 5 }, { "length", 0 } }));

    const QString text = QStringLiteral("team, the slot writes");
    // A loaded machine may run the delivery window out before the write: that attempt writes
    // nothing and says so; another dictation tries again.
    QUuid session;
    DeliveryReceipt receipt;
    for (int attempt = 0; attempt < 3; ++attempt) {
        session = QUuid::createUuid();
        receipt = desk.deliver(*coordinator, text, session);
        const QString reason = receipt.outcome.toJson().value("manualCopyReady").toObject().value("reason").toString();
        if (reason != QLatin1String("writeback_deadline_exceeded") && reason != QLatin1String("focus_observation_timed_out"))
            break;
        ASSERT_EQ(desk.app->lastFieldState(QStringLiteral("singleLine"))->value("text").toString(), QStringLiteral("Dear "));
    }
    EXPECT_EQ(receipt.writeCount.value_or(-1), 1) << QJsonDocument(receipt.outcome.toJson()).toJson().toStdString();
    EXPECT_TRUE(desk.app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("Dear ") + text))
        << desk.app->transcript().toStdString();

    // The same dictation delivered again answers the first delivery's receipt and writes
    // nothing more.
    const DeliveryReceipt again = desk.deliver(*coordinator, text, session);
    EXPECT_EQ(again.requestKey, receipt.requestKey);
    EXPECT_EQ(again.writeCount, receipt.writeCount);
    EXPECT_EQ(desk.app->lastFieldState(QStringLiteral("singleLine"))->value("text").toString(), QStringLiteral("Dear ") + text);
}

// The program's paste receiver: the hub has its injector and both recording-start captures,
// and the pipeline's delivery slot gives a coordinator that writes through that injector, so
// a result is written into the focused field rather than offered in the fallback panel.
TEST(VenkalAppOwnProcess, TheProgramMakesTheInjectorAndFillsTheDeliverySlot)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance);
    AppState& hub = app.appState();
    EXPECT_NE(hub.textInjector(), nullptr);
    EXPECT_NE(hub.systemPasteFocusCaptureCoordinator(), nullptr);
    EXPECT_NE(hub.expressionPolishSourceContextCaptureCoordinator(), nullptr);
    ASSERT_NE(hub.services().pipeline, nullptr);
    const auto coordinator = std::dynamic_pointer_cast<ExpressionWritebackCoordinator>(
        hub.services().pipeline->makeExpressionWritebackCoordinator(hub));
    ASSERT_NE(coordinator, nullptr);
    EXPECT_NE(coordinator->dependencies().writer, nullptr);
    EXPECT_NE(coordinator->dependencies().focusObserver, nullptr);
    EXPECT_EQ(coordinator->dependencies().effectLedger, hub.expressionWritebackEffectLedger());
}

} // namespace
} // namespace venkal
