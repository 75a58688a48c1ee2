// The setup sheet as the main window shows it: presented by the root view in its kind and mode,
// walked with the mouse and the keyboard over the hub's real state, and what it leaves behind
// in the workspace when it closes or finishes.

#include "app/assistants/workspace/expression_workspace.h"
#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "app/settings/settings_model.h"
#include "app/recording/voice_capture_feedback_event.h"
#include "app/onboarding/onboarding_apple_apps.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/root/tarvo_sheet_factories.h"
#include "app/shell/tarvo_palette.h"
#include "app/storage/background_file_store.h"
#include "onboarding/flow/venkal_onboarding_flow.h"
#include "onboarding/practice/expression_onboarding_practice_page_widget.h"
#include "onboarding/practice/expression_onboarding_text_editor_widget.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_widget.h"
#include "onboarding/setup/expression_onboarding_sheet.h"
#include "onboarding/setup/expression_onboarding_sheet_widget.h"
#include "onboarding/setup/steps/expression_onboarding_step_widgets.h"
#include "platform/fake/scripted_permission_probe.h"
#include "tests/account/firebase_auth_service_fixture.h"
#include "tests/app/design/design_test_resources.h"
#include "tests/app/hub_test_environment.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/onboarding/onboarding_windows_fixture.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/colour_contrast.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using testing::waitUntil;
using SheetStep = ExpressionOnboardingSheetModel::Step;
using RootSheetKind = TarvoRootViewModel::OnboardingSheetKind;
using RootEntryMode = TarvoRootViewModel::OnboardingEntryMode;

bool isPracticeBlocked(const ExpressionOnboardingSheet& shown)
{
    return shown.model().liveDemoBlockingMessage(SheetStep::voiceDemo).has_value();
}

// The step-completed reasons the hub's analytics recorded.
struct FakeAnalyticsEventFinder {
    explicit FakeAnalyticsEventFinder(const testing::ShellTestHub& hub) : m_hub(hub) { }
    bool hasReason(const QString& reason) const
    {
        for (qsizetype at = 0; at < m_hub.analytics->events.size(); ++at)
            if (m_hub.analytics->events.at(at).name == QLatin1String("onboarding_step_completed")
                && m_hub.textParameter(at, QStringLiteral("reason")) == reason)
                return true;
        return false;
    }
    const testing::ShellTestHub& m_hub;
};

class ExpressionOnboardingSheetWindow : public ::testing::Test {
protected:
    ExpressionOnboardingSheetWindow()
    {
        root = std::make_unique<TarvoRootViewModel>(*hub.state);
        view = testing::onboardingMainView(*root);
        view->resize(1100, 760);
        view->show();
    }

    ExpressionOnboardingSheet* sheet() const { return qobject_cast<ExpressionOnboardingSheet*>(root->onboardingSheet()); }
    void present(RootEntryMode mode = RootEntryMode::initialSetup)
    {
        root->presentOnboarding(mode, RootSheetKind::setupSheet);
        ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }, "the setup sheet"));
    }
    template <class Page> Page* page() const { return qobject_cast<Page*>(sheet()->card()->page()); }
    void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    const ExpressionWorkspace& workspace() const { return hub.state->userData().workspace(); }
    // The sheet resumed on `step` with both permissions, and a guest session when `guest`.
    void resumeOn(SheetStep step, bool guest = true)
    {
        hub.state->userData().setPermissions({ true, true });
        if (guest)
            hub.state->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("guest"), {}, {}, true });
        hub.state->saveOnboardingProgress(ExpressionProfile {}, qint64(step), false);
        present();
        ASSERT_EQ(sheet()->model().currentStep(), step);
    }
    int eventCount(const QString& name, const QString& reason) const
    {
        int count = 0;
        for (qsizetype at = 0; at < hub.analytics->events.size(); ++at)
            count += hub.analytics->events.at(at).name == name && hub.textParameter(at, QStringLiteral("reason")) == reason;
        return count;
    }

    // The integer `key` of every `name` event the hub's analytics recorded, in order.
    QList<qint64> integers(const QString& name, const QString& key) const
    {
        QList<qint64> found;
        for (const testing::RecordingAnalyticsService::Event& event : hub.analytics->events) {
            const auto value = event.parameters.find(key);
            if (event.name == name && value != event.parameters.end())
                found.append(value->second.integer);
        }
        return found;
    }

    // The desktop apps' page with "Set it later" focused, Return sent by `send` (to the button
    // or to the sheet): the page is skipped, nothing connects.
    void returnOnTheFocusedSkipSkips(const std::function<void(QAbstractButton* skip, QWidget* sheet)>& send)
    {
        resumeOn(SheetStep::voiceWorkflow);
        auto* workflow = page<ExpressionOnboardingVoiceWorkflowPageWidget>();
        ASSERT_NE(workflow, nullptr);
        sheet()->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return sheet()->isActiveWindow(); }, "the sheet active"));
        workflow->skipButton()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(workflow->skipButton()->hasFocus());
        send(workflow->skipButton(), sheet());
        ASSERT_TRUE(waitUntil([&] { return sheet()->model().currentStep() == SheetStep::profile; }, "the skip"));
        EXPECT_FALSE(sheet()->model().appleApps().isConnecting()) << "the page's primary button was pressed";
        for (const VoiceWorkflowConnectorKind kind : OnboardingAppleApps::kinds)
            EXPECT_NE(sheet()->model().appleApps().state(kind), OnboardingAppleApps::ConnectionState::connecting) << int(kind);
        EXPECT_EQ(eventCount(QStringLiteral("onboarding_step_completed"), QStringLiteral("voice_workflow_skipped")), 1);
        EXPECT_EQ(eventCount(QStringLiteral("onboarding_step_completed"), QStringLiteral("continue")), 0);
    }

    // With the hub's shortcut registrar, whose decisions a practice's gate sets.
    testing::ShellTestHub hub { true };
    std::unique_ptr<TarvoRootViewModel> root;
    std::unique_ptr<TarvoRootViewWidget> view;
};

TEST_F(ExpressionOnboardingSheetWindow, TheSetupKindIsTheSheetAndItsPagesFollowTheStepsToThePermissions)
{
    present();
    EXPECT_EQ(root->onboardingSheetKind(), RootSheetKind::setupSheet);
    EXPECT_EQ(sheet()->model().currentStep(), SheetStep::coreValue);
    EXPECT_EQ(sheet()->card()->topBar()->pill(), nullptr) << "the first step shows the lights only";
    auto* core = page<ExpressionOnboardingCoreValueStepWidget>();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->startButton()->text(), QStringLiteral("Start setup"));
    // The focus at open is on the page's first control, whose ring shows, not on the close light
    // the window's chain starts with.
    EXPECT_EQ(sheet()->focusWidget(), core->startButton());

    hub.state->userData().setPermissions({ true, false });
    click(core->startButton());
    ASSERT_TRUE(waitUntil([&] { return page<ExpressionOnboardingPermissionsStepWidget>() != nullptr; }, "the permissions page"));
    auto* permissions = page<ExpressionOnboardingPermissionsStepWidget>();
    ASSERT_NE(sheet()->card()->topBar()->pill(), nullptr);
    EXPECT_EQ(sheet()->card()->topBar()->pill()->pill().counter(), QStringLiteral("2 / 5"));
    EXPECT_FALSE(permissions->cardButton(QStringLiteral("microphone"))->isEnabled()) << "a granted card's button rests";
    EXPECT_TRUE(permissions->cardButton(QStringLiteral("accessibility"))->isEnabled());
    EXPECT_EQ(permissions->primaryButton()->text(), QStringLiteral("Enable both permissions"));

    // The hub's permissions move: the page follows in place.
    hub.state->userData().setPermissions({ true, true });
    ASSERT_TRUE(waitUntil([&] { return permissions->primaryButton()->text() == QLatin1String("Continue"); }, "the ready page"));
    EXPECT_FALSE(permissions->cardButton(QStringLiteral("accessibility"))->isEnabled());
    // Return presses the page's button.
    QTest::keyClick(sheet(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet()->model().currentStep() == SheetStep::voiceDemo; }, "the practice step"));
    ASSERT_TRUE(workspace().onboardingProgress);
    EXPECT_EQ(workspace().onboardingProgress->stepRawValue, qint64(SheetStep::voiceDemo));
}

// The sheet lays its pages on the appearance's own ground, opaque: the creative one is
// see-through, and over the platform's grey the pillars' white titles read at 1.6:1.
TEST_F(ExpressionOnboardingSheetWindow, ThePillarTitlesMeetTheContrastFloorInEveryAppearance)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        TarvoPalette::shared().apply(mode);
        present();
        auto* core = page<ExpressionOnboardingCoreValueStepWidget>();
        ASSERT_NE(core, nullptr);
        QWidget* card = sheet()->card();
        const QImage shot = card->grab().toImage();
        const QList<QWidget*> titles = core->findChildren<QWidget*>(QStringLiteral("expression-onboarding-pillar-title"));
        ASSERT_FALSE(titles.isEmpty());
        for (QWidget* title : titles) {
            const QRect area(title->mapTo(card, QPoint()) * shot.devicePixelRatio(), title->size() * shot.devicePixelRatio());
            EXPECT_GE(testing::pictureContrast(shot, area), colour_contrast::textFloor) << int(mode);
        }
        sheet()->close();
        ASSERT_TRUE(waitUntil([&] { return !sheet(); }, "the sheet closed"));
    }
    TarvoPalette::shared().apply(before);
}

TEST_F(ExpressionOnboardingSheetWindow, APracticeRunOfTheHubsShortcutAndRecordingCompletesTheVoiceStepAndTheWorkflowStepCanBeSkipped)
{
    hub.state->userData().setPermissions({ true, true });
    // The guest session the live practice needs is there.
    hub.state->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("guest"), {}, {}, true });
    hub.state->saveOnboardingProgress(ExpressionProfile {}, qint64(SheetStep::voiceDemo), false);
    present();
    ASSERT_EQ(sheet()->model().currentStep(), SheetStep::voiceDemo);
    EXPECT_FALSE(isPracticeBlocked(*sheet()));
    auto* practice = page<ExpressionOnboardingPracticePageWidget>();
    ASSERT_NE(practice, nullptr);
    EXPECT_FALSE(practice->continueButton()->isEnabled());
    EXPECT_EQ(practice->continueButton()->text(), QStringLiteral("Complete one voice demo to continue"));
    // The result editor is the preferred target of the application's own insertion.
    ASSERT_TRUE(waitUntil([&] { return practice->editor()->textEdit()->hasFocus(); }, "the result editor's focus"));

    // The dictation shortcut as the hub records it, then the recording it starts and ends.
    hub.state->userData().setLastHotkeyInvocation(HotkeyInvocation { QUuid::createUuid(), HotkeyInvocation::Kind::base() });
    EXPECT_EQ(practice->shown().activeIndex, 1);
    hub.state->setIsRecording(true);
    hub.state->setIsRecording(false);
    EXPECT_EQ(practice->statusLine()->text(), QStringLiteral("Preparing the result…"));
    // The result written into the sheet's editor.
    QTest::keyClicks(practice->editor()->textEdit(), QStringLiteral("Three things this week."));
    ASSERT_TRUE(waitUntil([&] { return practice->continueButton()->isEnabled(); }, "the completed practice"));
    EXPECT_EQ(practice->continueButton()->text(), QStringLiteral("Continue"));
    EXPECT_EQ(practice->statusLine()->text(), QStringLiteral("Written into the current input field."));
    EXPECT_TRUE(hub.eventNames().contains(QStringLiteral("onboarding_voice_demo_done")));

    click(practice->continueButton());
    auto* workflow = page<ExpressionOnboardingVoiceWorkflowPageWidget>();
    ASSERT_NE(workflow, nullptr);
    click(workflow->skipButton());
    EXPECT_EQ(sheet()->model().currentStep(), SheetStep::profile);
    const FakeAnalyticsEventFinder reasons(hub);
    EXPECT_TRUE(reasons.hasReason(QStringLiteral("voice_workflow_skipped")));
}

// A run that fails (the server's error, a silent recording) reaches the practice through the
// hub's outcome: the cause in the status line, Retry beside it, the failure counted; Retry
// waits for the shortcut again.
TEST_F(ExpressionOnboardingSheetWindow, AFailedRunOfTheHubsPipelineShowsItsCauseAndRetryAndIsCounted)
{
    resumeOn(SheetStep::voiceDemo);
    auto* practice = page<ExpressionOnboardingPracticePageWidget>();
    ASSERT_NE(practice, nullptr);
    const QString idle = practice->statusLine()->text();
    struct Case {
        const char* what;
        QString message;
        bool silent;
        QString reason;
    };
    for (const Case& c : { Case { "the server's error", QStringLiteral("The AI Dictation service is unavailable right now."), false,
                               QStringLiteral("processing") },
             Case { "a silent recording", QStringLiteral("No microphone audio captured"), true, QStringLiteral("no_audio") } }) {
        hub.state->userData().setLastHotkeyInvocation(HotkeyInvocation { QUuid::createUuid(), HotkeyInvocation::Kind::base() });
        hub.state->setIsRecording(true);
        hub.state->setIsRecording(false);
        EXPECT_EQ(practice->statusLine()->text(), QStringLiteral("Preparing the result…")) << c.what;
        EXPECT_FALSE(practice->retryButton()->isVisibleTo(practice)) << c.what;
        hub.state->userData().setLastVoiceCaptureFeedback(VoiceCaptureFeedbackEvent { QUuid::createUuid(),
            VoiceCaptureOperation::aiVoiceInput(WritingStyle {}), std::nullopt, VoiceCaptureFeedbackEvent::Failed { c.message, c.silent } });
        ASSERT_TRUE(waitUntil([&] { return practice->statusLine()->text() == c.message; }, "the failure line")) << c.what;
        EXPECT_TRUE(practice->retryButton()->isVisibleTo(practice)) << c.what;
        EXPECT_EQ(eventCount(QStringLiteral("onboarding_demo_failed"), c.reason), 1) << c.what;
        // Retry is drawn as a button: its capsule fills its edge beside the title, which plain
        // text leaves clear.
        QAbstractButton* retry = practice->retryButton();
        retry->resize(retry->sizeHint());
        QImage drawn(retry->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        retry->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_GT(qAlpha(drawn.pixel(4, drawn.height() / 2)), 0) << c.what << ": Retry has no button look";
        click(practice->retryButton());
        EXPECT_EQ(practice->statusLine()->text(), idle) << c.what;
        EXPECT_FALSE(practice->retryButton()->isVisibleTo(practice)) << c.what;
    }
    // A take cancelled while it ran says so, is counted, and Retry waits for the shortcut again.
    hub.state->userData().setLastHotkeyInvocation(HotkeyInvocation { QUuid::createUuid(), HotkeyInvocation::Kind::base() });
    hub.state->setIsRecording(true);
    hub.state->setIsRecording(false);
    ASSERT_EQ(practice->statusLine()->text(), QStringLiteral("Preparing the result…"));
    hub.state->userData().setLastVoiceCaptureFeedback(VoiceCaptureFeedbackEvent { QUuid::createUuid(),
        VoiceCaptureOperation::voiceWorkflow(), std::nullopt, VoiceCaptureFeedbackEvent::Cancelled {} });
    ASSERT_TRUE(waitUntil([&] {
        return practice->statusLine()->text() == QStringLiteral("Cancelled. Nothing was written; take it again when you are ready.");
    }, "the cancelled line"));
    EXPECT_EQ(eventCount(QStringLiteral("onboarding_demo_failed"), QStringLiteral("cancelled")), 1);
    click(practice->retryButton());
    EXPECT_EQ(practice->statusLine()->text(), idle);
}

// Without the guest session the practice cannot run: the shortcut's press is still recorded (it
// prepares the session again) but starts no recording; once the session is there, it does.
TEST_F(ExpressionOnboardingSheetWindow, ABlockedPracticeHoldsItsShortcutFromStartingARecording)
{
    resumeOn(SheetStep::voiceDemo, false);
    ASSERT_TRUE(waitUntil([&] { return isPracticeBlocked(*sheet()); }, "the practice blocked"));
    HotkeyRegistrar* shortcuts = hub.state->hotkeyRegistrar();
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_TRUE(shortcuts->shouldBlockOnboardingHotkeyAction(HotkeyInvocation::Kind::base())) << "a blocked practice records";
    const std::optional<HotkeyInvocation> before = hub.state->userData().lastHotkeyInvocation();
    ASSERT_TRUE(hub.hotkeys->press(hub.state->settingsModel().value().baseHotkey));
    ASSERT_TRUE(hub.state->userData().lastHotkeyInvocation());
    EXPECT_NE(hub.state->userData().lastHotkeyInvocation(), before) << "the press is still recorded";
    EXPECT_EQ(sheet()->model().practiceState(SheetStep::voiceDemo).interaction.kind, ExpressionOnboardingSheetModel::DemoInteractionState::Kind::idle);

    hub.state->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("guest"), {}, {}, true });
    ASSERT_TRUE(waitUntil([&] { return !isPracticeBlocked(*sheet()); }, "the guest session"));
    EXPECT_FALSE(shortcuts->shouldBlockOnboardingHotkeyAction(HotkeyInvocation::Kind::base())) << "the practice owns the shortcut";
    EXPECT_TRUE(shortcuts->shouldBlockOnboardingHotkeyAction(HotkeyInvocation::Kind::voiceInput()));
}

// Return presses the focused button, as Space does: "Set it later" skips the desktop apps and
// connects none; Return elsewhere is the page's primary button. The key comes to the button
// itself, or is left by it to the sheet, whose handler presses the focused button too, never
// the page's primary behind it.
TEST_F(ExpressionOnboardingSheetWindow, ReturnOnAFocusedButtonPressesThatButtonNotThePagesPrimary)
{
    ASSERT_NO_FATAL_FAILURE(returnOnTheFocusedSkipSkips([](QAbstractButton* skip, QWidget*) { QTest::keyClick(skip, Qt::Key_Return); }));
}

TEST_F(ExpressionOnboardingSheetWindow, ReturnLeftToTheSheetPressesItsFocusedButton)
{
    ASSERT_NO_FATAL_FAILURE(returnOnTheFocusedSkipSkips([](QAbstractButton*, QWidget* sheet) { QTest::keyClick(sheet, Qt::Key_Return); }));
}

// The result editor is a field, not a document: Tab goes on to the next control and types no
// tab character.
TEST_F(ExpressionOnboardingSheetWindow, TabLeavesThePracticeEditorForTheNextControl)
{
    resumeOn(SheetStep::voiceDemo);
    auto* practice = page<ExpressionOnboardingPracticePageWidget>();
    ASSERT_NE(practice, nullptr);
    sheet()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return practice->editor()->textEdit()->hasFocus(); }, "the result editor's focus"));
    QTest::keyClick(practice->editor()->textEdit(), Qt::Key_Tab);
    EXPECT_FALSE(practice->editor()->textEdit()->hasFocus());
    EXPECT_TRUE(QApplication::focusWidget() && sheet()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_FALSE(practice->editor()->textEdit()->toPlainText().contains(QLatin1Char('\t')));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_TRUE(practice->editor()->textEdit()->hasFocus()) << "Shift+Tab comes back";
}

TEST_F(ExpressionOnboardingSheetWindow, ANameTypedOnTheProfileIsStoredAndSignInLaterCompletesTheOnboarding)
{
    hub.state->userData().setPermissions({ true, true });
    ExpressionProfile profile;
    hub.state->saveOnboardingProgress(profile, qint64(SheetStep::profile), false);
    present();
    ASSERT_EQ(sheet()->model().currentStep(), SheetStep::profile);
    ASSERT_NE(sheet()->card()->banner(), nullptr) << "a restored place says so";
    auto* profileStep = page<ExpressionOnboardingProfileStepWidget>();
    ASSERT_NE(profileStep, nullptr);
    EXPECT_FALSE(profileStep->submitButton()->isEnabled()) << "no name yet";
    ASSERT_TRUE(waitUntil([&] { return profileStep->nameField()->hasFocus(); }, "the name field's focus"));
    QTest::keyClicks(profileStep->nameField(), QStringLiteral(" Lin "));
    EXPECT_EQ(workspace().onboardingProgress->draftProfile.displayName, QStringLiteral("Lin")) << "stored at each keystroke, trimmed";
    QTest::keyClick(profileStep->nameField(), Qt::Key_Return);
    EXPECT_TRUE(profileStep->identityField()->hasFocus()) << "Return moves on to the identity";
    QTest::keyClicks(profileStep->identityField(), QStringLiteral("Editor"));
    QTest::keyClick(profileStep->identityField(), Qt::Key_Return);

    ASSERT_TRUE(waitUntil([&] { return page<ExpressionOnboardingFinalSignInWidget>() != nullptr; }, "the sign-in choice"));
    auto* choice = page<ExpressionOnboardingFinalSignInWidget>();
    EXPECT_EQ(choice->googleButton()->text(), QStringLiteral("Continue with Google"));
    click(choice->skipButton());
    ASSERT_TRUE(waitUntil([&] { return !sheet(); }, "the sheet's end"));
    EXPECT_TRUE(workspace().hasCompletedOnboarding) << hub.eventNames().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(workspace().onboardingProgress);
    EXPECT_EQ(workspace().profile.displayName, QStringLiteral("Lin"));
    EXPECT_EQ(workspace().profile.identity, QStringLiteral("Editor"));
    EXPECT_FALSE(root->isOnboardingPresented());
    EXPECT_TRUE(hub.eventNames().contains(QStringLiteral("onboarding_completed")));
}

// A sheet that resumes short of its stored step (the permissions are missing now) stores the new
// step as it appears, which changes the hub under the root view while it makes the sheet: one
// sheet comes, not a second one made from inside the first one's appearance.
TEST_F(ExpressionOnboardingSheetWindow, ASheetResumingShortOfItsStoredStepIsMadeOnce)
{
    ExpressionProfile typed;
    typed.displayName = QStringLiteral("Ana");
    hub.state->saveOnboardingProgress(typed, qint64(SheetStep::profile), false);
    present();
    EXPECT_EQ(sheet()->model().currentStep(), SheetStep::permissions);
    EXPECT_EQ(workspace().onboardingProgress->stepRawValue, qint64(SheetStep::permissions));
    QCoreApplication::processEvents();
    int shownSheets = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        shownSheets += qobject_cast<ExpressionOnboardingSheet*>(widget) && !widget->isHidden() ? 1 : 0;
    EXPECT_EQ(shownSheets, 1);
}

// The funnel is joined on the step's index: each step viewed carries the index its start and
// the completion before it name.
TEST_F(ExpressionOnboardingSheetWindow, EveryStepViewedCarriesTheIndexItsStartAndItsCompletionName)
{
    const QString viewed = QStringLiteral("onboarding_step_viewed");
    present();
    hub.state->userData().setPermissions({ true, true });
    click(page<ExpressionOnboardingCoreValueStepWidget>()->startButton());
    ASSERT_TRUE(waitUntil([&] { return integers(viewed, QStringLiteral("step_index")).size() == 2; }, "the second step viewed"));
    EXPECT_EQ(integers(viewed, QStringLiteral("step_index")), (QList<qint64> { 1, 2 }));
    EXPECT_EQ(integers(viewed, QStringLiteral("step_number")), (QList<qint64> { 2, 3 }));
    EXPECT_EQ(integers(viewed, QStringLiteral("total_steps")), (QList<qint64> { 5, 5 }));
    EXPECT_EQ(integers(QStringLiteral("onboarding_started"), QStringLiteral("step_index")), QList<qint64> { 1 });
    EXPECT_EQ(integers(QStringLiteral("onboarding_step_completed"), QStringLiteral("step_index")), QList<qint64> { 1 });
    EXPECT_EQ(integers(QStringLiteral("onboarding_step_completed"), QStringLiteral("next_step_index")), QList<qint64> { 2 });
}

TEST_F(ExpressionOnboardingSheetWindow, AResumedSheetsStepViewedCarriesTheIndexItsStartNames)
{
    const QString viewed = QStringLiteral("onboarding_step_viewed");
    resumeOn(SheetStep::profile);
    ASSERT_TRUE(waitUntil([&] { return !integers(viewed, QStringLiteral("step_index")).isEmpty(); }, "the resumed step viewed"));
    EXPECT_EQ(integers(QStringLiteral("onboarding_started"), QStringLiteral("step_index")), QList<qint64> { 5 });
    EXPECT_EQ(integers(viewed, QStringLiteral("step_index")), QList<qint64> { 5 });
}

TEST_F(ExpressionOnboardingSheetWindow, EscapeRecordsTheDismissalAfterTheSheetIsGone)
{
    present();
    QTest::keyClick(sheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet() && workspace().hasDismissedOnboarding; }, "the dismissal"));
    ASSERT_TRUE(workspace().onboardingProgress);
    EXPECT_EQ(workspace().onboardingProgress->stepRawValue, 0);
    EXPECT_TRUE(hub.eventNames().contains(QStringLiteral("onboarding_skipped")));
}

TEST_F(ExpressionOnboardingSheetWindow, APreviewFromTheDiagnosticsEntryLeavesNothingBehind)
{
    root->presentSetupSheetPreview();
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }, "the preview"));
    EXPECT_EQ(sheet()->model().entryMode(), ExpressionOnboardingSheetModel::EntryMode::preview);
    click(page<ExpressionOnboardingCoreValueStepWidget>()->startButton());
    auto* permissions = page<ExpressionOnboardingPermissionsStepWidget>();
    ASSERT_NE(permissions, nullptr);
    click(permissions->cardButton(QStringLiteral("microphone")));
    click(permissions->cardButton(QStringLiteral("accessibility")));
    click(permissions->primaryButton());
    EXPECT_EQ(sheet()->model().currentStep(), SheetStep::voiceDemo);
    // The window manager's close button.
    sheet()->close();
    ASSERT_TRUE(waitUntil([&] { return !sheet(); }, "the preview's end"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(workspace().onboardingProgress) << "a preview stores nothing";
    EXPECT_FALSE(hub.eventNames().contains(QStringLiteral("onboarding_skipped")));
    EXPECT_FALSE(hub.eventNames().contains(QStringLiteral("onboarding_started")));
}

// The next start after a run was killed with the sheet open on the profile, "Ana" typed, after
// the first run had been closed: the main window appears while the guest's stored session is
// still being read from the keyring, over the signed-out workspace, and before the permissions
// have been read (both are granted). That workspace records no onboarding, or a dismissal of a
// first run closed before the guest existed, which is not the guest's to take. Nothing opens
// until the guest's own workspace is current and the permissions are known; then the sheet
// resumes on its step with the name, and the first run never opens over it.
TEST(ExpressionOnboardingSheetRelaunch, ASheetOpenWhenTheRunWasKilledResumesOnceTheStoredGuestIsRead)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    for (const bool signedOutDismissal : { false, true }) {
        SCOPED_TRACE(signedOutDismissal ? "a dismissal in the signed-out workspace" : "nothing in the signed-out workspace");
        testing::AuthServiceFixture auth;
        QTemporaryDir folder;
        const auto defaults = std::make_shared<InMemoryUserDefaults>();
        LifecycleNotices lifecycle;
        std::shared_ptr<BackgroundFileStore> files;
        const auto microphone = std::make_shared<ScriptedPermissionProbe>(true);
        const auto startHub = [&](FirebaseAuthService* service) {
            AppState::Environment environment = testing::hubTestEnvironment(defaults, folder.path(), lifecycle);
            files = std::dynamic_pointer_cast<BackgroundFileStore>(environment.files);
            environment.auth = service;
            environment.microphonePermission = microphone;
            environment.accessibilityPermission = std::make_shared<ScriptedPermissionProbe>(true);
            return std::make_unique<AppState>(std::move(environment), HubServices {});
        };

        if (signedOutDismissal) {
            std::unique_ptr<AppState> signedOut = startHub(nullptr);
            signedOut->recordRebuiltOnboardingExit(false);
            files->flushAll();
        }
        FirebaseAuthService& before = auth.start();
        ASSERT_TRUE(waitUntil([&] { return !before.isRestoringPersistedSession(); }, "the first start's restore"));
        const FirebaseAuthenticatedUser guest = auth.signInGuest();
        {
            std::unique_ptr<AppState> killed = startHub(&before);
            ASSERT_TRUE(killed->account().firebaseAuthenticatedUser());
            killed->recordRebuiltOnboardingExit(false);
            ExpressionProfile typed;
            typed.displayName = QStringLiteral("Ana");
            killed->saveOnboardingProgress(typed, qint64(SheetStep::profile), false);
            // What the sheet stored reached the disk; nothing more is written at the kill.
            files->flushAll();
        }
        auth.service.reset();

        auth.secrets->holdAnswers();
        microphone->hold();
        FirebaseAuthService& after = auth.start();
        ASSERT_TRUE(after.isRestoringPersistedSession());
        std::unique_ptr<AppState> state = startHub(&after);
        TarvoRootViewModel root(*state);
        TarvoRootViewWidget view(root);
        TarvoSheetFactories sheets;
        sheets.onboarding = VenkalOnboardingFlow::present;
        sheets.setupSheet = ExpressionOnboardingSheet::present;
        view.setSheetFactories(sheets);
        view.resize(1100, 760);
        view.show();
        root.viewDidAppear();
        QCoreApplication::processEvents();
        EXPECT_FALSE(root.isOnboardingPresented()) << "decided on the signed-out workspace";

        auth.secrets->releaseAnswers();
        ASSERT_TRUE(waitUntil([&] { return state->account().firebaseAuthenticatedUser().has_value(); }, "the stored guest"));
        EXPECT_EQ(state->account().firebaseAuthenticatedUser()->uid, guest.uid);
        QCoreApplication::processEvents();
        EXPECT_FALSE(root.isOnboardingPresented()) << "opened before the permissions were read, so on the permissions step";
        ASSERT_TRUE(state->userData().workspace().onboardingProgress) << "the guest's saved progress is gone";

        microphone->release();
        const auto shown = [&] { return qobject_cast<ExpressionOnboardingSheet*>(root.onboardingSheet()); };
        ASSERT_TRUE(waitUntil([&] { return root.isOnboardingPresented() && root.onboardingSheet(); }, "the onboarding"));
        ASSERT_NE(shown(), nullptr) << "the first run opened over the sheet's progress";
        int shownSheets = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            shownSheets += qobject_cast<ExpressionOnboardingSheet*>(widget) && !widget->isHidden() ? 1 : 0;
        EXPECT_EQ(shownSheets, 1) << "one presentation, one sheet";
        EXPECT_EQ(shown()->model().currentStep(), SheetStep::profile);
        auto* profileStep = qobject_cast<ExpressionOnboardingProfileStepWidget*>(shown()->card()->page());
        ASSERT_NE(profileStep, nullptr);
        EXPECT_EQ(profileStep->nameField()->text(), QStringLiteral("Ana"));
        EXPECT_NE(shown()->card()->banner(), nullptr) << "a restored place says so";
    }
}

} // namespace
} // namespace venkal
