// The pipeline's delivery slot of the real program, filled with the result-time coordinator over
// the hub's injector and the paste receiver of a test desktop.

#include "dictation/writeback/desktop_pipeline_hub_service.h"

#include "app/hub/app_state.h"
#include "app/hub/desktop_paste_receiver.h"
#include "app/hub/hub_recording_state.h"
#include "app/recording/recording_session.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "insertion/injector/system_paste_focus_capture_coordinator.h"
#include "insertion/injector/text_injector.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "insertion/writeback/identity/expression_writeback_request.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/linux/atspi/lazy_desktop_accessibility_client.h"
#include "platform/linux/x_input_focus_process.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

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
        = desk.hub->services().pipeline->makeExpressionWritebackCoordinator(*desk.hub, nullptr);
    ASSERT_NE(coordinator, nullptr);

    ASSERT_TRUE(desk.app->setText(QStringLiteral("singleLine"), QStringLiteral("Dear ")));
    ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));
    ASSERT_TRUE(desk.app->command({ { "command", "select" }, { "field", "singleLine" }, { "start", 5 }, { "length", 0 } }));
    // The delivery writes where the desktop's focus is when it runs: the application has the
    // keyboard and the bus reads the field focused with the caret after its text. The
    // application's own answer to the commands comes before either.
    XInputFocusProcess keyboardFocus(desk.desktop.displayName());
    const auto read = [&](const AccessibilityElement& element, const char* attribute) {
        return desk.accessibility->copyAttributeValue(element, QString::fromLatin1(attribute), std::chrono::seconds(2));
    };
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            if (keyboardFocus.processId() != desk.app->pid())
                return false;
            const AccessibilityReply focused = read(AccessibilityElement::systemWide(), "AXFocusedUIElement");
            const auto* field = focused.succeeded() ? focused.value.get<AccessibilityElement>() : nullptr;
            if (!field)
                return false;
            const AccessibilityReply title = read(*field, "AXTitle");
            const AccessibilityReply caret = read(*field, "AXSelectedTextRange");
            const auto* name = title.succeeded() ? title.value.get<QString>() : nullptr;
            const auto* range = caret.succeeded() ? caret.value.get<AccessibilityRange>() : nullptr;
            return name && *name == QLatin1String("Single line") && range && *range == AccessibilityRange { 5, 0 };
        },
        "the field focused with the caret after its text, as the desktop reads it"))
        << desk.app->transcript().toStdString();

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

} // namespace
} // namespace venkal
