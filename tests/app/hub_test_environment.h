#pragma once

#include "app/hub/app_state.h"
#include "app/storage/background_file_store.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/scripted_desktop_session.h"
#include "platform/session/lifecycle_notices.h"
#include "platform/system/files/user_defaults.h"

#include <QDir>

#include <chrono>
#include <memory>

namespace venkal::testing {

// An isolated hub environment: the given defaults and notices, an in-memory secret store
// unless one is given, files under `storeDirectory`, an English desktop, a scripted desktop
// session and a fixed clock.
inline AppState::Environment hubTestEnvironment(std::shared_ptr<UserDefaults> defaults, const QString& storeDirectory,
    LifecycleNotices& lifecycle, std::shared_ptr<SecretStore> secrets = std::make_shared<InMemorySecretStore>())
{
    AppState::Environment env;
    env.defaults = std::move(defaults);
    env.secrets = std::move(secrets);
    env.preferredLanguages = [] { return QStringList { QStringLiteral("en-US") }; };
    env.files = std::make_shared<BackgroundFileStore>(
        storeDirectory, std::chrono::milliseconds(300), QStringLiteral("test-store"));
    env.lifecycle = &lifecycle;
    env.now = [] { return QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC); };
    env.temporaryDirectory = QDir::tempPath();
    env.desktopSession = std::make_shared<ScriptedDesktopSession>();
    return env;
}

} // namespace venkal::testing
