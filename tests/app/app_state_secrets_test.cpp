#include "app/app_state.h"
#include "tests/app/hub_test_environment.h"

#include "account/installation_identity_store.h"
#include "app/error_center_log.h"
#include "app/runtime_status_model.h"
#include "app/settings_model.h"
#include "app/settings_store.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/lifecycle_notices.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QString readyText = QStringLiteral("Press ⌘⌘ to run AI Dictation.");

// The hub over a secret store that a test can refuse or hold back, as a locked keyring or a
// bus without a secret service does.
class AppStateSecretsTest : public ::testing::Test {
protected:
    std::unique_ptr<AppState> makeHub()
    {
        return std::make_unique<AppState>(
            testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle, secrets), HubServices {});
    }
    std::optional<QByteArray> transcriptionKey() const
    {
        return secrets->item(SettingsStore::credentialService, SettingsStore::transcriptionCredentialAccount);
    }

    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    LifecycleNotices lifecycle;
};

TEST_F(AppStateSecretsTest, StartupFinishesWhileTheSecretServiceHoldsItsAnswersAndAppliesThemWhenTheyCome)
{
    secrets->setItem(SettingsStore::credentialService, SettingsStore::transcriptionCredentialAccount, "late-key");
    secrets->setItem(InstallationIdentityStore::standardService(), InstallationIdentityStore::standardAccount(),
        "stored-installation");
    secrets->holdAnswers();

    auto hub = makeHub();
    // The whole start-up ran: the first texts are there, the key is not yet.
    EXPECT_EQ(hub->runtimeStatus().statusMessage(), readyText);
    EXPECT_EQ(hub->settingsModel().value().aiConfig.apiKey, QString());
    EXPECT_GE(secrets->heldCount(), 3) << "both keys and the installation identity are asked for";
    // A save during the wait (the user changing a setting) keeps the unread key's item.
    AppSettings changed = hub->settingsModel().value();
    changed.appearanceMode = TarvoAppearanceMode::dark;
    hub->writeSettings(changed);

    QSignalSpy applied(&hub->settingsModel(), &SettingsModel::valueChanged);
    secrets->releaseAnswers();
    EXPECT_EQ(hub->settingsModel().value().aiConfig.apiKey, QStringLiteral("late-key"));
    EXPECT_EQ(hub->settingsModel().value().appearanceMode, TarvoAppearanceMode::dark);
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(transcriptionKey(), QByteArray("late-key"));
    EXPECT_EQ(hub->installationIdentityStore().installationIdentifier(), QStringLiteral("stored-installation"));
    EXPECT_EQ(hub->runtimeStatus().statusMessage(), readyText);
    EXPECT_TRUE(hub->errorCenter().appErrorLogEntries().isEmpty());
}

} // namespace
} // namespace venkal
