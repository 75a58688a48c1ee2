// The setup sheet's live practice without a window: the states a run of the real pipeline
// moves it through, the result it accepts, its failures and retry, the shortcut gate and the
// key monitor, and the nudges, all on a clock of the test's own.

#include "onboarding/setup/expression_onboarding_sheet_model.h"

#include "app/onboarding/onboarding_session_preparation.h"
#include "insertion/focus/manual_copy_reason.h"
#include "tests/onboarding/setup/expression_onboarding_sheet_fake_host.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

namespace venkal {
namespace {

using PracticeSheet = ExpressionOnboardingSheetModel;
using PracticeStep = PracticeSheet::Step;
using PracticeMode = PracticeSheet::EntryMode;
using PracticeState = PracticeSheet::DemoInteractionState;
using PracticeStateKind = PracticeSheet::DemoInteractionState::Kind;
using PracticeFailure = PracticeSheet::DemoFailure;
using PracticeHost = testing::FakeExpressionOnboardingSheetHost;
using PracticeFeedback = VoiceCaptureFeedbackEvent;

// Scheduled work, run when the test moves its clock past it.
struct PracticeClock {
    double now = 0;
    std::multimap<double, std::function<void()>> due;
    PracticeSheet::Schedule schedule()
    {
        return [this](double seconds, std::function<void()> work) { due.emplace(now + seconds, std::move(work)); };
    }
    void advance(double seconds)
    {
        const double until = now + seconds;
        while (!due.empty() && due.begin()->first <= until + 1e-9) {
            auto next = due.extract(due.begin());
            now = next.key();
            next.mapped()();
        }
        now = until;
    }
};

HotkeyInvocation practicePress(HotkeyInvocation::Kind kind)
{
    return { QUuid::createUuid(), kind };
}

PracticeFeedback practiceOutcome(VoiceCaptureOperation operation, std::optional<QString> text, PracticeFeedback::Kind kind)
{
    return { QUuid::createUuid(), operation, std::move(text), std::move(kind) };
}

const VoiceCaptureOperation practiceDictation = VoiceCaptureOperation::aiVoiceInput(WritingStyle {});
const VoiceCaptureOperation practiceTranslation = VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::spanish);

class ExpressionOnboardingLivePractice : public ::testing::Test {
protected:
    // A sheet resumed on the input-flow step with both permissions.
    std::unique_ptr<PracticeSheet> onPractice(PracticeMode mode = PracticeMode::initialSetup)
    {
        host.session = true;
        host.granted = { true, true };
        host.stored = testing::storedOnboardingProgressAt(2);
        auto shown = std::make_unique<PracticeSheet>(host, mode, preparation, [this] { return clock.now; });
        shown->setScheduler(clock.schedule());
        shown->handleOnAppear();
        if (mode == PracticeMode::preview) {
            shown->beginSetup();
            shown->enableMicrophonePermission();
            shown->enableAccessibilityPermission();
            shown->advanceToNextStep(QStringLiteral("continue"));
        }
        return shown;
    }
    PracticeStateKind voice(const PracticeSheet& sheet) const { return sheet.practiceState(PracticeStep::voiceDemo).interaction.kind; }
    int events(const QString& name) const
    {
        return int(std::count_if(host.events.begin(), host.events.end(), [&](const auto& event) { return event.name == name; }));
    }

    PracticeHost host;
    OnboardingSessionPreparation preparation;
    PracticeClock clock;
};

TEST_F(ExpressionOnboardingLivePractice, ARunOfTheRealPipelineCompletesThePractice018SecondsAfterItsResult)
{
    auto sheet = onPractice();
    ASSERT_EQ(sheet->currentStep(), PracticeStep::voiceDemo);
    EXPECT_EQ(host.gate, OnboardingHotkeyGate::voiceDemo()) << "the practice owns the shortcuts";
    EXPECT_TRUE(sheet->hasPracticeKeyMonitor());
    const QUuid focus = sheet->practiceState(PracticeStep::voiceDemo).outputFocusTrigger;
    sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::base()));
    EXPECT_EQ(voice(*sheet), PracticeStateKind::arming);
    EXPECT_NE(sheet->practiceState(PracticeStep::voiceDemo).outputFocusTrigger, focus) << "the editor takes the focus for the result";
    host.recording = true;
    sheet->handleRecordingStateChanged(true);
    EXPECT_EQ(voice(*sheet), PracticeStateKind::recording);
    sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::base()));
    EXPECT_EQ(voice(*sheet), PracticeStateKind::processing) << "the second press ends the recording";
    EXPECT_EQ(host.demoEvents, QStringList { QStringLiteral("started ai_input_flow") }) << "one start per run";
    host.recording = false;
    sheet->handleRecordingStateChanged(false);
    // The result arrives in the sheet's editor by the internal insertion, then the outcome.
    sheet->setPracticeOutputFromEditor(PracticeStep::voiceDemo, QStringLiteral("Three things this week."));
    sheet->handleVoiceCaptureFeedbackChanged(practiceOutcome(practiceDictation, QStringLiteral("Three things this week."), PracticeFeedback::Delivered {}));
    EXPECT_EQ(voice(*sheet), PracticeStateKind::writing);
    EXPECT_FALSE(sheet->canAdvance());
    clock.advance(0.17);
    EXPECT_EQ(voice(*sheet), PracticeStateKind::writing);
    clock.advance(0.02);
    EXPECT_EQ(voice(*sheet), PracticeStateKind::completed);
    EXPECT_TRUE(sheet->canAdvance());
    ASSERT_EQ(events(QStringLiteral("onboarding_voice_demo_done")), 1);
    EXPECT_EQ(host.last(QStringLiteral("onboarding_voice_demo_done"))->value(QStringLiteral("output_len")), AnalyticsValue(qint64(23)));

    // Leaving the practice hands the shortcuts back to the next step's owner: none.
    sheet->advanceToNextStep(QStringLiteral("continue"));
    EXPECT_EQ(host.gate, std::nullopt);
    EXPECT_FALSE(sheet->hasPracticeKeyMonitor());
}

TEST_F(ExpressionOnboardingLivePractice, OnlyANewTextArrivingWhileThePipelineWorksCountsAsTheResult)
{
    struct Case {
        const char* what;
        bool pressFirst;
        QString text;
        bool accepted;
    };
    for (const Case& c : { Case { "the text delivered before the step", true, QStringLiteral("the last result"), false },
             Case { "a blank text", true, QStringLiteral("  \n "), false },
             Case { "a text in idle", false, QStringLiteral("Typed early"), false },
             Case { "a text typed after the press", true, QStringLiteral("Typed by hand"), true } }) {
        host = PracticeHost {};
        auto sheet = onPractice();
        if (c.pressFirst) {
            sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::base()));
            sheet->handleRecordingStateChanged(true);
            sheet->handleRecordingStateChanged(false);
        }
        sheet->setPracticeOutputFromEditor(PracticeStep::voiceDemo, c.text);
        clock.advance(1.0);
        EXPECT_EQ(sheet->practiceState(PracticeStep::voiceDemo).completed, c.accepted) << c.what;
    }
    // A step change within 0.18 s leaves the practice writing, not completed.
    host = PracticeHost {};
    auto leaving = onPractice();
    leaving->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::base()));
    leaving->handleRecordingStateChanged(true);
    leaving->handleRecordingStateChanged(false);
    leaving->setPracticeOutputFromEditor(PracticeStep::voiceDemo, QStringLiteral("Result"));
    leaving->setInputFlowMode(PracticeSheet::InputFlowMode::translate);
    clock.advance(1.0);
    EXPECT_FALSE(leaving->practiceState(PracticeStep::voiceDemo).completed) << "the practice is no longer the active one";
    EXPECT_EQ(voice(*leaving), PracticeStateKind::writing);
}

TEST_F(ExpressionOnboardingLivePractice, FailuresKeepTheResultWhereItCanBeCopiedAndARetryStartsAgain)
{
    auto sheet = onPractice();
    sheet->setInputFlowMode(PracticeSheet::InputFlowMode::translate);
    EXPECT_EQ(host.gate, OnboardingHotkeyGate::translationDemo()) << "the mode moves the gate";
    sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::voiceInput()));
    ASSERT_EQ(sheet->practiceState(PracticeStep::translationDemo).interaction.kind, PracticeStateKind::arming);
    // An outcome of the other practice changes nothing.
    sheet->handleVoiceCaptureFeedbackChanged(practiceOutcome(practiceDictation, QStringLiteral("x"), PracticeFeedback::Failed { QStringLiteral("no"), false }));
    EXPECT_EQ(sheet->practiceState(PracticeStep::translationDemo).interaction.kind, PracticeStateKind::arming);
    // A manual copy without a result changes nothing; with one, a write-back failure.
    sheet->handleVoiceCaptureFeedbackChanged(practiceOutcome(practiceTranslation, QString(), PracticeFeedback::ManualCopy {}));
    EXPECT_EQ(sheet->practiceState(PracticeStep::translationDemo).interaction.kind, PracticeStateKind::arming);
    sheet->handleVoiceCaptureFeedbackChanged(practiceOutcome(practiceTranslation, QStringLiteral(" ¿Puedes? "),
        PracticeFeedback::ManualCopy { ManualCopyReason::internalEditorChanged, true, false }));
    const PracticeState failed = sheet->practiceState(PracticeStep::translationDemo).interaction;
    ASSERT_TRUE(failed.isFailure(PracticeFailure::Kind::writeback));
    EXPECT_EQ(failed.failure->text, QStringLiteral("¿Puedes?"));
    EXPECT_EQ(failed.failure->message,
        QStringLiteral("The translation was generated, but the writeback target changed. The result is preserved on the right."));
    EXPECT_EQ(sheet->practiceState(PracticeStep::translationDemo).output, QStringLiteral("¿Puedes?"));
    EXPECT_FALSE(sheet->practiceState(PracticeStep::translationDemo).completed) << "a result only offered for copying is no completion";
    ASSERT_TRUE(sheet->banner());
    EXPECT_EQ(sheet->banner()->text, QStringLiteral("The writeback target changed. The result stays on the right."));
    EXPECT_EQ(sheet->banner()->tint, PracticeSheet::BannerTint::secondary);
    EXPECT_TRUE(sheet->copyDemoResult(PracticeStep::translationDemo));
    EXPECT_EQ(host.copied, QStringList { QStringLiteral("¿Puedes?") });
    sheet->retryDemo(PracticeStep::translationDemo);
    EXPECT_EQ(sheet->practiceState(PracticeStep::translationDemo).interaction.kind, PracticeStateKind::idle);
    EXPECT_EQ(sheet->practiceState(PracticeStep::translationDemo).output, QStringLiteral("¿Puedes?")) << "a retry keeps a write-back's result";
    EXPECT_FALSE(sheet->banner());

    // A pipeline failure: silent audio or another, with the pipeline's message; a retry empties.
    for (const bool silent : { true, false }) {
        sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::voiceInput()));
        sheet->handleVoiceCaptureFeedbackChanged(practiceOutcome(practiceTranslation, std::nullopt, PracticeFeedback::Failed { QStringLiteral("Nothing heard"), silent }));
        const PracticeState state = sheet->practiceState(PracticeStep::translationDemo).interaction;
        EXPECT_TRUE(state.isFailure(silent ? PracticeFailure::Kind::noAudio : PracticeFailure::Kind::processing));
        EXPECT_EQ(state.failure->message, QStringLiteral("Nothing heard"));
        sheet->retryDemo(PracticeStep::translationDemo);
        EXPECT_TRUE(sheet->practiceState(PracticeStep::translationDemo).output.isEmpty());
    }
    EXPECT_TRUE(host.demoEvents.contains(QStringLiteral("failed translation_demo no_audio")));
    EXPECT_TRUE(host.demoEvents.contains(QStringLiteral("failed translation_demo processing")));
    EXPECT_EQ(PracticeSheet::demoWritebackFailureMessage(InterfaceLanguage::english, PracticeStep::voiceDemo, false, true),
        QStringLiteral("Venkal attempted the write but could not confirm whether the input field accepted it. Check the field before "
                       "using Copy on the right."))
        << "an issued write says so whatever the practice";
}

// A take cancelled at any moment of its run (armed, recording, processing) ends as a cancelled
// failure, counted once, with the retry; a cancel while no take runs changes nothing.
TEST_F(ExpressionOnboardingLivePractice, ACancelledTakeSaysSoAndCanBeTakenAgain)
{
    auto sheet = onPractice();
    const PracticeFeedback cancelled { QUuid::createUuid(), VoiceCaptureOperation::voiceWorkflow(), std::nullopt, PracticeFeedback::Cancelled {} };
    sheet->handleVoiceCaptureFeedbackChanged(cancelled);
    EXPECT_EQ(voice(*sheet), PracticeStateKind::idle) << "no take ran";
    const std::function<void()> runs[] = {
        [&] { sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::base())); },
        [&] {
            sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::base()));
            host.recording = true;
            sheet->handleRecordingStateChanged(true);
        },
        [&] {
            sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::base()));
            host.recording = true;
            sheet->handleRecordingStateChanged(true);
            host.recording = false;
            sheet->handleRecordingStateChanged(false);
        },
    };
    const PracticeStateKind before[] = { PracticeStateKind::arming, PracticeStateKind::recording, PracticeStateKind::processing };
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        runs[index]();
        ASSERT_EQ(voice(*sheet), before[index]);
        host.recording = false;
        sheet->handleVoiceCaptureFeedbackChanged(practiceOutcome(cancelled.operation, std::nullopt, PracticeFeedback::Cancelled {}));
        const PracticeState state = sheet->practiceState(PracticeStep::voiceDemo).interaction;
        EXPECT_TRUE(state.isFailure(PracticeFailure::Kind::cancelled));
        EXPECT_EQ(host.demoEvents.count(QStringLiteral("failed ai_input_flow cancelled")), index + 1);
        sheet->retryDemo(PracticeStep::voiceDemo);
        EXPECT_EQ(voice(*sheet), PracticeStateKind::idle);
    }
}

TEST_F(ExpressionOnboardingLivePractice, AWrongShortcutFailsOnceFromIdleAndNudgesAtOnce)
{
    auto sheet = onPractice();
    sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::voiceInput()));
    EXPECT_TRUE(sheet->practiceState(PracticeStep::voiceDemo).interaction.isFailure(PracticeFailure::Kind::wrongShortcut));
    EXPECT_TRUE(sheet->practiceState(PracticeStep::voiceDemo).shouldNudge) << "the first flash at once";
    clock.advance(0.18);
    EXPECT_FALSE(sheet->practiceState(PracticeStep::voiceDemo).shouldNudge);
    clock.advance(0.16);
    EXPECT_TRUE(sheet->practiceState(PracticeStep::voiceDemo).shouldNudge) << "and the second";
    clock.advance(0.18);
    EXPECT_FALSE(sheet->practiceState(PracticeStep::voiceDemo).shouldNudge);
    sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::smartActions()));
    EXPECT_EQ(host.demoEvents, QStringList { QStringLiteral("failed ai_input_flow wrong_shortcut") }) << "no second report";
    // While recording a wrong press changes nothing.
    sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::base()));
    sheet->handleRecordingStateChanged(true);
    sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::voiceInput()));
    EXPECT_EQ(voice(*sheet), PracticeStateKind::recording);
}

TEST_F(ExpressionOnboardingLivePractice, TheKeyMonitorTellsTheExpectedShortcutFromAWrongOne)
{
    auto sheet = onPractice();
    sheet->setInputFlowMode(PracticeSheet::InputFlowMode::translate);
    // The translation shortcut here is Ctrl+Shift and the key of code 2.
    using Key = PracticeSheet::PracticeKeyEvent;
    struct Case {
        const char* what;
        Key event;
        PracticeStateKind after;
    };
    for (const Case& c : { Case { "a modifier's own press", Key { true, std::nullopt, Hotkey::control }, PracticeStateKind::idle },
             Case { "a plain key", Key { false, 0x05, 0 }, PracticeStateKind::idle },
             Case { "another chord", Key { false, 0x05, Hotkey::control }, PracticeStateKind::failed },
             Case { "the expected chord", Key { false, 0x02, Hotkey::control | Hotkey::shift }, PracticeStateKind::arming } }) {
        sheet->retryDemo(PracticeStep::translationDemo);
        sheet->handlePracticeKeyEvent(c.event);
        EXPECT_EQ(sheet->practiceState(PracticeStep::translationDemo).interaction.kind, c.after) << c.what;
    }
    // A blocked practice only prepares the guest session again.
    sheet->retryDemo(PracticeStep::translationDemo);
    host.blockingMessage = QStringLiteral("Preparing your guest session…");
    sheet->handlePracticeKeyEvent(Key { false, 0x02, Hotkey::control | Hotkey::shift });
    sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::voiceInput()));
    EXPECT_EQ(sheet->practiceState(PracticeStep::translationDemo).interaction.kind, PracticeStateKind::idle);
    EXPECT_FALSE(sheet->shouldScheduleShortcutHint(PracticeStep::translationDemo)) << "no nudge while blocked";
}

TEST_F(ExpressionOnboardingLivePractice, AWaitingPracticeNudgesEveryFiveSecondsUntilThePressAndAPreviewGatesNothing)
{
    auto sheet = onPractice();
    const auto flashes = [&](double seconds) {
        int raised = 0;
        bool was = false;
        for (double t = 0; t < seconds; t += 0.01) {
            clock.advance(0.01);
            const bool now = sheet->practiceState(PracticeStep::voiceDemo).shouldNudge;
            raised += now && !was;
            was = now;
        }
        return raised;
    };
    EXPECT_EQ(flashes(4.9), 0);
    EXPECT_EQ(flashes(5.0), 1) << "one flash of the armed nudge";
    EXPECT_EQ(flashes(5.0), 1) << "and again five seconds on";
    sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::base()));
    EXPECT_EQ(flashes(12.0), 0) << "an expected press disarms it";
    EXPECT_FALSE(sheet->shouldScheduleShortcutHint(PracticeStep::voiceDemo));

    host = PracticeHost {};
    auto preview = onPractice(PracticeMode::preview);
    ASSERT_EQ(preview->currentStep(), PracticeStep::voiceDemo);
    EXPECT_EQ(host.gateWrites, 0) << "a preview never takes the shortcuts";
    preview->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::base()));
    preview->handleVoiceCaptureFeedbackChanged(practiceOutcome(practiceDictation, QStringLiteral("x"), PracticeFeedback::Failed {}));
    EXPECT_EQ(preview->practiceState(PracticeStep::voiceDemo).interaction.kind, PracticeStateKind::arming) << "a preview ignores outcomes";
    EXPECT_TRUE(host.demoEvents.isEmpty());
    preview->disappear();
    EXPECT_EQ(host.gateWrites, 0);

    sheet->disappear();
    EXPECT_EQ(host.gate, std::nullopt) << "the shortcuts are given back when the sheet goes";
}

TEST_F(ExpressionOnboardingLivePractice, TheTranslationTargetAndThePracticeSentencesFollowTheLanguage)
{
    EXPECT_EQ(PracticeSheet::translationPracticeTarget(InterfaceLanguage::english), TranslationTargetLanguage::spanish);
    EXPECT_EQ(PracticeSheet::translationPracticeTarget(InterfaceLanguage::german), TranslationTargetLanguage::english);
    host.language = InterfaceLanguage::chinese;
    auto sheet = onPractice();
    EXPECT_EQ(sheet->practiceState(PracticeStep::translationDemo).prompt, QStringLiteral("请帮我确认一下，周五前能否发来更新后的合同？我会和法务团队一起看。"));
    sheet->setInputFlowMode(PracticeSheet::InputFlowMode::translate);
    sheet->handleHotkeyInvocationChanged(practicePress(HotkeyInvocation::Kind::voiceInput()));
    sheet->setPracticeOutputFromEditor(PracticeStep::translationDemo, QStringLiteral("Could you send it?"));
    sheet->handleRecordingStateChanged(true);
    sheet->handleRecordingStateChanged(false);
    sheet->setPracticeOutputFromEditor(PracticeStep::translationDemo, QStringLiteral("Could you send the contract?"));
    clock.advance(0.2);
    ASSERT_EQ(host.translationCompletions.size(), 1);
    EXPECT_EQ(host.translationCompletions[0].first, TranslationTargetLanguage::english);
    EXPECT_EQ(host.translationCompletions[0].second, 28);
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

using AppsSheet = ExpressionOnboardingSheetModel;
using AppsState = OnboardingAppleApps::ConnectionState;

TEST(ExpressionOnboardingDesktopApps, TheWorkflowStepConnectsTheAppsLeftInOrderAndAPreviewNeverConnects)
{
    testing::FakeExpressionOnboardingSheetHost host;
    host.session = true;
    host.granted = { true, true };
    host.stored = testing::storedOnboardingProgressAt(4);
    host.failingKinds = { VoiceWorkflowConnectorKind::appleNotes };
    host.appReading = { { VoiceWorkflowConnectorKind::appleCalendar, AppsState::connected } };
    OnboardingSessionPreparation preparation;
    AppsSheet sheet(host, AppsSheet::EntryMode::initialSetup, preparation, [] { return 0.0; });
    sheet.handleOnAppear();
    ASSERT_EQ(sheet.currentStep(), AppsSheet::Step::voiceWorkflow);
    sheet.refreshAppleApps();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.appleApps().state(VoiceWorkflowConnectorKind::appleCalendar) == AppsState::connected; },
        "the reading"));
    sheet.voiceWorkflowPrimaryAction();
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet.appleApps().isConnecting() && host.connectedKinds.size() == 3; }, "the run"));
    EXPECT_EQ(host.connectedKinds, (QList<VoiceWorkflowConnectorKind> { VoiceWorkflowConnectorKind::appleReminders,
                                       VoiceWorkflowConnectorKind::appleNotes, VoiceWorkflowConnectorKind::appleMail }))
        << "a connected app is left out, a failure does not stop the run";
    EXPECT_EQ(sheet.currentStep(), AppsSheet::Step::voiceWorkflow) << "connecting does not advance";
    EXPECT_NE(sheet.appleApps().state(VoiceWorkflowConnectorKind::appleMail), AppsState::idle);

    testing::FakeExpressionOnboardingSheetHost previewHost;
    AppsSheet preview(previewHost, AppsSheet::EntryMode::preview, preparation, [] { return 0.0; });
    preview.handleOnAppear();
    preview.beginSetup();
    preview.enableMicrophonePermission();
    preview.enableAccessibilityPermission();
    preview.advanceToNextStep(QStringLiteral("continue"));
    preview.setPracticeCompleted(AppsSheet::Step::voiceDemo, true);
    preview.advanceToNextStep(QStringLiteral("continue"));
    ASSERT_EQ(preview.currentStep(), AppsSheet::Step::voiceWorkflow);
    preview.voiceWorkflowPrimaryAction();
    EXPECT_EQ(preview.currentStep(), AppsSheet::Step::profile) << "a preview goes on";
    EXPECT_TRUE(previewHost.connectedKinds.isEmpty());
}

} // namespace
} // namespace venkal
