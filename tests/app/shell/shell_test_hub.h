#pragma once

#include "app/hub/app_state.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/recording_url_opener.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/fakes/fake_hotkey_center.h"
#include "tests/support/fakes/recording_analytics_service.h"

#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#include <memory>

namespace venkal::testing {

// A hub for the shell's tests: isolated stores, analytics kept in memory (emptied once the
// hub has started), opened addresses recorded, and a download page of its own.
struct ShellTestHub {
    // With `shortcuts`, the hub registers its shortcuts with a fake center (`hotkeys`), whose
    // scripted failures become registration issues.
    explicit ShellTestHub(bool shortcuts = false,
        std::function<void(AppState::Environment&)> adjust = {})
    {
        auto environment
            = hubTestEnvironment(defaults, storeDirectory.path(), lifecycle);
        environment.analytics = analytics;
        environment.urlOpener = opener;
        environment.updates = VenkalUpdateController::Configuration { QUrl(), downloadPage, QStringLiteral("1.0.0") };
        if (adjust)
            adjust(environment);
        HubServices services;
        if (shortcuts) {
            auto center = std::make_unique<FakeHotkeyCenter>();
            hotkeys = center.get();
            services.hotkeys = std::move(center);
        }
        state = std::make_unique<AppState>(std::move(environment), std::move(services));
        analytics->events.clear();
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const auto& event : analytics->events)
            names << event.name;
        return names;
    }

    QString textParameter(qsizetype index, const QString& key) const
    {
        const auto& parameters = analytics->events.at(index).parameters;
        const auto found = parameters.find(key);
        return found == parameters.end() ? QString() : found->second.text;
    }

    const QUrl downloadPage { QStringLiteral("https://downloads.venkal.test/latest") };
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    QTemporaryDir storeDirectory;
    LifecycleNotices lifecycle;
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    FakeHotkeyCenter* hotkeys = nullptr;
    std::unique_ptr<AppState> state;
};

}  // namespace venkal::testing
