#include "smart-actions/smart_actions_panel_service.h"

#include "app/assistants/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_screen_environment.h"
#include "platform/session/lifecycle_notices.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"
#include "smart-actions/reply/smart_reply_intent_panel_controller.h"
#include "tests/app/hub_test_environment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace smart_actions_panel_service_test {

TEST(SmartActionsPanelServiceTest, HubCallsReachTheFeaturePanels)
{
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    ScriptedScreenEnvironment screens;
    screens.setScreens({ { QStringLiteral("DP-1"), { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1048 } } });
    auto environment = testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), storeDir.path(), lifecycle);
    environment.screens = &screens;
    auto service = std::make_unique<SmartActionsPanelService>(false, &screens);
    SmartActionsPanelService* panels = service.get();
    HubServices services;
    services.panels = std::move(service);
    AppState state(std::move(environment), std::move(services));
    panels->attach(state);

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

} // namespace smart_actions_panel_service_test
} // namespace venkal
