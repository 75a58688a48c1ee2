// The onboarding window walked by keyboard on a real X server with openbox, keys typed with
// xdotool: Tab reaches every control of a step in reading order, each drawing its focus ring,
// Space presses the focused card's button and Return the focused action. The window runs on xcb
// in a child of the test program; the parent owns the desktop.

#include "app/actions/smart_translate_hud_presentation_phase.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/root/tarvo_sheet_factories.h"
#include "app/design/controls/text/venkal_selectable_text_widget.h"
#include "onboarding/chrome/venkal_onboarding_chrome_widget.h"
#include "onboarding/demos/sample-note/venkal_onboarding_sample_note_widget.h"
#include "onboarding/flow/venkal_onboarding_flow.h"
#include "onboarding/flow/venkal_onboarding_flow_model.h"
#include "onboarding/screens/venkal_onboarding_permission_card.h"
#include "tests/app/design/design_test_resources.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/desktop/desktop_tool_output.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace venkal {
namespace onboarding_keyboard_desktop_test {

using testing::waitUntil;
using Step = VenkalOnboardingFlowModel::Step;

testing::TestDesktop* desktop = nullptr;

// The focused control, named with the card it sits on ("onboarding-permission-microphone/...").
QString focusedName()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return QString();
    for (QWidget* up = focused->parentWidget(); up; up = up->parentWidget()) {
        if (up->objectName().startsWith(QLatin1String("onboarding-permission-")))
            return up->objectName() + QLatin1Char('/') + focused->objectName();
    }
    return focused->objectName();
}

// The pixels that differ between two looks of a control by more than a faint shade: a ring
// in a colour too close to what lies under it changes pixels, but no one sees it.
int visiblyChangedPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    int changed = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            const int delta = std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) });
            changed += delta >= 64 ? 1 : 0;
        }
    }
    return changed;
}

class OnboardingKeyboardDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            desktop = new testing::TestDesktop(testing::TestDesktop::Options { .windowManager = true, .accessibility = false });
    }
    static void TearDownTestSuite()
    {
        delete desktop;
        desktop = nullptr;
    }

    void runOnDesktop()
    {
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xdotool") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        ASSERT_TRUE(desktop->isRunning()) << desktop->errorText().toStdString();
        testing::runCurrentTestInXcbChild(desktop->environment());
    }

    VenkalOnboardingFlow* flow() const { return qobject_cast<VenkalOnboardingFlow*>(root->onboardingSheet()); }

    // As from the About page, over the shown main window; or, with `asAtFirstStart`, as at a first
    // start, where the onboarding opens before the main window is on the screen.
    void present(bool asAtFirstStart = false)
    {
        qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
        root = std::make_unique<TarvoRootViewModel>(*hub.state);
        view = std::make_unique<TarvoRootViewWidget>(*root);
        TarvoSheetFactories sheets;
        sheets.onboarding = VenkalOnboardingFlow::present;
        view->setSheetFactories(sheets);
        view->resize(1100, 760);
        if (asAtFirstStart)
            root->presentOnboarding();
        view->show();
        if (!asAtFirstStart)
            root->presentOnboarding();
        ASSERT_TRUE(waitUntil([&] { return flow() && flow()->windowHandle() && flow()->windowHandle()->isExposed(); },
            "the onboarding window to map"));
        ASSERT_TRUE(waitUntil([&] { return testing::xdotoolInputFocus() == flow()->winId(); }, "the onboarding to take the keyboard"));
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && flow()->isAncestorOf(QApplication::focusWidget()); },
            "a control of the onboarding to hold the focus"));
    }

    // Presses Tab until the focus comes back round, checking at each control that it draws
    // its ring (the control looks otherwise once the focus moves on); answers the controls in
    // the order met, starting from `first`.
    QStringList walk(const QString& first)
    {
        QStringList visited;
        QPointer<QWidget> previous;
        QImage previousLook;
        for (int step = 0; step < 12; ++step) {
            QWidget* before = QApplication::focusWidget();
            if (!testing::xdotoolKey(QStringLiteral("Tab"))) {
                ADD_FAILURE() << "xdotool could not press Tab";
                break;
            }
            if (!waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget() != before; }, "Tab to move the focus"))
                break;
            QWidget* focused = QApplication::focusWidget();
            if (!flow()->isAncestorOf(focused)) {
                ADD_FAILURE() << "the focus left the onboarding after " << visited.join(',').toStdString();
                break;
            }
            if (previous) {
                EXPECT_GE(visiblyChangedPixels(previousLook, previous->grab().toImage()), 24)
                    << visited.last().toStdString() << " draws no focus ring that shows";
            }
            const QString name = focusedName();
            if (visited.contains(name))
                break;
            visited.append(name);
            EXPECT_TRUE(KeyboardFocus::showsRing(*focused)) << name.toStdString();
            previous = focused;
            previousLook = focused->grab().toImage();
        }
        const qsizetype at = visited.indexOf(first);
        if (at > 0)
            visited = visited.mid(at) + visited.mid(0, at);
        return visited;
    }

    // Tabs on to the control named `name`.
    void tabTo(const QString& name)
    {
        for (int step = 0; step < 12 && focusedName() != name; ++step) {
            QWidget* before = QApplication::focusWidget();
            ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Tab")));
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != before; }, "Tab to move the focus"));
        }
        ASSERT_EQ(focusedName(), name);
    }

    testing::ShellTestHub hub { true };
    std::unique_ptr<TarvoRootViewModel> root;
    std::unique_ptr<TarvoRootViewWidget> view;
};

TEST_F(OnboardingKeyboardDesktop, TabWalksTheWelcomeStepInReadingOrderAndSpaceAndReturnPress)
{
    if (!testing::isXcbTestChild()) {
        runOnDesktop();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(present());
    ASSERT_EQ(flow()->model().step(), Step::welcome);
    const QString microphone = QStringLiteral("onboarding-permission-microphone/onboarding-card-enable");
    const QString accessibility = QStringLiteral("onboarding-permission-accessibility/onboarding-card-enable");
    auto* card = flow()->findChild<VenkalOnboardingPermissionCardWidget*>(QStringLiteral("onboarding-permission-accessibility"));
    ASSERT_NE(card, nullptr);
    const bool microphoneIdle = flow()
                                    ->findChild<VenkalOnboardingPermissionCardWidget*>(QStringLiteral("onboarding-permission-microphone"))
                                    ->enableButton();

    // Top bar, the cards from the top, then the action bar; nothing invisible in between.
    QStringList expected { QStringLiteral("onboardingClose") };
    if (microphoneIdle)
        expected << microphone;
    expected << accessibility << QStringLiteral("onboardingPrimaryAction0");
    EXPECT_EQ(walk(QStringLiteral("onboardingClose")).join(',').toStdString(), expected.join(',').toStdString());

    // Space presses the Accessibility card's button: the guide comes, with its own button.
    ASSERT_NO_FATAL_FAILURE(tabTo(accessibility));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("space")));
    ASSERT_TRUE(waitUntil([&] { return card->card().status == VenkalOnboardingPermissionCard::Status::waiting; }, "Space to press"));
    auto* guide = flow()->findChild<QWidget*>(QStringLiteral("onboarding-accessibility-guide"));
    ASSERT_TRUE(waitUntil([&] { return guide->isVisible(); }, "the guide"));
    // The pressed button went with its state; the focus stays in the window, on the way on.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && flow()->isAncestorOf(QApplication::focusWidget()); }));
    expected.removeAll(accessibility);
    expected.insert(expected.size() - 1, QStringLiteral("onboarding-guide-open"));
    EXPECT_EQ(walk(QStringLiteral("onboardingClose")).join(',').toStdString(), expected.join(',').toStdString());

    // Return presses the action: the next step, its first control under the focus with its ring.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("onboardingPrimaryAction0")));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::crossAppValue; }, "Return to continue"));
    ASSERT_TRUE(waitUntil([&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && flow()->chrome()->isAncestorOf(focused) && KeyboardFocus::showsRing(*focused);
    }, "the next step's control to hold the focus"));
    const QStringList apps = walk(QStringLiteral("onboardingClose"));
    ASSERT_FALSE(apps.isEmpty());
    EXPECT_EQ(apps.first(), QStringLiteral("onboardingClose"));
    EXPECT_EQ(apps.mid(apps.size() - 2).join(',').toStdString(), "onboardingPrimaryAction0,onboardingSecondaryAction");

    // Space on the secondary action skips the apps.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("onboardingSecondaryAction")));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("space")));
    ASSERT_TRUE(waitUntil([&] { return flow()->model().step() == Step::readiness; }, "Space to skip"));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && flow()->chrome()->isAncestorOf(QApplication::focusWidget()); }));
    EXPECT_EQ(walk(QStringLiteral("onboardingClose")).join(',').toStdString(),
        "onboardingClose,onboarding-readiness-live,onboarding-readiness-watch,onboardingPrimaryAction0");

    // Return on the watch choice picks it, without leaving the step.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("onboarding-readiness-watch")));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return !flow()->model().prefersLiveDemo(); }, "Return to choose"));
    EXPECT_EQ(flow()->model().step(), Step::readiness);

    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([&] { return !root->onboardingSheet(); }, "Escape to close"));
}

TEST_F(OnboardingKeyboardDesktop, TabReachesTheSampleNoteOfTheSmartActionsStepAndItDrawsItsRing)
{
    if (!testing::isXcbTestChild()) {
        runOnDesktop();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(present());
    // On to the smart-actions step as one who skips the apps and watches the demo.
    VenkalOnboardingFlowModel& model = flow()->model();
    model.advance();
    model.skipAppleApps();
    model.startDemo();
    while (model.step() != Step::textActionsDemo && model.step() != Step::done)
        model.advance();
    ASSERT_EQ(model.step(), Step::textActionsDemo);
    ASSERT_TRUE(waitUntil([&] {
        return flow()->findChild<QWidget*>(QStringLiteral("onboarding-sample-note")) != nullptr
            && QApplication::focusWidget() && flow()->isAncestorOf(QApplication::focusWidget());
    }, "the smart-actions step to show"));
    // The walk checks each control's ring shows, the note's too, as the focus leaves it.
    const QStringList visited = walk(QStringLiteral("onboardingClose"));
    EXPECT_TRUE(visited.contains(QStringLiteral("selectable-text-view"))) << visited.join(',').toStdString();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("selectable-text-view")));
    QWidget* note = QApplication::focusWidget();
    EXPECT_TRUE(KeyboardFocus::showsRing(*note));
    const QImage ringed = note->grab().toImage();
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Tab")));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != note; }, "Tab to leave the note"));
    EXPECT_GE(visiblyChangedPixels(ringed, note->grab().toImage()), 24);
}

// The sample note selects its sentence on its own, on a real X server, without taking the
// PRIMARY selection: what the user selected in another application stays theirs. A click in
// the note then ends the loop for good.
TEST_F(OnboardingKeyboardDesktop, TheSampleNoteSelectsItselfWithoutTakingThePrimarySelection)
{
    if (!testing::isXcbTestChild()) {
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xclip") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        runOnDesktop();
        return;
    }
    // Another client owns PRIMARY (xclip stays behind to serve it).
    const QByteArray kept = "selected in another application";
    QProcess owner;
    owner.start(QStringLiteral("xclip"), { QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("primary") });
    ASSERT_TRUE(owner.waitForStarted());
    owner.write(kept);
    owner.closeWriteChannel();
    ASSERT_TRUE(owner.waitForFinished(10000));
    const auto primary = [] {
        QProcess reader;
        reader.start(QStringLiteral("xclip"), { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary") });
        return reader.waitForFinished(10000) ? reader.readAllStandardOutput() : QByteArray("(xclip did not answer)");
    };
    ASSERT_TRUE(waitUntil([&] { return primary() == kept; }, "xclip to own PRIMARY"));

    ASSERT_NO_FATAL_FAILURE(present());
    VenkalOnboardingFlowModel& model = flow()->model();
    model.advance();
    model.skipAppleApps();
    model.startDemo();
    while (model.step() != Step::textActionsDemo && model.step() != Step::done)
        model.advance();
    ASSERT_EQ(model.step(), Step::textActionsDemo);
    auto* note = flow()->findChild<VenkalSelectableTextWidget*>(QStringLiteral("onboarding-sample-note-text"));
    ASSERT_NE(note, nullptr);
    const QString sentence = model.smartActionsSampleText();
    // Within one ten-second cycle the whole sentence is selected by the loop.
    ASSERT_TRUE(waitUntil([&] { return note->textView()->textCursor().selectedText() == sentence; }, "the note to select its sentence"));
    EXPECT_EQ(primary(), kept) << "the note's own selection took PRIMARY";
    EXPECT_FALSE(model.hasInteractedWithSampleNote());

    const QPoint inside = note->textView()->viewport()->mapToGlobal(QPoint(4, 6));
    ASSERT_TRUE(testing::xdotoolClickAt(inside));
    ASSERT_TRUE(waitUntil([&] { return model.hasInteractedWithSampleNote(); }, "the click to take the note over"));
    auto* demo = flow()->findChild<VenkalOnboardingSampleNoteWidget*>(QStringLiteral("onboarding-sample-note"));
    ASSERT_NE(demo, nullptr);
    EXPECT_FALSE(demo->model().cycleStart) << "the loop ended";
}

// An action that cannot be pressed for a while keeps the keyboard from the close button: after
// "Connect desktop apps", whose button waits while the apps connect, after the voice demo's
// request, whose action waits for it, and after the smart-actions demo's panel, in front of the
// onboarding while the step's bar changes, the focus is back on the step's action, and the next
// Return presses it rather than closing the onboarding.
TEST_F(OnboardingKeyboardDesktop, TheFocusComesBackToTheStepsActionNeverToTheCloseButton)
{
    if (!testing::isXcbTestChild()) {
        runOnDesktop();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(present());
    VenkalOnboardingFlowModel& model = flow()->model();
    model.advance();
    ASSERT_EQ(model.step(), Step::crossAppValue);
    const QString primary = QStringLiteral("onboardingPrimaryAction0");
    ASSERT_NO_FATAL_FAILURE(tabTo(primary));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return model.hasAttemptedAppleApps() && !model.appleApps().isConnecting(); },
        "the apps to connect"));
    ASSERT_TRUE(waitUntil([&] { return focusedName() == primary; }, "the action to take the focus back"))
        << focusedName().toStdString();
    EXPECT_TRUE(KeyboardFocus::showsRing(*QApplication::focusWidget()));

    // The voice demo: its action waits while the demo's request is recorded and carried out.
    HubUserDataState& userData = hub.state->userData();
    model.skipAppleApps();
    while (model.step() != Step::voiceDemo && model.step() != Step::done)
        model.advance();
    ASSERT_EQ(model.step(), Step::voiceDemo);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == primary; }, "the voice demo's action to hold the focus"))
        << focusedName().toStdString();
    using Phase = OnboardingVozudiRidiLifecycle::Phase;
    for (const Phase phase : { Phase::recording, Phase::processing, Phase::completed }) {
        OnboardingVozudiRidiLifecycle lifecycle = userData.onboardingVozudiRidiLifecycle();
        lifecycle.phase = phase;
        userData.setOnboardingVozudiRidiLifecycle(lifecycle);
    }
    ASSERT_TRUE(waitUntil([&] { return focusedName() == primary && QApplication::focusWidget()->isEnabled(); },
        "the voice demo's action to take the focus back"))
        << focusedName().toStdString();
    EXPECT_TRUE(KeyboardFocus::showsRing(*QApplication::focusWidget()));

    // On to the smart-actions step, the focus on its action; the demo's panel comes in front.
    while (model.step() != Step::textActionsDemo && model.step() != Step::done)
        model.advance();
    ASSERT_EQ(model.step(), Step::textActionsDemo);
    // A hand on the sample note lets the action go before the preview has played.
    model.setInteractedWithSampleNote(true);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == primary; }, "the step's action to hold the focus"))
        << focusedName().toStdString();
    QWidget panel;
    panel.setWindowTitle(QStringLiteral("panel"));
    panel.resize(320, 200);
    panel.show();
    ASSERT_TRUE(testing::desktopToolOutput(QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QString::number(panel.winId()) }));
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &panel; }, "the panel to take the keyboard"));
    userData.setOnboardingSmartActionsHUDPhase(SmartTranslateHUDPresentationPhase::choosingAction);
    // The panel holds the sample note's text.
    SmartTranslateDraftState draft;
    draft.sourceText = model.smartActionsSampleText();
    hub.state->panels().setSmartTranslateDraft(draft);
    userData.setOnboardingSmartActionsHUDPhase(SmartTranslateHUDPresentationPhase::result);
    userData.setOnboardingSmartActionsHUDPhase(SmartTranslateHUDPresentationPhase::hidden);
    ASSERT_EQ(model.smartActionsPhase(), VenkalOnboardingFlowModel::SmartActionsPhase::finished);
    panel.close();
    ASSERT_TRUE(testing::desktopToolOutput(QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QString::number(flow()->winId()) }));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && flow()->isAncestorOf(QApplication::focusWidget()); },
        "the onboarding to take the keyboard back"));
    EXPECT_EQ(focusedName(), primary);
    EXPECT_TRUE(KeyboardFocus::showsRing(*QApplication::focusWidget()));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return !root->onboardingSheet() || model.step() == Step::done; }, "Return to press"));
    EXPECT_TRUE(root->onboardingSheet()) << "Return closed the onboarding";
}

// The mouse reaches the controls too: a click on the close button, through the X server as a
// hand makes it, closes the onboarding.
TEST_F(OnboardingKeyboardDesktop, AClickReachesTheOnboardingsControls)
{
    if (!testing::isXcbTestChild()) {
        runOnDesktop();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(present());
    QWidget* close = flow()->chrome()->closeButton();
    ASSERT_NE(close, nullptr);
    const QPoint at = close->mapToGlobal(close->rect().center());
    ASSERT_TRUE(testing::desktopToolOutput(
        QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) }));
    ASSERT_TRUE(testing::desktopToolOutput(QStringLiteral("xdotool"), { QStringLiteral("click"), QStringLiteral("1") }));
    EXPECT_TRUE(waitUntil([&] { return !root->onboardingSheet(); }, "the click to close the onboarding"));
}

// Counts a window's activations.
class ActivationCounter final : public QObject {
public:
    explicit ActivationCounter(int& count) : m_count(count) { }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            ++m_count;
        return false;
    }

private:
    int& m_count;
};

// The main window brought to the front while the onboarding is open (its taskbar entry, a
// window switcher, xdotool's activation): the window manager gives the keyboard to the main
// window, which the onboarding blocks; the onboarding takes it back, each time, so keys are
// never lost to a window that ignores them.
TEST_F(OnboardingKeyboardDesktop, ActivatingTheMainWindowHandsTheKeyboardToTheOnboarding)
{
    if (!testing::isXcbTestChild()) {
        runOnDesktop();
        return;
    }
    // At a first start: openbox then never learns that the onboarding belongs over the main
    // window, and hands the main window the keyboard.
    ASSERT_NO_FATAL_FAILURE(present(true));
    int mainActivations = 0;
    ActivationCounter counter(mainActivations);
    view->window()->installEventFilter(&counter);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(testing::desktopToolOutput(QStringLiteral("xdotool"),
            { QStringLiteral("windowactivate"), QString::number(view->window()->winId()) }));
        ASSERT_TRUE(waitUntil([&] { return mainActivations == attempt; }, "the window manager to activate the main window"));
        ASSERT_TRUE(waitUntil([&] { return testing::xdotoolInputFocus() == flow()->winId(); }, "the onboarding to take the keyboard back"));
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && flow()->isAncestorOf(QApplication::focusWidget()); },
            "a control of the onboarding to hold the focus"));
        // Keys reach it: Tab moves its focus.
        QWidget* before = QApplication::focusWidget();
        ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Tab")));
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() != before; }, "Tab to move the onboarding's focus"));
    }
}
} // namespace onboarding_keyboard_desktop_test
} // namespace venkal
