// The onboarding window as the main window presents it, over a real hub.

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/onboarding/venkal_onboarding_progress.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/root/tarvo_sheet_factories.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "app/design/controls/text/venkal_selectable_text_widget.h"
#include "app/design/hud/hud_panel_window.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/selection/selected_text_reader.h"
#include "onboarding/chrome/venkal_onboarding_chrome_widget.h"
#include "onboarding/flow/venkal_onboarding_flow.h"
#include "onboarding/flow/venkal_onboarding_flow_model.h"
#include "onboarding/screens/venkal_onboarding_permission_card.h"
#include "onboarding/screens/venkal_onboarding_screen_widget.h"
#include "app/settings/settings_model.h"
#include "app/hub/app_state.h"
#include "platform/session/desktop_reduce_motion.h"
#include "tests/app/design/design_test_resources.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/onboarding/onboarding_windows_fixture.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/fakes/scripted_hub_services.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/layout/overlay_scroll_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <string>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::waitUntil;
using Step = VenkalOnboardingFlowModel::Step;

class OnboardingWindow : public ::testing::Test {
protected:
    OnboardingWindow()
    {
        qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
        root = std::make_unique<TarvoRootViewModel>(*hub.state);
        view = std::make_unique<TarvoRootViewWidget>(*root);
        TarvoSheetFactories sheets;
        sheets.onboarding = VenkalOnboardingFlow::present;
        view->setSheetFactories(sheets);
        view->resize(1100, 760);
        view->show();
    }
    ~OnboardingWindow() override
    {
        SelectedTextReader::allowsSelfSelection = false;
        SelectedTextReader::selfSelection.reset();
    }

    VenkalOnboardingFlow* flow() const { return qobject_cast<VenkalOnboardingFlow*>(root->onboardingSheet()); }
    void present()
    {
        root->presentOnboarding();
        ASSERT_TRUE(waitUntil([&] { return flow() && flow()->isVisible(); }, "the onboarding window"));
    }
    // Clicks the visible primary (or secondary) button of the current step.
    void click(bool secondary = false)
    {
        VenkalOnboardingActionBarWidget* bar = flow()->chrome()->actionBar();
        QAbstractButton* button = secondary ? bar->secondaryButton() : bar->primaryButtons().value(0);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << VenkalOnboardingFlowModel::stepName(flow()->model().step()).toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    int eventCount(const QString& name) const
    {
        return int(std::count_if(hub.analytics->events.begin(), hub.analytics->events.end(),
            [&](const auto& event) { return event.name == name; }));
    }

    testing::ShellTestHub hub { true };
    std::unique_ptr<TarvoRootViewModel> root;
    std::unique_ptr<TarvoRootViewWidget> view;
};

TEST_F(OnboardingWindow, ClosingAtTheSecondStepRecordsADismissedOnboarding)
{
    present();
    EXPECT_EQ(flow()->model().step(), Step::welcome);
    EXPECT_NE(flow()->findChild<QWidget*>(QStringLiteral("onboarding-screen-welcome")), nullptr);
    click();
    ASSERT_TRUE(waitUntil([&] { return flow()->findChild<QWidget*>(QStringLiteral("onboarding-screen-cross_app_value")); }));
    ASSERT_NE(flow()->chrome()->closeButton(), nullptr);
    QTest::mouseClick(flow()->chrome()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !root->onboardingSheet(); }, "the window closes"));
    EXPECT_FALSE(root->isOnboardingPresented());
    EXPECT_TRUE(hub.state->userData().workspace().hasDismissedOnboarding);
    EXPECT_FALSE(hub.state->userData().workspace().hasCompletedOnboarding);
    EXPECT_EQ(eventCount(QStringLiteral("onboarding_skipped")), 1);
    EXPECT_EQ(eventCount(QStringLiteral("onboarding_completed")), 0);
    EXPECT_FALSE(hub.state->hotkeyRegistrar()->onboardingHotkeyGate().has_value());
}

TEST_F(OnboardingWindow, AWatchedRunThroughEveryStepRecordsACompletedOnboarding)
{
    present();
    click(); // welcome
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::crossAppValue; }));
    click(true); // skip the desktop apps
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::readiness; }));
    click(); // start: the watch-only demo
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::voiceDemo; }));
    EXPECT_EQ(flow()->model().branch(), VenkalOnboardingFlowModel::DemoBranch::skippedApps);
    EXPECT_FALSE(hub.state->hotkeyRegistrar()->onboardingHotkeyGate().has_value());
    click();
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::textActionsDemo; }));
    EXPECT_EQ(hub.state->hotkeyRegistrar()->onboardingHotkeyGate(), OnboardingHotkeyGate::smartActionsDemo());

    // The user selects in the sample note: the shortcut will read that selection.
    auto* note = flow()->findChild<VenkalSelectableTextWidget*>(QStringLiteral("onboarding-sample-note-text"));
    ASSERT_NE(note, nullptr);
    QTest::mouseClick(note->textView()->viewport(), Qt::LeftButton, {}, QPoint(4, 8));
    QTextCursor cursor = note->textView()->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    note->textView()->setTextCursor(cursor);
    ASSERT_TRUE(waitUntil([&] { return SelectedTextReader::selfSelection == QStringLiteral("Can we m"); }));
    EXPECT_TRUE(SelectedTextReader::allowsSelfSelection);
    click();
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::done; }));
    EXPECT_EQ(flow()->chrome()->closeButton(), nullptr);
    EXPECT_FALSE(SelectedTextReader::allowsSelfSelection);
    click();
    ASSERT_TRUE(waitUntil([&] { return !root->onboardingSheet(); }, "the window closes"));
    EXPECT_TRUE(hub.state->userData().workspace().hasCompletedOnboarding);
    EXPECT_EQ(eventCount(QStringLiteral("onboarding_completed")), 1);
    EXPECT_EQ(eventCount(QStringLiteral("onboarding_step_viewed")), 6);
    EXPECT_TRUE(root->onboardingProgress().smartActionsDemoCompleted());
}

TEST_F(OnboardingWindow, AskingForAccessibilityShowsTheGuideEvenWithoutAPrompt)
{
    present();
    auto* card = flow()->findChild<VenkalOnboardingPermissionCardWidget*>(QStringLiteral("onboarding-permission-accessibility"));
    ASSERT_NE(card, nullptr);
    auto* guide = flow()->findChild<QWidget*>(QStringLiteral("onboarding-accessibility-guide"));
    ASSERT_NE(guide, nullptr);
    EXPECT_FALSE(guide->isVisible());
    ASSERT_NE(card->enableButton(), nullptr);
    QTest::mouseClick(card->enableButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return guide->isVisible(); }, "the guide"));
    EXPECT_EQ(card->card().status, VenkalOnboardingPermissionCard::Status::waiting);
    EXPECT_EQ(card->enableButton(), nullptr);
    // The continue action stays open without either permission.
    EXPECT_TRUE(flow()->chrome()->actionBar()->primaryButtons().value(0)->isEnabled());
    QTest::mouseClick(flow()->chrome()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !root->onboardingSheet(); }, "the window closes"));
}

// The demo stage follows the lifecycle: each new guidance fades in over 0.25 s, ease-in-out;
// the same text again starts nothing, and with reduced motion the text is there at once.
TEST_F(OnboardingWindow, TheVoiceDemoGuidanceFadesInAtEachPhase)
{
    present();
    click(); // welcome
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::crossAppValue; }));
    click(true);
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::readiness; }));
    click();
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::voiceDemo; }));
    auto* status = flow()->findChild<QLabel*>(QStringLiteral("onboarding-voice-status"));
    ASSERT_NE(status, nullptr);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(status->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Press it in any app and say any line below"));
    EXPECT_EQ(fade->opacity(), 1.0);

    const auto movePhase = [&](OnboardingVozudiRidiLifecycle::Phase phase) {
        OnboardingVozudiRidiLifecycle lifecycle = hub.state->userData().onboardingVozudiRidiLifecycle();
        lifecycle.phase = phase;
        hub.state->userData().setOnboardingVozudiRidiLifecycle(lifecycle);
        QCoreApplication::processEvents();
    };
    DesktopReduceMotion::setForTesting(false);
    movePhase(OnboardingVozudiRidiLifecycle::Phase::cancelled);
    EXPECT_EQ(status->text(), QStringLiteral("Cancelled"));
    EXPECT_LT(fade->opacity(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return fade->opacity() == 1.0; }, "the guidance to fade in"));
    // A change that leaves the text as it was (another phase without a text of its own would
    // not) starts nothing.
    movePhase(OnboardingVozudiRidiLifecycle::Phase::cancelled);
    EXPECT_EQ(fade->opacity(), 1.0);

    DesktopReduceMotion::setForTesting(true);
    movePhase(OnboardingVozudiRidiLifecycle::Phase::failed);
    EXPECT_EQ(status->text(), QStringLiteral("This attempt ended. Try again or continue."));
    EXPECT_EQ(fade->opacity(), 1.0);
    DesktopReduceMotion::setForTesting(false);
    QTest::mouseClick(flow()->chrome()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !root->onboardingSheet(); }, "the window closes"));
}

// The main window may go with the onboarding still over it (the program ending without closing
// its windows first): the onboarding goes with it, its exit recorded once, and nothing it says
// on its way out reaches the half-destroyed window.
TEST_F(OnboardingWindow, DestroyingTheMainWindowWithTheOnboardingOpenTakesTheOnboardingAlong)
{
    present();
    click();
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::crossAppValue; }));
    const QPointer<VenkalOnboardingFlow> shown = flow();
    view.reset();
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(root->onboardingSheet(), nullptr);
    EXPECT_EQ(eventCount(QStringLiteral("onboarding_skipped")), 1);
    EXPECT_TRUE(hub.state->userData().workspace().hasDismissedOnboarding);
    EXPECT_FALSE(hub.state->hotkeyRegistrar()->onboardingHotkeyGate().has_value());
    // Whatever the flow left queued finds nothing of it.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window too small for the Smart Actions step scrolls the step; the sample note keeps the
// height of its text (no taller, no cut line) however much or little room the window gives.
TEST_F(OnboardingWindow, TheSampleNoteKeepsTheHeightOfItsTextAndASmallWindowScrollsTheStep)
{
    present();
    click();
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::crossAppValue; }));
    click(true);
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::readiness; }));
    click();
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::voiceDemo; }));
    click();
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::textActionsDemo; }));
    struct Case {
        QSize window;
        bool scrolls;
    };
    for (const Case& c : { Case { QSize(640, 480), true }, Case { QSize(720, 660), false }, Case { QSize(900, 1000), false },
             Case { QSize(480, 900), false } }) {
        flow()->resize(c.window);
        ASSERT_TRUE(waitUntil([&] { return flow()->size() == c.window; }, "the window takes its size"));
        // The pages of the steps clicked through wait for a deferred delete: deleted now, so that
        // the lookups below find the current page's scroll area, not one of theirs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto note
            = [&] { return flow()->findChild<VenkalSelectableTextWidget*>(QStringLiteral("onboarding-sample-note-text")); };
        const auto scroll = [&] { return flow()->findChild<QScrollArea*>(QStringLiteral("onboardingScroll")); };
        // The note is 44 high, taller only where its sentence wraps to more lines.
        const auto naturalHeight = [](QTextEdit* text) {
            text->document()->setTextWidth(text->viewport()->width());
            return std::max(44, int(std::ceil(text->document()->size().height())) + 2 * text->frameWidth());
        };
        // The new size reaches the note and the step's scroll range through layout requests the
        // event loop handles one after another: their end is waited for, since a loaded machine
        // can let a fixed sleep pass before the last of them ran.
        EXPECT_TRUE(waitUntil(
            [&] {
                if (!note() || !scroll())
                    return false;
                QTextEdit* text = note()->textView();
                const int natural = naturalHeight(text);
                return text->height() <= natural + 2 && text->height() >= natural - 1
                    && (scroll()->verticalScrollBar()->maximum() > 0) == c.scrolls;
            },
            "the step laid out for the new size"));
        ASSERT_NE(note(), nullptr);
        QTextEdit* text = note()->textView();
        const int natural = naturalHeight(text);
        const std::string at = std::to_string(c.window.width()) + "x" + std::to_string(c.window.height());
        EXPECT_LE(text->height(), natural + 2) << "the note stretches at " << at;
        EXPECT_GE(text->height(), natural - 1) << "the note's text is cut at " << at;
        QScrollArea* const stepScroll = scroll();
        ASSERT_NE(stepScroll, nullptr);
        EXPECT_EQ(stepScroll->verticalScrollBar()->maximum() > 0, c.scrolls)
            << at << ": the step is " << stepScroll->widget()->height() << " tall in "
            << stepScroll->viewport()->height();
    }
}

// A screen lower than the window would like (800x540: 1920x1080 at a scale of 2), in a child on
// an offscreen screen of that size, window frames drawn: the window keeps within the screen's
// free area with its action at hand, and the step scrolls instead, following the keyboard's
// focus into it.
// The window opens with the keyboard on the step's own action, its ring shown: Return, the
// natural key, goes on; it never closes the onboarding as the close button would.
TEST_F(OnboardingWindow, TheWindowOpensWithTheFocusOnTheStepsActionAndReturnGoesOn)
{
    present();
    flow()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return flow()->isActiveWindow(); }, "the onboarding to be active"));
    // The bar is made again as the desktop's permissions are read: its action is looked up anew.
    const auto action = [&] { return flow()->chrome()->actionBar()->primaryButtons().value(0); };
    ASSERT_TRUE(waitUntil([&] { return action() && QApplication::focusWidget() == action(); }, "the action's focus"))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    EXPECT_TRUE(KeyboardFocus::showsRing(*action()));
    QTest::keyClick(action(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::crossAppValue; }, "the next step"));
    EXPECT_TRUE(root->onboardingSheet()) << "Return closed the onboarding";
    EXPECT_EQ(eventCount(QStringLiteral("onboarding_skipped")), 0);
}

TEST_F(OnboardingWindow, OnASmallScreenTheWindowFitsItAndTheStepScrollsToTheFocus)
{
    if (!testing::isXcbTestChild()) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        testing::runCurrentTestInXcbChild(testing::offscreenScreenWithFrames(dir, QSize(800, 540)));
        return;
    }
    const QRect free = view->screen()->availableGeometry();
    ASSERT_LT(free.height(), 620) << "a screen lower than the window's own height";
    present();
    EXPECT_TRUE(free.contains(flow()->frameGeometry()))
        << "the window's frame at " << QDebug::toString(flow()->frameGeometry()).toStdString() << " on a screen's free "
        << QDebug::toString(free).toStdString();
    QAbstractButton* primary = flow()->chrome()->actionBar()->primaryButtons().value(0);
    ASSERT_NE(primary, nullptr);
    const QRect action(primary->mapToGlobal(QPoint(0, 0)), primary->size());
    EXPECT_TRUE(free.contains(action)) << "Continue at " << action.y() << ".." << action.bottom() << " of " << free.height();
    EXPECT_TRUE(primary->isVisibleTo(flow()));

    // Lower still: the step no longer fits, and Backtab from the action reaches its last control.
    flow()->resize(flow()->width(), 300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* scroll = flow()->findChild<QScrollArea*>(QStringLiteral("onboardingScroll"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }, "the step to overflow the window"));
    // The bar shown then is the kit's thin one, not the desktop style's white trough with arrows.
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->isVisible(); }, "the step's scroll bar shown"));
    EXPECT_LE(scroll->verticalScrollBar()->width(), OverlayScrollBar::thickness);
    flow()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return flow()->isActiveWindow(); }, "the onboarding to be active"));
    scroll->verticalScrollBar()->setValue(0);
    primary->setFocus(Qt::TabFocusReason);
    QTest::keyClick(primary, Qt::Key_Backtab);
    QWidget* reached = QApplication::focusWidget();
    ASSERT_TRUE(reached && scroll->widget()->isAncestorOf(reached)) << (reached ? reached->objectName().toStdString() : "none");
    const auto shown = [&] {
        const QRect inView(reached->mapTo(scroll->viewport(), QPoint(0, 0)), reached->size());
        return scroll->viewport()->rect().contains(inView);
    };
    EXPECT_TRUE(waitUntil(shown, "the step to scroll to the focused control")) << reached->objectName().toStdString();
}

// Every control of a step is what the window finds under its own middle, as a click finds
// it: nothing between the window and its controls swallows the mouse.
TEST_F(OnboardingWindow, EachControlOfAStepIsWhatTheMouseFindsOverIt)
{
    present();
    flow()->resize(720, 620);
    QCoreApplication::processEvents();
    int checked = 0;
    for (QAbstractButton* button : flow()->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(flow()))
            continue;
        ++checked;
        const QPoint middle = button->mapTo(flow(), button->rect().center());
        QWidget* found = flow()->childAt(middle);
        EXPECT_TRUE(found == button || (found && button->isAncestorOf(found)))
            << button->objectName().toStdString() << " is under " << (found ? found->metaObject()->className() : "nothing");
    }
    EXPECT_GE(checked, 3);
}

// The panels the live demos open are windows of their own: the onboarding over the main window
// leaves them their keys and clicks (the voice-command preview is confirmed there), while the
// main window takes none until the onboarding goes.
TEST_F(OnboardingWindow, ThePanelsTakeInputWhileTheOnboardingIsOpenAndTheMainWindowTakesNone)
{
    present();
    // Once the onboarding has taken the activation the main window's showing handed it.
    ASSERT_TRUE(waitUntil([&] { return flow()->isActiveWindow(); }, "the onboarding to be the active window"));
    QTest::qWait(50);
    HUDPanelWindow panel(QStringLiteral("venkal-test-panel"));
    auto* confirm = new QPushButton(QStringLiteral("Confirm"));
    int confirmed = 0;
    QObject::connect(confirm, &QPushButton::clicked, [&] { ++confirmed; });
    panel.setContent(confirm, QSize(160, 48));
    panel.makeKeyAndOrderFront();
    confirm->setFocus();
    ASSERT_TRUE(waitUntil([&] { return panel.isActiveWindow() && QApplication::focusWidget() == confirm; }, "the panel to take the keyboard"));
    // Through the window, as the window system hands them over (where Qt's modality blocks).
    QTest::keyClick(panel.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(confirmed, 1) << "a key of the panel";
    QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {}, confirm->geometry().center());
    EXPECT_EQ(confirmed, 2) << "a click on the panel";

    QAbstractButton* behind = nullptr;
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
        const QPoint middle = button->mapTo(view.get(), button->rect().center());
        // A button of the page (the sidebar's divider is a handle that drags, not a button).
        if (button->isVisibleTo(view.get()) && button->isEnabled() && !flow()->isAncestorOf(button)
            && view->childAt(middle) == button && !button->objectName().contains(QLatin1String("divider")))
            behind = button;
    }
    ASSERT_NE(behind, nullptr);
    int pressed = 0;
    QObject::connect(behind, &QAbstractButton::pressed, [&] { ++pressed; });
    const QPoint at = behind->mapTo(view.get(), behind->rect().center());
    QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(pressed, 0) << behind->objectName().toStdString() << " took a click behind the onboarding";
    QTest::mouseClick(flow()->chrome()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !root->onboardingSheet(); }, "the window closes"));
    QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(pressed, 1) << behind->objectName().toStdString() << " took no click with the onboarding gone";
}

// Escape is the first run's close, but for one meant for what a shortcut pressed over the first
// run started while the keyboard was still here: the Smart Actions panel it was opening (the
// step's demo), a voice operation (a recording, its processing, its panel), which the hub's
// Escape cancels as its own key monitor would, the status panel Alt+C answers with when there is
// no snippet; or the next Escape after a shortcut the step's gate held back (Alt+C), which opened
// nothing the person could close, unless another press of theirs came between anywhere on the
// desktop (a key, a click, an Escape that went to another window), as its raw input tells, in
// either order with the window's own key event. That one is taken there and the first run stays;
// with nothing of the kind the Escape closes the first run.
TEST_F(OnboardingWindow, EscapeGoesToWhatAShortcutStartedAndOtherwiseClosesTheFirstRun)
{
    struct OpeningPanel final : SmartActionsFlowHubService {
        bool opening = false;
        int closed = 0;
        void toggleBuiltInSmartTranslate(const QUuid&) override { }
        void dismissSmartTranslateDraft(bool) override { }
        bool closePanelForEscape() override
        {
            if (!opening)
                return false;
            opening = false;
            ++closed;
            return true;
        }
    };
    enum class Started { panel, voiceOperation, statusPanel, heldBack };
    using Press = HotkeyCenter::PersonPress::Kind;
    struct Case {
        const char* name;
        Started started;
        // The person's presses on the desktop after the shortcut as its raw input tells them:
        // before the Escape reaches the first run, or only once the registrar settles that input.
        std::vector<Press> between;
        std::vector<Press> settled;
        bool firstEscapeTaken;
    };
    const Case cases[] = {
        { "the Smart Actions panel opening", Started::panel, {}, {}, true },
        { "a voice operation under way", Started::voiceOperation, {}, {}, true },
        { "Alt+C's status panel without snippets", Started::statusPanel, {}, {}, true },
        { "a shortcut the gate held back", Started::heldBack, {}, {}, true },
        { "a held-back shortcut, its Escape told by the desktop first", Started::heldBack, { Press::escape }, {}, true },
        { "a held-back shortcut, then another key (another application's too)", Started::heldBack, { Press::key }, {}, false },
        { "a held-back shortcut, then a click", Started::heldBack, { Press::button }, {}, false },
        { "a held-back shortcut, then an Escape that went to another window", Started::heldBack, { Press::escape },
            { Press::escape }, false },
    };
    // What the recording control was asked to cancel; it outlives each round's control.
    QStringList cancelled;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        hub.analytics->events.clear();
        cancelled.clear();
        auto opening = std::make_unique<OpeningPanel>();
        // The snippets' shortcut goes on to the hub's palette, as the real recording control hands it.
        const QString paletteToggle = QStringLiteral("toggleCommonTextPalette ");
        auto voice = std::make_unique<testing::ScriptedRecordingControl>([&](const QString& line) {
            if (line.startsWith(paletteToggle))
                hub.state->toggleCommonTextPalette(line.mid(paletteToggle.size()));
            else
                cancelled << line;
        });
        OpeningPanel* smartActions = opening.get();
        testing::ScriptedRecordingControl* recording = voice.get();
        hub.state->services().smartActionsFlow = std::move(opening);
        hub.state->services().recordingControl = std::move(voice);
        hub.state->hotkeyRegistrar()->setOnboardingHotkeyGate(std::nullopt);
        present();
        const bool heldBack = row.started == Started::heldBack;
        if (row.started == Started::panel)
            smartActions->opening = true;
        if (row.started == Started::voiceOperation)
            recording->voiceOperationUnderWay = true;
        if (row.started == Started::statusPanel) {
            ASSERT_TRUE(hub.hotkeys->press(HotkeyRegistrar::commonTextsHotkey));
            ASSERT_TRUE(hub.state->statusHUD().isVisible()) << "Alt+C without snippets answers with a panel";
        }
        if (heldBack) {
            hub.state->hotkeyRegistrar()->setOnboardingHotkeyGate(OnboardingHotkeyGate::smartActionsDemo());
            ASSERT_TRUE(hub.hotkeys->press(HotkeyRegistrar::commonTextsHotkey));
            ASSERT_FALSE(hub.state->statusHUD().isVisible()) << "the gate lets Alt+C act";
        }
        for (const Press press : row.between) {
            ASSERT_TRUE(hub.hotkeys->personPresses(press)) << "the registrar hears no person's press";
        }
        hub.hotkeys->settling = [&] {
            for (const Press press : row.settled)
                hub.hotkeys->personPresses(press);
        };
        QTest::keyClick(flow()->windowHandle(), Qt::Key_Escape);
        EXPECT_EQ(smartActions->closed, row.started == Started::panel ? 1 : 0);
        EXPECT_EQ(cancelled, row.started == Started::voiceOperation
                ? QStringList { QStringLiteral("cancelActiveVoiceOperationViaEscape event_monitor") }
                : QStringList());
        EXPECT_FALSE(hub.state->statusHUD().isVisible()) << "the status panel outlived the Escape meant for it";
        if (row.firstEscapeTaken) {
            ASSERT_TRUE(root->isOnboardingPresented()) << "the shortcut's Escape closed the first run";
            EXPECT_EQ(eventCount(QStringLiteral("onboarding_skipped")), 0);
            QTest::keyClick(flow()->windowHandle(), Qt::Key_Escape);
        }
        ASSERT_TRUE(waitUntil([&] { return !root->onboardingSheet(); }, "the first run to close"));
        EXPECT_FALSE(root->isOnboardingPresented());
        EXPECT_EQ(smartActions->closed + cancelled.size(),
            row.started == Started::panel || row.started == Started::voiceOperation ? 1 : 0);
    }
}

// A wrapped line laid out for a wider column than it gets is cut at its last fitting line: the
// welcome subtitle lost its third line this way in languages that run longer than English.
TEST_F(OnboardingWindow, EveryLineOfTheWelcomeScreenIsShownWhole)
{
    struct Case {
        InterfaceLanguage language;
        int windowWidth;
    };
    for (const Case& c : { Case { InterfaceLanguage::english, 720 }, Case { InterfaceLanguage::german, 720 },
             Case { InterfaceLanguage::german, 1400 }, Case { InterfaceLanguage::french, 900 },
             Case { InterfaceLanguage::english, 600 }, Case { InterfaceLanguage::german, 380 } }) {
        AppSettings settings = hub.state->settingsModel().value();
        settings.interfaceLanguage = c.language;
        hub.state->writeSettings(settings);
        present();
        flow()->resize(c.windowWidth, 620);
        ASSERT_TRUE(waitUntil([&] { return flow()->width() == c.windowWidth; }, "the window takes its width"));
        QCoreApplication::processEvents();
        const auto* screen = flow()->findChild<QWidget*>(QStringLiteral("onboarding-screen-welcome"));
        ASSERT_NE(screen, nullptr);
        int checked = 0;
        int lines = 0;
        for (const QLabel* label : screen->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(flow()) || label->text().isEmpty() || !label->wordWrap())
                continue;
            ++checked;
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->objectName().toStdString() << " in " << int(c.language) << " at " << c.windowWidth << ": "
                << label->text().toStdString();
            EXPECT_LE(label->width(), VenkalOnboardingScreenWidget::maximumWidth) << label->objectName().toStdString();
            lines = std::max(lines, label->heightForWidth(label->width()) / label->fontMetrics().lineSpacing());
        }
        EXPECT_GE(checked, 2);
        // The narrowest window wraps the subtitle: the case the cut showed in.
        if (c.windowWidth < 400) {
            EXPECT_GE(lines, 2);
        }
        QTest::mouseClick(flow()->chrome()->closeButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !root->onboardingSheet(); }, "the window closes"));
    }
}

} // namespace
} // namespace venkal
