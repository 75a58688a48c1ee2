#include "smart-actions/smart_actions_panel_service.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "app/shortcuts/onboarding_hotkey_gate.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_screen_environment.h"
#include "platform/session/lifecycle_notices.h"
#include "platform/system/process/after_first_window.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"
#include "smart-actions/reply/smart_reply_intent_panel_controller.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/fakes/fake_hotkey_center.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace smart_actions_panel_service_test {

// A hub on one screen whose panel service is the feature's (without real windows).
struct PanelHub {
    explicit PanelHub(HubServices services = {})
    {
        screens.setScreens({ { QStringLiteral("DP-1"), { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1048 } } });
        auto environment
            = testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), storeDir.path(), lifecycle);
        environment.screens = &screens;
        auto service = std::make_unique<SmartActionsPanelService>(false, &screens);
        panels = service.get();
        services.panels = std::move(service);
        state = std::make_unique<AppState>(std::move(environment), std::move(services));
        panels->attach(*state);
    }

    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    ScriptedScreenEnvironment screens;
    SmartActionsPanelService* panels = nullptr;
    std::unique_ptr<AppState> state;
};

TEST(SmartActionsPanelServiceTest, HubCallsReachTheFeaturePanels)
{
    PanelHub hub;
    SmartActionsPanelService* panels = hub.panels;
    AppState& state = *hub.state;

    SmartTranslateHUDPresentation draft;
    draft.messageText = QStringLiteral("text");
    panels->smartTranslateHUD().show(draft);
    ASSERT_TRUE(panels->smartTranslateHUD().displayedPresentation());
    // The professional assistant's panel is another instance: hiding Smart Actions leaves it.
    panels->professionalAssistantHUD().show(draft);
    state.services().panels->hideSmartTranslateHUD();
    EXPECT_FALSE(panels->smartTranslateHUD().displayedPresentation());
    EXPECT_TRUE(panels->professionalAssistantHUD().displayedPresentation());

    SmartReplyHUDPresentation reply;
    panels->smartReplyHUD().show(reply);
    ASSERT_TRUE(panels->smartReplyHUD().currentPresentation());
    state.panels().cancelSmartReplyIntent();
    EXPECT_FALSE(panels->smartReplyHUD().currentPresentation());
    EXPECT_FALSE(panels->smartReplyIntentPanel().isOpen());

    OfficialActionLifetime lifetime;
    EXPECT_FALSE(panels->officialActionWorkspaceDidChange(lifetime, ExpressionWorkspace {}));
    state.services().panels->hideStatusHUD();
}

// The onboarding demo of Smart Actions follows the panel: while its gate is set, every phase
// the Smart Actions panel reports lands in the hub (the assistant's panel does not count); any
// other gate ends the reports and clears what was stored.
TEST(SmartActionsPanelServiceTest, SmartActionsDemoGateFollowsThePanelPhase)
{
    using Phase = SmartTranslateHUDPresentationPhase;
    HubServices services;
    services.hotkeys = std::make_unique<testing::FakeHotkeyCenter>();
    PanelHub panelHub(std::move(services));
    SmartActionsPanelService* panels = panelHub.panels;
    AppState& state = *panelHub.state;
    ASSERT_NE(state.hotkeyRegistrar(), nullptr);
    HubUserDataState& hub = state.userData();
    int changes = 0;
    QObject::connect(&hub, &HubUserDataState::onboardingSmartActionsHUDPhaseChanged, [&changes] { ++changes; });

    SmartTranslateHUDPresentation draft;
    draft.messageText = QStringLiteral("text");
    panels->smartTranslateHUD().show(draft);
    EXPECT_FALSE(hub.onboardingSmartActionsHUDPhase()) << "no demo, no phase";

    state.hotkeyRegistrar()->setOnboardingHotkeyGate(OnboardingHotkeyGate::smartActionsDemo());
    panels->smartTranslateHUD().show(draft);
    EXPECT_EQ(hub.onboardingSmartActionsHUDPhase(), Phase::choosingAction);
    const int afterFirst = changes;
    panels->smartTranslateHUD().show(draft);
    EXPECT_EQ(changes, afterFirst) << "the same phase again tells no one";
    draft.expandedActionID = QStringLiteral("translate");
    panels->smartTranslateHUD().show(draft);
    EXPECT_EQ(hub.onboardingSmartActionsHUDPhase(), Phase::choosingOptions);
    panels->professionalAssistantHUD().hide();
    EXPECT_EQ(hub.onboardingSmartActionsHUDPhase(), Phase::choosingOptions);
    SmartTranslateHUDPresentation result;
    result.mode = SmartTranslateHUDPresentation::Mode::result;
    result.translatedText = QStringLiteral("done");
    panels->smartTranslateHUD().show(result);
    EXPECT_EQ(hub.onboardingSmartActionsHUDPhase(), Phase::result);
    panels->smartTranslateHUD().hide();
    EXPECT_EQ(hub.onboardingSmartActionsHUDPhase(), Phase::hidden);

    state.hotkeyRegistrar()->setOnboardingHotkeyGate(OnboardingHotkeyGate::voiceDemo());
    EXPECT_FALSE(hub.onboardingSmartActionsHUDPhase()) << "a new gate clears the stored phase";
    panels->smartTranslateHUD().show(draft);
    EXPECT_FALSE(hub.onboardingSmartActionsHUDPhase()) << "and the panel no longer reports";
}

TEST(SmartActionsPanelServiceTest, TheDesktopsAnimationSwitchIsReadOnceTheFirstWindowIsOnTheScreen)
{
    // The read is a child process: forked while the first window is still being mapped, it takes
    // the cores the window manager and the X server map it with.
    const auto readers = [] { return QCoreApplication::instance()->findChildren<QProcess*>(); };
    // A read still running from an earlier panel service would keep this one from starting.
    for (QProcess* earlier : readers())
        earlier->waitForFinished();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qsizetype before = readers().size();
    AfterFirstWindow::hold();
    struct Release {
        ~Release() { AfterFirstWindow::release(); }
    } releaseOnAnyExit;
    ScriptedScreenEnvironment screens;
    SmartActionsPanelService service(true, &screens);
    QCoreApplication::processEvents();
    EXPECT_EQ(readers().size(), before) << "read before the first window";
    AfterFirstWindow::release();
    EXPECT_EQ(readers().size(), before + 1) << "not read once the window is on the screen";
    for (QProcess* reader : readers())
        reader->waitForFinished();
}

} // namespace smart_actions_panel_service_test
} // namespace venkal
