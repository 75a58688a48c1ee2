// What the recording control tells the onboarding demo: a voice-command recording of the armed
// assistant starts it, its processing and its end move it on, and a cancel ends it cancelled.

#include "tests/dictation/recording/recording_control_fixture.h"

#include "app/hub/hub_user_data_state.h"
#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"
#include "app/recording/recording_session.h"
#include "app/settings/writing_style.h"

namespace venkal::testing {
namespace {

using Phase = OnboardingVozudiRidiLifecycle::Phase;

class RecordingOnboardingDemoTest : public RecordingControlFixture {
protected:
    const QUuid armed = QUuid::createUuid();

    void arm()
    {
        OnboardingVozudiRidiLifecycle demo = hub->userData().onboardingVozudiRidiLifecycle();
        demo.arm(armed);
        hub->userData().setOnboardingVozudiRidiLifecycle(demo);
    }
    const OnboardingVozudiRidiLifecycle& demo() const { return hub->userData().onboardingVozudiRidiLifecycle(); }
    void start(VoiceCaptureOperation operation, std::optional<QUuid> agent)
    {
        QCoro::connect(control->startAdmittedRecording(operation, agent, std::nullopt, std::nullopt, VoiceCaptureInvocation::other),
            control, [] { });
        ASSERT_TRUE(waitUntil([&] { return hub->isRecording(); }, "the recording to start"));
    }
    QList<Phase> phases;
};

TEST_F(RecordingOnboardingDemoTest, TheArmedAssistantsRecordingWalksTheDemoToItsEnd)
{
    arm();
    QObject::connect(&hub->userData(), &HubUserDataState::onboardingVozudiRidiLifecycleChanged, control,
        [&] { phases.append(demo().phase); });
    start(VoiceCaptureOperation::voiceWorkflow(), armed);
    ASSERT_TRUE(recording().session());
    EXPECT_EQ(demo().phase, Phase::recording);
    EXPECT_EQ(demo().recordingID, recording().session()->id);
    stopRecording();
    // No workflow run took the recording over here, so its processing ended without one.
    EXPECT_EQ(phases, (QList<Phase> { Phase::recording, Phase::processing, Phase::failed }));
    EXPECT_TRUE(demo().processingTaskID.has_value());
}

TEST_F(RecordingOnboardingDemoTest, ACancelledRecordingEndsTheDemoCancelled)
{
    arm();
    start(VoiceCaptureOperation::voiceWorkflow(), armed);
    ASSERT_EQ(demo().phase, Phase::recording);
    control->cancelRecording();
    EXPECT_EQ(demo().phase, Phase::cancelled);
}

TEST_F(RecordingOnboardingDemoTest, RecordingsThatAreNotTheDemosLeaveItTeaching)
{
    struct Case {
        const char* name;
        bool voiceCommand;
        bool armedAssistant;
    };
    for (const Case& c : { Case { "another assistant", true, false }, Case { "dictation, not a command", false, true } }) {
        SCOPED_TRACE(c.name);
        hub.reset();
        driver = std::make_shared<RecordingControlDriver>(recordingsDir.path());
        makeHub();
        arm();
        start(c.voiceCommand ? VoiceCaptureOperation::voiceWorkflow() : VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual),
            c.armedAssistant ? std::optional(armed) : std::optional(QUuid::createUuid()));
        EXPECT_EQ(demo().phase, Phase::teaching);
        EXPECT_FALSE(demo().recordingID.has_value());
        control->cancelRecording();
        EXPECT_EQ(demo().phase, Phase::teaching);
        ASSERT_TRUE(waitUntil([&] {
            return control->recorder()->lifecycleState() == AudioRecorder::LifecycleState::idle;
        }, "the recorder to be idle"));
        AudioRecorder::lifecycleQueue().sync([] { });
    }
}

// The activation is read when the start is asked for: a demo armed anew while the start waits
// (the window's step came back, say) does not take a recording the older arming asked for.
TEST_F(RecordingOnboardingDemoTest, ARecordingAskedForBeforeARearmingIsNotTheDemos)
{
    hub.reset();
    driver = std::make_shared<RecordingControlDriver>(recordingsDir.path());
    driver->startGate = std::make_shared<RecordingQueueGate>();
    makeHub();
    arm();
    QCoro::connect(control->startAdmittedRecording(
                       VoiceCaptureOperation::voiceWorkflow(), armed, std::nullopt, std::nullopt, VoiceCaptureInvocation::other),
        control, [] { });
    ASSERT_TRUE(waitUntil([&] { return driver->startGate->arrived(); }, "the start"));
    OnboardingVozudiRidiLifecycle rearmed = demo();
    rearmed.arm(QUuid::createUuid());
    rearmed.arm(armed);
    hub->userData().setOnboardingVozudiRidiLifecycle(rearmed);
    driver->startGate->open();
    ASSERT_TRUE(waitUntil([&] { return hub->isRecording(); }, "the recording to start"));
    EXPECT_EQ(demo().phase, Phase::teaching);
    EXPECT_FALSE(demo().recordingID.has_value());
    control->cancelRecording();
}

} // namespace
} // namespace venkal::testing
