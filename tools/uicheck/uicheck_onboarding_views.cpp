#include "tools/uicheck/uicheck_onboarding_views.h"

#include "app/hub/app_state.h"
#include "app/onboarding/venkal_onboarding_progress.h"
#include "app/permissions/permissions_manager.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/desktop_reduce_motion.h"
#include "app/localization/venkal_copy.h"
#include "onboarding/chrome/venkal_onboarding_chrome_widget.h"
#include "onboarding/demos/venkal_onboarding_smart_actions_preview.h"
#include "onboarding/demos/venkal_onboarding_vozudi_ridi_loop.h"
#include "onboarding/flow/venkal_onboarding_flow_model.h"
#include "onboarding/flow/venkal_onboarding_hub_host.h"
#include "onboarding/screens/venkal_onboarding_permission_card.h"
#include "onboarding/screens/venkal_onboarding_screen_widget.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QTimer>
#include <QWidget>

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

void onboardingDemoView(QWidget* host, const QString& language, const QString& demo)
{
    DesktopReduceMotion::setForTesting(false);
    AppState& hub = uicheckSampleHub(uicheckLanguage(language));
    auto* flowHost = new VenkalOnboardingHubHost(hub, host);
    auto* progress = new VenkalOnboardingProgress(std::make_shared<InMemoryUserDefaults>(), host);
    auto* model = new VenkalOnboardingFlowModel(*flowHost, *progress, host);
    const InterfaceLanguage shown = flowHost->interfaceLanguage();
    const VenkalCopy copy(shown);
    QWidget* drawn = nullptr;
    if (demo == QLatin1String("voice-loop")) {
        VenkalOnboardingVozudiRidiLoop loop;
        loop.examples = VenkalOnboardingExampleList::voiceCommandExamples(shown);
        loop.previewLabel = copy.text(QStringLiteral("演示"), QStringLiteral("Preview"));
        loop.listeningLabel = copy.text(QStringLiteral("正在听…"), QStringLiteral("Listening…"));
        loop.workingLabel = copy.text(QStringLiteral("正在理解你说的话…"), QStringLiteral("Working out what you said…"));
        loop.createdLabel = [copy](const QString& app) {
            return copy.templateText(QStringLiteral("已创建到{0}"), QStringLiteral("Created in {0}"), { app });
        };
        loop.frozenElapsed = VenkalOnboardingVozudiRidiLoop::exampleSeconds + VenkalOnboardingVozudiRidiLoop::utteranceSeconds + 0.4;
        drawn = new VenkalOnboardingVozudiRidiLoopWidget(std::move(loop), host);
    } else {
        VenkalOnboardingSmartActionsPreview preview = model->smartActionsPreview();
        preview.frozenElapsed = VenkalOnboardingSmartActionsPreview::panelSeconds + VenkalOnboardingSmartActionsPreview::pickedSeconds + 0.3;
        drawn = new VenkalOnboardingSmartActionsPreviewWidget(std::move(preview), host);
    }
    drawn->setMaximumWidth(VenkalOnboardingScreenWidget::maximumWidth);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->addWidget(drawn, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch(1);
}

} // namespace venkal::uicheck
