#pragma once

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "diagnostics/telemetry/diagnostics_service.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/fakes/recording_analytics_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {

// A hub with the diagnostics service in it and its analytics recorded, on a fresh store
// folder. `makeHub` may run again over the same defaults: a second launch.
class DiagnosticsHubTest : public ::testing::Test {
protected:
    void SetUp() override { makeHub(); }

    void makeHub()
    {
        hub.reset();
        analytics = std::make_shared<testing::RecordingAnalyticsService>();
        AppState::Environment env = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        env.analytics = analytics;
        HubServices services;
        DiagnosticsService::Options options;
        options.watchdogFolder = watchdogFolder();
        auto diagnostics = std::make_unique<DiagnosticsService>(options);
        service = diagnostics.get();
        services.diagnostics = std::move(diagnostics);
        hub = std::make_unique<AppState>(std::move(env), std::move(services));
    }

    HubUserDataState& userData() { return hub->userData(); }
    QString watchdogFolder() const { return storeDir.filePath(QStringLiteral("Diagnostics")); }

    int eventCount(const QString& name) const
    {
        int count = 0;
        for (const auto& event : analytics->events)
            count += event.name == name ? 1 : 0;
        return count;
    }
    const testing::RecordingAnalyticsService::Event* lastEvent(const QString& name) const
    {
        for (auto it = analytics->events.crbegin(); it != analytics->events.crend(); ++it) {
            if (it->name == name)
                return &*it;
        }
        return nullptr;
    }

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    std::shared_ptr<testing::RecordingAnalyticsService> analytics;
    std::unique_ptr<AppState> hub;
    DiagnosticsService* service = nullptr;
};

} // namespace venkal
