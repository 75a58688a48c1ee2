// What a recording fixes at its start about where its result goes, on a logging stand-in of
// the injector and the capture coordinators.

#include "tests/dictation/recording/recording_control_fixture.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/delivery/voice_delivery_context.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/recording/recording_session.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "insertion/writeback/identity/expression_writeback_request.h"
#include "insertion/writeback/outcome/delivery_receipt.h"

#include <QJsonObject>

namespace venkal::testing {
namespace {

class RecordingDeliveryTargetTest : public RecordingControlFixture {
protected:
    void shareContext()
    {
        ExpressionWorkspace workspace = hub->userData().workspace();
        workspace.inputPreferences.contextSharingEnabled = true;
        hub->userData().setWorkspace(workspace);
        writebackTargets->sourceApplication = VoiceSourceApplicationIdentity {
            42, QDateTime::currentDateTimeUtc(), QStringLiteral("org.example.Editor"), QStringLiteral("Editor") };
    }
    std::optional<QString> sourceWindowTitle()
    {
        if (!recording().session())
            return std::nullopt;
        const auto* external = recording().session()->deliveryContext.resultTimeExternal();
        if (!external || !external->sourceContext)
            return std::nullopt;
        return external->sourceContext->windowTitle;
    }
    static void release(const std::weak_ptr<RecordingWakeup>& wakeup)
    {
        if (auto held = wakeup.lock())
            held->resolve(true);
    }
};

TEST_F(RecordingDeliveryTargetTest, ADictationFixesItsResultTimeTargetAndLearnsItsSourceContext)
{
    shareContext();
    writebackTargets->holdFocusCapture = true;
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return !writebackTargets->focusWakeup.expired(); }, "the focus capture"));
    // The user types while the recording is still starting: the prepared writeback is stale.
    writebackTargets->counters[0] += 1;
    release(writebackTargets->focusWakeup);
    ASSERT_TRUE(waitUntil([&] { return hub->isRecording(); }, "the recording to start"));

    const QString id = recording().session()->id.toString();
    EXPECT_EQ(recording().session()->deliveryRoute, VoiceWritebackDeliveryRoute::unifiedResultTime);
    EXPECT_EQ(recording().session()->writebackGeneration, 1u);
    const QStringList expected { QStringLiteral("captureInternalEditorContext"), QStringLiteral("sourceApplication"),
        QStringLiteral("begin ") + id, QStringLiteral("captureFocus ") + id, QStringLiteral("applyFocus ") + id,
        QStringLiteral("invalidate ") + id, QStringLiteral("sourceContext Editor 0.15") };
    ASSERT_TRUE(waitUntil([&] { return sourceWindowTitle().has_value(); }, "the source context to land"));
    EXPECT_EQ(writebackTargets->calls, expected);
    EXPECT_EQ(*sourceWindowTitle(), QStringLiteral("Draft"));
    EXPECT_FALSE(writebackTargets->calls.contains(QStringLiteral("finish ") + id))
        << "a started recording's writeback belongs to its delivery";

    stopRecording();
    writebackTargets->holdFocusCapture = false;
    startRecording();
    EXPECT_EQ(recording().session()->writebackGeneration, 2u);
}

// A coordinator that only counts how often the pipeline made one.
class IdleCoordinator final : public ExpressionWritebackCoordinating {
public:
    QCoro::Task<DeliveryReceipt> deliver(ExpressionWritebackRequest) override { co_return DeliveryReceipt {}; }
    void cancel(const QUuid&, quint64) override { }
};

class CountingPipeline final : public PipelineHubService {
public:
    std::shared_ptr<ExpressionWritebackCoordinating> makeExpressionWritebackCoordinator(
        AppState&, std::shared_ptr<ExpressionWritebackLifecycleValidating>) override
    {
        ++made;
        return std::make_shared<IdleCoordinator>();
    }
    int made = 0;
};

class RecordingDeliveryPreparationTest : public RecordingControlFixture {
protected:
    void SetUp() override
    {
        prepareHub = [this](AppState::Environment&, HubServices& services) {
            auto counting = std::make_unique<CountingPipeline>();
            pipeline = counting.get();
            services.pipeline = std::move(counting);
        };
        RecordingControlFixture::SetUp();
    }

    CountingPipeline* pipeline = nullptr;
};

TEST_F(RecordingDeliveryPreparationTest, TheWritebackCoordinatorIsMadeWhileTheFirstRecordingRunsAndOnlyOnce)
{
    // Made by the first delivery, the writer over the desktop (its display connections, the
    // clipboard's counter) was built inside that delivery's writeback window.
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->made, 0) << "nothing is made before a recording";
    startRecording();
    EXPECT_EQ(pipeline->made, 1) << "the recording's start makes the coordinator, before any result";
    stopRecording();
    startRecording();
    EXPECT_EQ(pipeline->made, 1) << "a later recording reuses it";
    stopRecording();
}

TEST_F(RecordingDeliveryTargetTest, AStartCancelledDuringTheFocusCaptureEndsItsBegunWriteback)
{
    writebackTargets->holdFocusCapture = true;
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return !writebackTargets->focusWakeup.expired(); }, "the focus capture"));
    control->toggleBaseRecording(); // a press while the start is in flight cancels it
    release(writebackTargets->focusWakeup);
    ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the start to end"));
    ManualRecordingClock::settle();
    EXPECT_EQ(driver->starts, 0);
    EXPECT_FALSE(hub->isRecording());
    ASSERT_FALSE(writebackTargets->calls.filter(QStringLiteral("begin ")).isEmpty());
    const QString id = writebackTargets->calls.filter(QStringLiteral("begin ")).first().mid(6);
    EXPECT_TRUE(writebackTargets->calls.contains(QStringLiteral("finish ") + id));
    EXPECT_FALSE(writebackTargets->calls.contains(QStringLiteral("applyFocus ") + id));
    EXPECT_FALSE(recording().voiceCancellationHotkeyID());
}

TEST_F(RecordingDeliveryTargetTest, ALateSourceContextNeverLandsOnTheNextRecording)
{
    shareContext();
    writebackTargets->holdSourceContext = true;
    startRecording();
    ASSERT_TRUE(waitUntil([&] { return !writebackTargets->sourceWakeup.expired(); }, "the source capture"));
    const std::weak_ptr<RecordingWakeup> first = writebackTargets->sourceWakeup;
    control->cancelRecording();
    ASSERT_TRUE(waitUntil([&] { return control->recorder()->lifecycleState() == AudioRecorder::LifecycleState::idle; },
        "the cancelled recorder to settle"));
    startRecording();
    ASSERT_TRUE(waitUntil([&] { return writebackTargets->sourceWakeup.lock() != first.lock(); }, "the second capture"));

    release(first);
    ManualRecordingClock::settle();
    EXPECT_FALSE(sourceWindowTitle()) << "the cancelled recording's context landed on the new one";
    release(writebackTargets->sourceWakeup);
    ASSERT_TRUE(waitUntil([&] { return sourceWindowTitle().has_value(); }, "the second context to land"));
}

} // namespace
} // namespace venkal::testing
