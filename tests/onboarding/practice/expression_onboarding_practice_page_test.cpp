// The voice-input page's rules without a window (the rail, the pulse, the status line, the
// instruction and the placeholder by the practice's state), and its result editor: the text
// both ways, and the focus a new trigger asks for, once.

#include "onboarding/practice/expression_onboarding_practice_page_model.h"
#include "onboarding/practice/expression_onboarding_practice_page_widget.h"
#include "onboarding/practice/expression_onboarding_text_editor_widget.h"

#include "app/onboarding/onboarding_session_preparation.h"
#include "insertion/focus/manual_copy_reason.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "tests/onboarding/setup/expression_onboarding_sheet_fake_host.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using PageSheet = ExpressionOnboardingSheetModel;
using PageStep = PageSheet::Step;
using PageModel = ExpressionOnboardingPracticePageModel;
using PageHost = testing::FakeExpressionOnboardingSheetHost;

class ExpressionOnboardingPracticePage : public ::testing::Test {
protected:
    ExpressionOnboardingPracticePage()
    {
        host.session = true;
        host.granted = { true, true };
        host.stored = testing::storedOnboardingProgressAt(2);
        sheet = std::make_unique<PageSheet>(host, PageSheet::EntryMode::initialSetup, preparation, [] { return 0.0; });
        sheet->setScheduler([this](double, std::function<void()> work) { pending.append(std::move(work)); });
        sheet->handleOnAppear();
    }
    // Puts the voice practice in a state through the events that lead there.
    void driveTo(const QString& state)
    {
        sheet->retryDemo(PageStep::voiceDemo);
        const auto press = [&](HotkeyInvocation::Kind kind) { sheet->handleHotkeyInvocationChanged(HotkeyInvocation { QUuid::createUuid(), kind }); };
        const auto fail = [&](VoiceCaptureFeedbackEvent::Kind kind, std::optional<QString> text = std::nullopt) {
            sheet->handleVoiceCaptureFeedbackChanged(VoiceCaptureFeedbackEvent {
                QUuid::createUuid(), VoiceCaptureOperation::aiVoiceInput(WritingStyle {}), std::move(text), std::move(kind) });
        };
        if (state == QLatin1String("idle"))
            return;
        if (state == QLatin1String("wrong")) {
            press(HotkeyInvocation::Kind::smartActions());
            return;
        }
        press(HotkeyInvocation::Kind::base());
        if (state == QLatin1String("arming"))
            return;
        sheet->handleRecordingStateChanged(true);
        if (state == QLatin1String("recording"))
            return;
        sheet->handleRecordingStateChanged(false);
        if (state == QLatin1String("processing"))
            return;
        if (state == QLatin1String("noAudio")) {
            fail(VoiceCaptureFeedbackEvent::Failed { QStringLiteral("No speech was heard."), true });
            return;
        }
        if (state == QLatin1String("refused")) {
            fail(VoiceCaptureFeedbackEvent::Failed { QStringLiteral("The server could not process the recording."), false });
            return;
        }
        if (state == QLatin1String("writeback")) {
            fail(VoiceCaptureFeedbackEvent::ManualCopy { ManualCopyReason::writeFailed, true, false }, QStringLiteral("Result"));
            return;
        }
        sheet->setPracticeOutputFromEditor(PageStep::voiceDemo, QStringLiteral("A new result ") + QUuid::createUuid().toString());
        if (state == QLatin1String("writing"))
            return;
        for (auto work : std::exchange(pending, {}))
            work();
    }

    PageHost host;
    OnboardingSessionPreparation preparation;
    std::unique_ptr<PageSheet> sheet;
    QList<std::function<void()>> pending;
};

TEST_F(ExpressionOnboardingPracticePage, TheRailTheStatusAndTheInstructionFollowEachState)
{
    // The dictation shortcut here is the double tap of the stored Control: it is named by its keys.
    struct Case {
        const char* state;
        int active;
        int completed;
        bool pulses;
        std::optional<QString> status;
        QString instruction;
    };
    const QString shortcut = PageModel::shortcutLabel(host.dictationShortcut(), InterfaceLanguage::english);
    for (const Case& c : {
             Case { "idle", 0, 0, true, std::nullopt, QStringLiteral("Press shortcut to start") },
             Case { "arming", 1, 1, false, QStringLiteral("Detected ") + shortcut + QStringLiteral(". Start speaking now."),
                 QStringLiteral("Start speaking") },
             Case { "recording", 2, 2, false, QStringLiteral("Listening. Press ") + shortcut + QStringLiteral(" again when you finish."),
                 QStringLiteral("Press shortcut again to stop") },
             Case { "processing", 3, 3, false, QStringLiteral("Preparing the result…"), QStringLiteral("Refining") },
             Case { "writing", 4, 4, false, QStringLiteral("Writing back into the current input field…"), QStringLiteral("Writing back") },
             Case { "completed", 4, 5, false, QStringLiteral("Written into the current input field."), QStringLiteral("Written back") },
             Case { "noAudio", 0, 0, true, QStringLiteral("No speech was heard."), QStringLiteral("Press shortcut to retry") },
             Case { "writeback", 4, 4, false,
                 QStringLiteral("The result was generated but was not written into the input field. It stays on the right and has also been "
                                "copied to the clipboard."),
                 QStringLiteral("Result ready") },
             Case { "wrong", 0, 0, true, QStringLiteral("Press ") + shortcut + QStringLiteral(" to start speaking."),
                 QStringLiteral("Press shortcut to start") },
         }) {
        driveTo(QString::fromLatin1(c.state));
        const PageModel page = PageModel::of(*sheet, InterfaceLanguage::english);
        EXPECT_EQ(page.activeIndex, c.active) << c.state;
        EXPECT_EQ(page.completedCount, c.completed) << c.state;
        // A completed practice never pulses, whatever its state says.
        EXPECT_EQ(page.pulses, c.pulses && !sheet->practiceState(PageStep::voiceDemo).completed) << c.state;
        EXPECT_EQ(page.status ? std::optional(page.status->text) : std::nullopt, c.status) << c.state;
        EXPECT_EQ(page.instruction, c.instruction) << c.state;
    }
    EXPECT_EQ(shortcut, QStringLiteral("Super + Super")) << "a double tap is its key twice";
    EXPECT_EQ(PageModel::shortcutLabel(Hotkey::off(), InterfaceLanguage::chinese), QStringLiteral("未设置"));
}

// An attempt the server refused stops at its refining phase: the rail keeps that phase as the
// one reached, shown stopped, and tells a screen reader why rather than "Refining", as it does
// while the refining is under way.
TEST_F(ExpressionOnboardingPracticePage, ARefusedAttemptShowsItsPhaseStoppedNotUnderWay)
{
    ExpressionOnboardingPracticePageWidget widget(*sheet, InterfaceLanguage::english);
    const auto railSays = [&] {
        widget.refresh();
        auto* rail = widget.findChild<QWidget*>(QStringLiteral("expression-onboarding-rail"));
        return rail ? rail->accessibleDescription() : QStringLiteral("(no rail)");
    };
    driveTo(QStringLiteral("processing"));
    EXPECT_FALSE(widget.shown().railStopped || PageModel::of(*sheet, InterfaceLanguage::english).railStopped);
    EXPECT_EQ(railSays(), QStringLiteral("Refining"));

    driveTo(QStringLiteral("refused"));
    const PageModel page = PageModel::of(*sheet, InterfaceLanguage::english);
    EXPECT_EQ(page.activeIndex, 3);
    EXPECT_TRUE(page.railStopped);
    ASSERT_TRUE(page.status);
    EXPECT_EQ(railSays(), page.status->text);
    EXPECT_NE(railSays(), QStringLiteral("Refining"));

    for (const char* state : { "idle", "noAudio", "wrong" }) {
        driveTo(QString::fromLatin1(state));
        EXPECT_FALSE(PageModel::of(*sheet, InterfaceLanguage::english).railStopped) << state;
    }
}

// A new take starts with an empty result: the last take's words never stand under a take
// the server refused, as though it had written them.
TEST_F(ExpressionOnboardingPracticePage, ANewTakeStartsWithoutTheLastTakesResult)
{
    driveTo(QStringLiteral("completed"));
    ASSERT_FALSE(sheet->practiceState(PageStep::voiceDemo).output.isEmpty());
    sheet->handleHotkeyInvocationChanged(HotkeyInvocation { QUuid::createUuid(), HotkeyInvocation::Kind::base() });
    EXPECT_EQ(sheet->practiceState(PageStep::voiceDemo).output, QString());
    sheet->handleRecordingStateChanged(true);
    sheet->handleRecordingStateChanged(false);
    sheet->handleVoiceCaptureFeedbackChanged(VoiceCaptureFeedbackEvent { QUuid::createUuid(), VoiceCaptureOperation::aiVoiceInput(WritingStyle {}),
        std::nullopt, VoiceCaptureFeedbackEvent::Failed { QStringLiteral("The server could not process the recording."), false } });
    EXPECT_EQ(sheet->practiceState(PageStep::voiceDemo).output, QString());
    EXPECT_TRUE(PageModel::of(*sheet, InterfaceLanguage::english).railStopped);
}

TEST_F(ExpressionOnboardingPracticePage, TheTranslatePracticeHasItsOwnTextsAndABlockedOneDimsAndWaits)
{
    sheet->setInputFlowMode(PageSheet::InputFlowMode::translate);
    PageModel page = PageModel::of(*sheet, InterfaceLanguage::english);
    EXPECT_EQ(page.practice, PageStep::translationDemo);
    EXPECT_EQ(page.rail[3].title, QStringLiteral("Translating"));
    EXPECT_EQ(page.rail[3].systemName, QStringLiteral("globe"));
    EXPECT_EQ(page.resultPlaceholder, QStringLiteral("The Spanish result writes back here."));
    EXPECT_EQ(PageModel::placeholder(PageStep::translationDemo, InterfaceLanguage::chinese).right(7), QStringLiteral("结果会写回这里"));
    EXPECT_EQ(page.continueButton, QStringLiteral("Complete one voice demo to continue"));
    EXPECT_FALSE(page.continueEnabled);
    host.blockingMessage = QStringLiteral("Preparing your guest session…");
    page = PageModel::of(*sheet, InterfaceLanguage::english);
    EXPECT_EQ(page.blocker, QStringLiteral("Preparing your guest session…"));
    EXPECT_DOUBLE_EQ(page.panelOpacity, 0.5);
    EXPECT_FALSE(page.pulses);
}

// The mode control: a click switches, a click on the current mode keeps it, and a screen
// reader's toggle (no click) switches as a click does.
TEST_F(ExpressionOnboardingPracticePage, TheModeControlAlwaysHoldsOneModeAndTakesAToggle)
{
    ExpressionOnboardingPracticePageWidget page(*sheet, InterfaceLanguage::english);
    QAbstractButton* refine = page.modeButton(PageSheet::InputFlowMode::refine);
    QAbstractButton* translate = page.modeButton(PageSheet::InputFlowMode::translate);
    ASSERT_TRUE(refine && translate);
    EXPECT_TRUE(refine->isChecked());
    refine->click();
    EXPECT_TRUE(refine->isChecked()) << "the current mode stays chosen";
    EXPECT_EQ(sheet->inputFlowMode(), PageSheet::InputFlowMode::refine);
    translate->toggle();
    EXPECT_EQ(sheet->inputFlowMode(), PageSheet::InputFlowMode::translate);
    EXPECT_FALSE(refine->isChecked());
    refine->click();
    EXPECT_EQ(sheet->inputFlowMode(), PageSheet::InputFlowMode::refine);
    EXPECT_TRUE(refine->isChecked() && !translate->isChecked());
}

// The pulse swings from rest to its height in 0.68 s and back, eased at both ends, for ever;
// the rail item and a key cap take their two looks at its ends and pass between them.
TEST(ExpressionOnboardingShortcutPulse, SwingsEasedBackAndForthBetweenTheTwoLooks)
{
    struct Case {
        qint64 ms;
        qreal phase;
    };
    for (const Case c : { Case { 0, 0.0 }, Case { 340, 0.5 }, Case { 680, 1.0 }, Case { 1020, 0.5 }, Case { 1360, 0.0 }, Case { 1360 * 5 + 680, 1.0 },
             Case { -5, 0.0 } })
        EXPECT_NEAR(PageModel::shortcutPulsePhase(c.ms), c.phase, 1e-3) << c.ms;
    // Eased: slow at the ends, quick in the middle, and rising all the way up.
    EXPECT_LT(PageModel::shortcutPulsePhase(68), 0.05);
    EXPECT_GT(PageModel::shortcutPulsePhase(612), 0.95);
    qreal previous = -1;
    for (qint64 ms = 0; ms <= 680; ms += 17) {
        const qreal phase = PageModel::shortcutPulsePhase(ms);
        EXPECT_GT(phase, previous) << ms;
        previous = phase;
    }
    EXPECT_NEAR(PageModel::shortcutPulsePhase(1360 + 200), PageModel::shortcutPulsePhase(1360 - 200), 1e-9);

    struct Look {
        PageModel::PulseLook look;
        qreal scale;
        qreal lift;
    };
    for (const Look c : { Look { PageModel::railItemPulse(0, true), 0.98, 0 }, Look { PageModel::railItemPulse(1, true), 1.08, 3 },
             Look { PageModel::railItemPulse(0.5, true), 1.03, 1.5 }, Look { PageModel::railItemPulse(1, false), 1, 0 },
             Look { PageModel::keyCapPulse(0, true), 0.99, 0 }, Look { PageModel::keyCapPulse(1, true), 1.07, 3 },
             Look { PageModel::keyCapPulse(0.7, false), 1, 0 } }) {
        EXPECT_NEAR(c.look.scale, c.scale, 1e-9);
        EXPECT_NEAR(c.look.lift, c.lift, 1e-9);
    }
}

// The page draws the pulse's frames only while it shows and its prompt pulses: an idle practice
// on screen moves through the phase; a completed one, or a hidden page, runs no frames.
TEST_F(ExpressionOnboardingPracticePage, ThePulseRunsFramesOnlyWhileShownAndPulsing)
{
    ExpressionOnboardingPracticePageWidget page(*sheet, InterfaceLanguage::english);
    page.resize(900, 620);
    EXPECT_FALSE(page.pulseFramesRunning()) << "not on screen yet";
    page.show();
    ASSERT_TRUE(page.shown().pulses);
    EXPECT_TRUE(page.pulseFramesRunning());
    ASSERT_TRUE(testing::waitUntil([&] { return page.pulsePhase() > 0.2; }, "the pulse rises"));
    ASSERT_TRUE(testing::waitUntil([&] { return page.pulsePhase() < 0.1; }, "the pulse comes back down"));
    page.hide();
    EXPECT_FALSE(page.pulseFramesRunning());
    page.show();
    driveTo(QStringLiteral("completed"));
    page.refresh();
    EXPECT_FALSE(page.shown().pulses);
    EXPECT_FALSE(page.pulseFramesRunning()) << "nothing moves once the practice is done";
}

TEST(ExpressionOnboardingDesktopAppTexts, EachStateHasItsSymbolAndText)
{
    using AppPage = ExpressionOnboardingVoiceWorkflowPageWidget;
    using AppState = OnboardingAppleApps::ConnectionState;
    struct Case {
        AppState state;
        const char* symbol;
        const char* english;
    };
    for (const Case& c : { Case { AppState::idle, "circle", "Not connected" }, Case { AppState::connecting, "ellipsis", "Connecting…" },
             Case { AppState::connected, "checkmark.circle.fill", "Connected" },
             Case { AppState::failed, "exclamationmark.circle", "Not connected. Try again." },
             Case { AppState::authorized, "checkmark.shield", "Access granted. Ready to connect." },
             Case { AppState::denied, "exclamationmark.circle", "Allow access in the desktop settings." },
             Case { AppState::notesAppMissing, "questionmark.circle", "Access status unavailable." } }) {
        EXPECT_EQ(AppPage::appleConnectionSymbol(c.state), QString::fromLatin1(c.symbol));
        EXPECT_EQ(AppPage::appleConnectionStatus(c.state, InterfaceLanguage::english), QString::fromUtf8(c.english));
    }
    EXPECT_EQ(AppPage::appleConnectionStatus(AppState::connected, InterfaceLanguage::chinese), QStringLiteral("已连接"));
    EXPECT_EQ(AppPage::skipTitle(InterfaceLanguage::german), QStringLiteral("Später einrichten"));
}

TEST(ExpressionOnboardingTextEditor, TheTextGoesBothWaysAndANewTriggerTakesTheFocusOnce)
{
    QStringList edited;
    QWidget window;
    auto* editor = new ExpressionOnboardingTextEditorWidget([&](const QString& text) { edited.append(text); }, &window);
    QList<std::function<void()>> attempts;
    editor->setScheduler([&](double, std::function<void()> work) { attempts.append(std::move(work)); });
    const QUuid trigger = QUuid::createUuid();
    ExpressionOnboardingTextEditorModel::Inputs inputs { 0, true, trigger, true, true };
    editor->update(QStringLiteral("from the host"), inputs);
    EXPECT_TRUE(edited.isEmpty()) << "the host's text is not reported back";
    EXPECT_EQ(editor->textEdit()->toPlainText(), QStringLiteral("from the host"));
    // Not in a window yet: the attempts go on, up to nine.
    int made = 0;
    while (!attempts.isEmpty() && made < 20) {
        ++made;
        attempts.takeFirst()();
    }
    EXPECT_EQ(made, 9);
    EXPECT_FALSE(editor->textEdit()->hasFocus());

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    editor->update(QStringLiteral("from the host"), inputs);
    EXPECT_TRUE(attempts.isEmpty()) << "the same trigger starts nothing again";
    inputs.focusTrigger = QUuid::createUuid();
    editor->update(QStringLiteral("from the host"), inputs);
    ASSERT_EQ(attempts.size(), 1);
    attempts.takeFirst()();
    ASSERT_TRUE(testing::waitUntil([&] { return editor->textEdit()->hasFocus(); }, "the editor's focus"));
    editor->textEdit()->selectAll();
    QTest::keyClicks(editor->textEdit(), QStringLiteral("ab"));
    ASSERT_FALSE(edited.isEmpty());
    EXPECT_EQ(edited.last(), QStringLiteral("ab"));
    // A read-only editor takes no trigger.
    inputs.isEditable = false;
    inputs.focusTrigger = QUuid::createUuid();
    editor->update(QStringLiteral("ab"), inputs);
    EXPECT_TRUE(attempts.isEmpty());
}

} // namespace
} // namespace venkal
