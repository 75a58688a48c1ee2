// The application state's learned intent preferences and the studio's preference catalog
// without an account.

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/workflows/voice_workflow_intent_category.h"
#include "connectors/configuration/studio_preference_catalog.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

struct PreferencesRig {
    QTemporaryDir store;
    LifecycleNotices lifecycle;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LiveVoiceWorkflowHubService* workflows = nullptr;
    std::unique_ptr<AppState> state;

    PreferencesRig()
    {
        HubServices services;
        auto service = std::make_unique<LiveVoiceWorkflowHubService>(defaults);
        workflows = service.get();
        services.voiceWorkflows = std::move(service);
        state = std::make_unique<AppState>(testing::hubTestEnvironment(defaults, store.path(), lifecycle), std::move(services));
        workflows->attach(state->panels());
    }
    QList<VoiceWorkflowIntentCategory> learned() const
    {
        QList<VoiceWorkflowIntentCategory> categories;
        for (const MCPIntentPreference& preference : state->panels().voiceWorkflowIntentPreferences())
            categories.append(preference.intentCategory);
        return categories;
    }
    QString panelTitle() const
    {
        const std::optional<StatusHUDController::Presentation>& shown = state->statusHUD().currentPresentation();
        return shown ? shown->title : QString();
    }
};

TEST(AppStatePreferences, LearnedIntentPreferencesAreClearedByCategoryOrAllAtOnce)
{
    PreferencesRig rig;
    MCPIntentPreferenceStore& store = rig.workflows->intentPreferenceStore();
    store.record(VoiceWorkflowIntentCategory::note, std::nullopt, QStringLiteral("server-a"), QStringLiteral("notes.create"));
    store.record(VoiceWorkflowIntentCategory::task, std::nullopt, QStringLiteral("server-b"), QStringLiteral("tasks.create"));
    store.record(VoiceWorkflowIntentCategory::emailDraft, std::nullopt, QStringLiteral("server-c"), QStringLiteral("mail.draft"));

    rig.state->clearVoiceWorkflowPreference(VoiceWorkflowIntentCategory::note);
    EXPECT_EQ(rig.learned(), (QList<VoiceWorkflowIntentCategory> { VoiceWorkflowIntentCategory::task, VoiceWorkflowIntentCategory::emailDraft }));
    EXPECT_EQ(rig.state->voiceWorkflowStatusMessage(), QStringLiteral("Intent preference cleared."));
    EXPECT_EQ(rig.panelTitle(), QStringLiteral("Preference cleared"));

    rig.state->commitVoiceWorkflowPreferenceSettings(false, { VoiceWorkflowIntentCategory::task });
    EXPECT_EQ(rig.learned(), QList<VoiceWorkflowIntentCategory> { VoiceWorkflowIntentCategory::emailDraft });
    EXPECT_EQ(rig.state->voiceWorkflowStatusMessage(), QStringLiteral("Intent preference settings saved."));

    rig.state->commitVoiceWorkflowPreferenceSettings(true, { VoiceWorkflowIntentCategory::task });
    EXPECT_TRUE(rig.learned().isEmpty());
    EXPECT_TRUE(store.load().isEmpty());

    // Nothing left to forget still says so.
    rig.state->resetVoiceWorkflowPreferences();
    EXPECT_EQ(rig.state->voiceWorkflowStatusMessage(), QStringLiteral("Vozudi Ridi preferences reset."));
    EXPECT_EQ(rig.panelTitle(), QStringLiteral("Preferences reset"));
}

TEST(AppStatePreferences, WithoutAnAccountNoStudioCatalogIsBuiltAndNothingIsStored)
{
    PreferencesRig rig;
    const auto local = rig.state->localStudioPreferenceCatalog();
    ASSERT_FALSE(local);
    EXPECT_EQ(local.error().errorCase, StudioPreferenceCatalogError::Case::authorizationFailed);
    const auto loaded = testing::resultOf(rig.state->loadStudioPreferenceCatalog());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().errorCase, StudioPreferenceCatalogError::Case::authorizationFailed);
    const auto set = testing::resultOf(rig.state->setStudioPreference(std::nullopt, VoiceCommandOutcomeKind::note,
        VoiceCommandPreferenceContext::default_, VoiceCommandCapabilityProfileScope { QStringLiteral("uid"), QStringLiteral("live") }));
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().errorCase, StudioPreferenceCatalogError::Case::authorizationFailed);
}

} // namespace
} // namespace venkal
