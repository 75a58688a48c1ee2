// An Escape read from the desktop's raw input, the whole way the program wires it: the raw
// intake maps the keycode through the keyboard's layout, the hub's start-up hands the intake to
// the interaction monitors, and the monitors give the press to the hub's Escape entry. Of that
// road only the keyboard map is the test's own.

#include "tests/dictation/recording/recording_control_fixture.h"

#include "dictation/hotkeys/raw_input_intake.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "dictation/writeback/interaction_anchor_recording_service.h"
#include "platform/fake/scripted_keyboard_map.h"

namespace venkal::testing {
namespace {

constexpr quint32 escapeKeysym = 0xff1b;
constexpr quint32 escapeKeycode = 9;
constexpr quint32 qKeycode = 24;

class DesktopEscapeThroughTheHubTest : public RecordingControlFixture {
protected:
    void SetUp() override
    {
        RawInputIntake::Dependencies raw;
        raw.tracker = &tracker;
        raw.keyboard = &keyboard;
        intake = std::make_unique<RawInputIntake>(std::move(raw));
        prepareHub = [this](AppState::Environment&, HubServices& services) {
            // As the program makes it: the intake and the tracker it counts with.
            InteractionAnchorRecordingService::Dependencies anchors;
            anchors.intake = intake.get();
            anchors.tracker = &tracker;
            services.recording = std::make_unique<InteractionAnchorRecordingService>(std::move(anchors));
        };
        RecordingControlFixture::SetUp();
    }
    // The hub's service lets go of the intake as it ends: the hub goes first.
    void TearDown() override { hub.reset(); }

    // A press as the input thread counts it and the GUI thread then hands it on; answers its
    // revision.
    quint64 press(quint32 keycode)
    {
        const quint64 revision = intake->countPress();
        intake->handleKey(keycode, true, 0, revision);
        intake->handleKey(keycode, false, 0, 0);
        ManualRecordingClock::settle();
        return revision;
    }
    quint64 handled() { return recording().handledExpressionWritebackInteractionRevision(); }

    ExpressionWritebackInteractionRevisionTracker tracker;
    ScriptedKeyboardMap keyboard;
    std::unique_ptr<RawInputIntake> intake;
};

TEST_F(DesktopEscapeThroughTheHubTest, TheKeyThatTypesEscapeInTheLayoutCancelsTheTakeAndEveryPressIsHandled)
{
    struct Row {
        const char* name;
        quint32 escapeKeycode;
    };
    for (const Row& row : { Row { "Escape where it usually is", escapeKeycode },
             Row { "Escape moved to another key by the layout", qKeycode } }) {
        SCOPED_TRACE(row.name);
        keyboard.setKey(escapeKeycode, row.escapeKeycode == escapeKeycode ? escapeKeysym : quint32('q'));
        keyboard.setKey(qKeycode, row.escapeKeycode == qKeycode ? escapeKeysym : quint32('q'));
        const quint32 otherKeycode = row.escapeKeycode == escapeKeycode ? qKeycode : escapeKeycode;
        startRecording();

        const quint64 other = press(otherKeycode);
        EXPECT_TRUE(hub->isRecording()) << "a key that does not type Escape cancelled the take";
        EXPECT_EQ(handled(), other);

        const quint64 escape = press(row.escapeKeycode);
        ASSERT_FALSE(hub->isRecording()) << "the desktop's Escape did not reach the hub";
        EXPECT_FALSE(recording().session());
        EXPECT_EQ(handled(), escape) << "the write would wait for the Escape";
        // The next take starts once the recorder let go of this one, and past a quick second
        // Escape's moment (the first one's), the next Escape acts again.
        ASSERT_TRUE(waitUntil([&] { return control->recorder()->lifecycleState() == AudioRecorder::LifecycleState::idle; },
            "the cancelled take's recorder to end"));
        clock->advance(1.0);
    }
    EXPECT_EQ(eventCount(QStringLiteral("voice_escape_cancel_triggered")), 2);
}

// The status panel a shortcut answered with takes no keyboard: an Escape read from the desktop
// went to the application the person is in, and leaves the panel where it is.
TEST_F(DesktopEscapeThroughTheHubTest, AnEscapeTypedInAnotherApplicationLeavesAShortcutsMessageShowing)
{
    hud().show(StatusHUDController::Presentation { StatusHUDController::Kind::error, QStringLiteral("No snippets yet") });
    ASSERT_TRUE(hud().isVisible());
    const quint64 escape = press(escapeKeycode);
    EXPECT_TRUE(hud().isVisible()) << "another application's Escape closed our message";
    EXPECT_EQ(handled(), escape);
}

} // namespace
} // namespace venkal::testing
