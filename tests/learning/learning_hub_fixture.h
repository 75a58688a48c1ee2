#pragma once

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/assistants/workspace/expression_input_preferences.h"
#include "learning/learning_service.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/learning/recording_correction_learning_presenter.h"
#include "tests/support/fakes/recording_analytics_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {

// A hub with the learning service in it, its analytics and its correction learning cards
// recorded, on a fresh store folder.
class LearningHubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppState::Environment env = testing::hubTestEnvironment(hubDefaults(), storeDir.path(), lifecycle);
        env.analytics = analytics;
        HubServices services;
        auto learning = std::make_unique<LearningService>();
        service = learning.get();
        services.learning = std::move(learning);
        hub = std::make_unique<AppState>(std::move(env), std::move(services));
        auto recording = std::make_unique<RecordingCorrectionLearningPresenter>();
        presenter = recording.get();
        service->setCorrectionLearningPresenter(std::move(recording));
    }

    HubUserDataState& userData() { return hub->userData(); }
    // The defaults the hub keeps its stores in: `defaults` unless a test watches them.
    virtual std::shared_ptr<UserDefaults> hubDefaults() { return defaults; }

    // The user's answer to correction learning, as the settings store it.
    void setConsent(CorrectionLearningConsent consent)
    {
        ExpressionWorkspace workspace = userData().workspace();
        workspace.inputPreferences.correctionLearningConsent = consent;
        userData().setWorkspace(workspace);
    }

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    std::shared_ptr<testing::RecordingAnalyticsService> analytics = std::make_shared<testing::RecordingAnalyticsService>();
    std::unique_ptr<AppState> hub;
    LearningService* service = nullptr;
    RecordingCorrectionLearningPresenter* presenter = nullptr;
};

} // namespace venkal
