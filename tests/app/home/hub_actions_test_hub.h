#pragma once

#include "account/signin/firebase_authenticated_user.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "platform/fake/in_memory_pasteboard.h"
#include "platform/fake/scripted_desktop_session.h"
#include "platform/session/lifecycle_notices.h"
#include "platform/system/files/user_defaults.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/fakes/recording_analytics_service.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace venkal::testing {

// A hub over the test's own defaults, with a recording analytics sink, an in-memory clipboard
// and a scripted desktop session; `adjust` changes the environment and services before the
// hub is made.
struct HubActionsTestHub {
    explicit HubActionsTestHub(
        const std::function<void(AppState::Environment&, HubServices&)>& adjust = {})
    {
        AppState::Environment environment = hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        environment.analytics = analytics;
        environment.pasteboard = pasteboard;
        environment.desktopSession = session;
        HubServices services;
        if (adjust)
            adjust(environment, services);
        hub = std::make_unique<AppState>(std::move(environment), std::move(services));
        analytics->events.clear();
    }

    QString status() const { return hub->runtimeStatus().statusMessage(); }
    void setLanguage(InterfaceLanguage language)
    {
        AppSettings settings = hub->settingsModel().value();
        settings.interfaceLanguage = language;
        hub->settingsModel().setValue(settings);
    }
    void signIn(bool guest = false)
    {
        hub->handleFirebaseSessionChange(FirebaseAuthenticatedUser { QStringLiteral("ana"), std::nullopt, std::nullopt, guest });
    }
    QStringList eventNames() const
    {
        QStringList names;
        for (const RecordingAnalyticsService::Event& event : analytics->events)
            names.append(event.name);
        return names;
    }
    // The text parameter `key` of the last event called `name`; empty when there is none.
    QString parameter(const QString& name, const QString& key) const
    {
        for (auto it = analytics->events.crbegin(); it != analytics->events.crend(); ++it) {
            if (it->name != name)
                continue;
            const auto found = it->parameters.find(key);
            if (found == it->parameters.end())
                return {};
            const AnalyticsValue& value = found->second;
            if (value.kind == AnalyticsValue::Kind::boolean)
                return value.boolean ? QStringLiteral("true") : QStringLiteral("false");
            return value.kind == AnalyticsValue::Kind::integer ? QString::number(value.integer) : value.text;
        }
        return {};
    }

    QTemporaryDir storeDir;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::standard();
    LifecycleNotices lifecycle;
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    std::shared_ptr<InMemoryPasteboard> pasteboard = std::make_shared<InMemoryPasteboard>();
    std::shared_ptr<ScriptedDesktopSession> session = std::make_shared<ScriptedDesktopSession>();
    std::unique_ptr<AppState> hub;
};

} // namespace venkal::testing
