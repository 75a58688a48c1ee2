#pragma once

#include "app/hub/app_state.h"
#include "app/storage/background_file_store.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_desktop_session.h"
#include "platform/session/lifecycle_notices.h"

#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// A hub of the program's own over in-memory defaults and secrets and a temporary folder, in
// English, for a benchmark of views that read it. Link venkal_platform_fake.
struct BenchHub {
    explicit BenchHub(const QString& storeName)
    {
        venkal::AppState::Environment env;
        env.defaults = std::make_shared<venkal::InMemoryUserDefaults>();
        env.secrets = std::make_shared<venkal::InMemorySecretStore>();
        env.preferredLanguages = [] { return QStringList { QStringLiteral("en-US") }; };
        env.files = std::make_shared<venkal::BackgroundFileStore>(folder.path(), std::chrono::milliseconds(300), storeName);
        env.lifecycle = &lifecycle;
        env.temporaryDirectory = folder.path();
        env.desktopSession = std::make_shared<venkal::ScriptedDesktopSession>();
        state = std::make_unique<venkal::AppState>(std::move(env), venkal::HubServices {});
    }

    QTemporaryDir folder;
    venkal::LifecycleNotices lifecycle;
    std::unique_ptr<venkal::AppState> state;
};
