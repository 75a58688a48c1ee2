#include "tools/uicheck/uicheck_onboarding_views.h"

#include "app/hub/app_state.h"
#include "app/account/hub_account_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/onboarding/venkal_onboarding_progress.h"
#include "app/permissions/permissions_manager.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/desktop_reduce_motion.h"
#include "app/localization/venkal_copy.h"
#include "onboarding/chrome/venkal_onboarding_chrome_widget.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "onboarding/demos/keys/venkal_onboarding_key_caps_widget.h"
#include "onboarding/demos/sample-note/venkal_onboarding_sample_note_widget.h"
#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_preview_widget.h"
#include "onboarding/demos/voice/venkal_onboarding_vozudi_ridi_loop_widget.h"
#include "onboarding/demos/workflow/venkal_onboarding_workflow_showcase_widget.h"
#include "onboarding/flow/venkal_onboarding_flow_model.h"
#include "onboarding/flow/venkal_onboarding_hub_host.h"
#include "onboarding/screens/venkal_onboarding_apple_app_icon.h"
#include "onboarding/screens/venkal_onboarding_permission_card.h"
#include "onboarding/screens/venkal_onboarding_screen_widget.h"
#include "onboarding/setup/expression_onboarding_sheet_hub_host.h"
#include "onboarding/setup/expression_onboarding_sheet_model.h"
#include "onboarding/setup/expression_onboarding_sheet_widget.h"
#include "app/onboarding/onboarding_session_preparation.h"
#include "app/recording/voice_capture_feedback_event.h"
#include "insertion/focus/manual_copy_reason.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <memory>

namespace venkal::uicheck {

void onboardingStepView(QWidget* host, const QString& language, const QString& step)
{
    using Step = VenkalOnboardingFlowModel::Step;
    // A still picture: the key caps, the progress and the icons drawn at rest.
    DesktopReduceMotion::setForTesting(true);
    AppState& hub = uicheckSampleHub(uicheckLanguage(language));
    auto* flowHost = new VenkalOnboardingHubHost(hub, host);
    auto* progress = new VenkalOnboardingProgress(std::make_shared<InMemoryUserDefaults>(), host);
    auto* model = new VenkalOnboardingFlowModel(*flowHost, *progress, host);
    // Forward through the steps as a user who skips the desktop apps and watches the demo.
    const auto walk = [&](Step target) {
        if (model->step() == target)
            return;
        model->advance();
        if (model->step() == target)
            return;
        model->skipAppleApps();
        if (model->step() == target)
            return;
        model->startDemo();
        while (model->step() != target && model->step() != Step::done)
            model->advance();
    };
    if (step == QLatin1String("cross-app-value"))
        walk(Step::crossAppValue);
    else if (step == QLatin1String("readiness"))
        walk(Step::readiness);
    else if (step == QLatin1String("voice-demo"))
        walk(Step::voiceDemo);
    else if (step == QLatin1String("smart-actions-demo"))
        walk(Step::textActionsDemo);
    else if (step == QLatin1String("done"))
        walk(Step::done);

    // The keyboard sample: neither permission asked for yet, the microphone card's button
    // reached by Tab.
    const bool keyboardFocus = step == QLatin1String("welcome-keyboard-focus");
    VenkalOnboardingScreenActions actions;
    actions.welcomeState = [keyboardFocus] {
        VenkalOnboardingWelcomeState state;
        if (keyboardFocus)
            return state;
        state.microphoneStatus = PermissionsManager::MicrophoneAuthorizationStatus::authorized;
        state.showsAccessibilityGuide = true;
        return state;
    };
    auto* screen = new VenkalOnboardingScreenWidget(*model, *flowHost, std::move(actions));
    std::function<void()> onClose;
    if (model->step() != Step::done)
        onClose = [] {};
    auto* chrome = new VenkalOnboardingChromeWidget(model->chrome(), std::move(onClose), model->actions(), screen, host);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chrome, 1000);
    if (keyboardFocus) {
        // Once the window is up: it is the active one and the button got the focus by Tab.
        QTimer::singleShot(0, chrome, [chrome] {
            QApplication::setActiveWindow(chrome->window());
            auto* card = chrome->findChild<VenkalOnboardingPermissionCardWidget*>(QStringLiteral("onboarding-permission-microphone"));
            if (card && card->enableButton())
                card->enableButton()->setFocus(Qt::TabFocusReason);
        });
    }
}

void setupSheetView(QWidget* host, const QString& language, const QString& sample)
{
    using Sheet = ExpressionOnboardingSheetModel;
    using Step = Sheet::Step;
    AppState& hub = uicheckSampleHub(uicheckLanguage(language));
    auto* sheetHost = new ExpressionOnboardingSheetHubHost(hub, host);
    auto* preparation = new OnboardingSessionPreparation(host);
    // A preview: the sheet's own permissions and account, nothing stored in the sample hub. A
    // preview ignores a practice's outcomes, so the failures and the blocked practice are drawn
    // in the initial setup over the sample hub.
    const bool outcome = sample == QLatin1String("voice-input-no-audio") || sample == QLatin1String("voice-input-write-back")
        || sample == QLatin1String("voice-input-blocked");
    if (outcome)
        hub.userData().setPermissions({ true, true });
    // Signed out, with no guest session to be had: the live practice waits behind its blocker.
    if (sample == QLatin1String("voice-input-blocked"))
        hub.account().setFirebaseAuthenticatedUser(std::nullopt);
    auto* model = new Sheet(
        *sheetHost, outcome ? Sheet::EntryMode::initialSetup : Sheet::EntryMode::preview, *preparation, [] { return 0.0; }, host);
    model->handleOnAppear();
    if (sample != QLatin1String("core-value")) {
        model->beginSetup();
        model->enableMicrophonePermission();
    }
    if (sample == QLatin1String("permissions"))
        model->setBanner(Sheet::Banner { Sheet::restoredBanner(sheetHost->interfaceLanguage(), false), Sheet::BannerTint::primary });
    if (sample == QLatin1String("permissions-requesting"))
        model->requestAllPermissions();
    if (sample == QLatin1String("permissions-ready") || sample.startsWith(QLatin1String("profile")) || sample == QLatin1String("sign-in-choice"))
        model->enableAccessibilityPermission();
    if (sample.startsWith(QLatin1String("profile")) || sample == QLatin1String("sign-in-choice")) {
        model->advanceToNextStep(QStringLiteral("continue"));
        model->setPracticeCompleted(Step::voiceDemo, true);
        model->advanceToNextStep(QStringLiteral("continue"));
        model->advanceToNextStep(QStringLiteral("continue"));
        if (sample != QLatin1String("profile-empty"))
            model->setDisplayName(QStringLiteral("Lin"));
    }
    if (sample == QLatin1String("sign-in-choice"))
        model->submitProfileAndContinue();
    if (sample.startsWith(QLatin1String("voice-"))) {
        // A still picture: the result's completion at once, no nudge blinking.
        model->setScheduler([](double seconds, std::function<void()> work) {
            if (seconds == Sheet::completionDelay)
                work();
        });
        model->enableAccessibilityPermission();
        model->advanceToNextStep(QStringLiteral("continue"));
        const auto press = [model](HotkeyInvocation::Kind kind) { model->handleHotkeyInvocationChanged(HotkeyInvocation { QUuid::createUuid(), kind }); };
        if (sample == QLatin1String("voice-input-translate"))
            model->setInputFlowMode(Sheet::InputFlowMode::translate);
        if (sample == QLatin1String("voice-input-wrong-shortcut"))
            press(HotkeyInvocation::Kind::smartActions());
        if (sample == QLatin1String("voice-input-recording") || sample == QLatin1String("voice-input-completed")) {
            press(HotkeyInvocation::Kind::base());
            model->handleRecordingStateChanged(true);
        }
        if (sample == QLatin1String("voice-input-no-audio") || sample == QLatin1String("voice-input-write-back")) {
            press(HotkeyInvocation::Kind::base());
            model->handleRecordingStateChanged(true);
            model->handleRecordingStateChanged(false);
            const auto feedback = [model](VoiceCaptureFeedbackEvent::Kind kind, std::optional<QString> text) {
                model->handleVoiceCaptureFeedbackChanged(VoiceCaptureFeedbackEvent {
                    QUuid::createUuid(), VoiceCaptureOperation::aiVoiceInput(WritingStyle {}), std::move(text), std::move(kind) });
            };
            if (sample == QLatin1String("voice-input-no-audio"))
                feedback(VoiceCaptureFeedbackEvent::Failed { QStringLiteral("No speech was heard."), true }, std::nullopt);
            else
                feedback(VoiceCaptureFeedbackEvent::ManualCopy { ManualCopyReason::writeFailed, true, false },
                    QStringLiteral("This week: 1. discuss the marketing plan; 2. speed up the launch; 3. start hiring for new roles."));
        }
        if (sample == QLatin1String("voice-input-completed")) {
            model->handleRecordingStateChanged(false);
            model->setPracticeOutputFromEditor(Step::voiceDemo,
                QStringLiteral("This week: 1. discuss the marketing plan; 2. speed up the launch; 3. start hiring for new roles."));
        }
        if (sample == QLatin1String("voice-workflow")) {
            model->setPracticeCompleted(Step::voiceDemo, true);
            model->advanceToNextStep(QStringLiteral("continue"));
        }
    }
    auto* card = new ExpressionOnboardingSheetWidget(*model, [sheetHost] { return sheetHost->interfaceLanguage(); }, host);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card, 1000);
}

void onboardingDemoView(QWidget* host, const QString& language, const QSize& size, const QString& demo, double moment)
{
    DesktopReduceMotion::setForTesting(false);
    // Every waveform reads one pinned instant, so pictures compare run to run.
    OnboardingWaveClock::setForTesting(1.25);
    AppState& hub = uicheckSampleHub(uicheckLanguage(language));
    auto* flowHost = new VenkalOnboardingHubHost(hub, host);
    auto* progress = new VenkalOnboardingProgress(std::make_shared<InMemoryUserDefaults>(), host);
    auto* model = new VenkalOnboardingFlowModel(*flowHost, *progress, host);
    const InterfaceLanguage shown = flowHost->interfaceLanguage();
    QWidget* drawn = nullptr;
    if (demo == QLatin1String("voice-loop")) {
        VenkalOnboardingVozudiRidiLoop loop = model->vozudiRidiLoop();
        loop.frozenElapsed = moment;
        drawn = new VenkalOnboardingVozudiRidiLoopWidget(std::move(loop), host);
    } else if (demo == QLatin1String("smart-actions-preview")) {
        VenkalOnboardingSmartActionsPreview preview = model->smartActionsPreview();
        preview.frozenElapsed = moment;
        drawn = new VenkalOnboardingSmartActionsPreviewWidget(std::move(preview), host);
    } else if (demo == QLatin1String("sample-note")) {
        drawn = new VenkalOnboardingSampleNoteWidget({ model->smartActionsSampleText(), moment }, {}, host);
    } else if (demo == QLatin1String("key-caps")) {
        // Pressed: the first group held for as long as the picture takes.
        auto* caps = new VenkalOnboardingKeyCapsWidget(
            { VenkalOnboardingFlowModel::shortcutKeyGroups(flowHost->homeWorkflowShortcut(), flowHost->smartActionsShortcut()),
                3600, 3600, 1.4 },
            host);
        if (moment > 0)
            caps->tick();
        drawn = caps;
    } else if (demo == QLatin1String("app-icons")) {
        // The desktop-apps row after a connection attempt that met every kind of answer: the
        // badged states whose names and reasons sit under the badge.
        using State = OnboardingAppleApps::ConnectionState;
        const std::array<State, 4> states { State::denied, State::connected, State::notesAppMissing, State::draftsFolderMissing };
        drawn = new QWidget(host);
        auto* row = new QHBoxLayout(drawn);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(24);
        for (std::size_t i = 0; i < states.size(); ++i) {
            auto* icon = new VenkalOnboardingAppleAppIconWidget(OnboardingAppleApps::kinds[i], shown, drawn);
            icon->setState(states[i]);
            row->addWidget(icon, 0, Qt::AlignTop);
        }
    } else {
        drawn = new VenkalOnboardingWorkflowShowcaseWidget(
            { qsizetype(moment), TarvoPalette::shared().mode() == TarvoAppearanceMode::light, shown }, host);
    }
    // The width the step gives the demo: the step's column, or the scene's own maximum, inside
    // the picture. A fixed width, so the demo's height is asked for the width it is drawn at.
    const int column = demo == QLatin1String("workflow-showcase") ? 1020 : VenkalOnboardingScreenWidget::maximumWidth;
    if (demo != QLatin1String("key-caps") && demo != QLatin1String("app-icons"))
        drawn->setFixedWidth(std::min(column, size.width() - 48));
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->addWidget(drawn, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch(1);
}

} // namespace venkal::uicheck
