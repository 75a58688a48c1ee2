#include "app/hub/app_state.h"
#include "tests/app/hub_test_environment.h"

#include "account/signin/installation_identity_store.h"
#include "app/errors/error_center_log.h"
#include "app/shell/runtime_status_model.h"
#include "app/settings/settings_model.h"
#include "app/settings/settings_store.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QString readyText = QStringLiteral("Press Ctrl Ctrl to run AI Dictation.");
const QString saveFailurePrefix = QStringLiteral("Failed to save settings: ");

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
    defaults->set(SettingsStore::key, AppSettings::launchDefaults({ QStringLiteral("en-US") }).encode());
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

TEST_F(AppStateSecretsTest, RefusedKeyIsReportedKeptInUseAndWrittenByTheNextSave)
{
    auto hub = makeHub();
    secrets->setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, QStringLiteral("no bus") });
    AppSettings changed = hub->settingsModel().value();
    changed.aiConfig.apiKey = QStringLiteral("typed-secret-key");
    hub->writeSettings(changed);

    const QString status = hub->runtimeStatus().statusMessage();
    EXPECT_TRUE(status.startsWith(saveFailurePrefix)) << status.toStdString();
    EXPECT_GT(status.size(), saveFailurePrefix.size());
    ASSERT_EQ(hub->errorCenter().appErrorLogEntries().size(), 1);
    const AppErrorLogEntry entry = hub->errorCenter().appErrorLogEntries().first();
    EXPECT_EQ(entry.title, QStringLiteral("Failed to save settings"));
    EXPECT_EQ(saveFailurePrefix + entry.detail, status);
    for (const QString& text : { status, entry.detail, entry.title })
        EXPECT_FALSE(text.contains(QStringLiteral("typed-secret-key")));
    // The key works for this run, and the store knows it is not saved.
    EXPECT_EQ(hub->settingsModel().value().aiConfig.apiKey, QStringLiteral("typed-secret-key"));
    EXPECT_TRUE(hub->settingsStore().hasUnsavedCredential());
    EXPECT_EQ(transcriptionKey(), std::nullopt);

    // Any later save tries the key again, though the key itself did not change.
    secrets->setFailure(std::nullopt);
    changed.appearanceMode = TarvoAppearanceMode::dark;
    hub->writeSettings(changed);
    EXPECT_EQ(transcriptionKey(), QByteArray("typed-secret-key"));
    EXPECT_FALSE(hub->settingsStore().hasUnsavedCredential());
    EXPECT_EQ(hub->errorCenter().appErrorLogEntries().size(), 1);
}

TEST_F(AppStateSecretsTest, RefusedKeyOfTheStartUpSaveIsNotHiddenByTheReadyText)
{
    // A document from before the secret store, with a setting that start-up repairs: the
    // repaired record is saved at once, and its key cannot be stored.
    AppSettings stored;
    stored.appearanceMode = TarvoAppearanceMode::atelier;
    stored.aiConfig.apiKey = QStringLiteral("plain-old-key");
    defaults->set(SettingsStore::key, stored.encode());
    secrets->setFailure(SecretStoreError { SecretStoreError::Kind::denied, QStringLiteral("locked") });

    auto hub = makeHub();
    EXPECT_TRUE(hub->runtimeStatus().statusMessage().startsWith(saveFailurePrefix))
        << hub->runtimeStatus().statusMessage().toStdString();
    ASSERT_EQ(hub->errorCenter().appErrorLogEntries().size(), 1);
    EXPECT_FALSE(hub->errorCenter().appErrorLogEntries().first().detail.contains(QStringLiteral("plain-old-key")));
    EXPECT_EQ(hub->settingsModel().value().aiConfig.apiKey, QStringLiteral("plain-old-key"));
    EXPECT_TRUE(hub->settingsStore().hasUnsavedCredential());
    // The repair is saved, and the key is not lost with it: the document keeps it.
    const QJsonObject document = QJsonDocument::fromJson(defaults->dataValue(SettingsStore::key).value()).object();
    EXPECT_EQ(document["aiConfig"].toObject()["apiKey"].toString(), QStringLiteral("plain-old-key"));
    const auto repaired = AppSettings::decode(document, {});
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->appearanceMode, hub->settingsModel().value().appearanceMode);
    EXPECT_NE(repaired->appearanceMode, TarvoAppearanceMode::atelier);
}

// No secret service on the bus, and a document that needs no repair: nothing saves at
// start-up, yet the failed move of the plain-text key reaches the error center, and the key
// stays where it is through the next saves until the secret store takes it.
TEST_F(AppStateSecretsTest, PlainTextKeyTheSecretStoreRefusesIsReportedAndKeptUntilItIsStored)
{
    AppSettings stored = AppSettings::launchDefaults({ QStringLiteral("en-US") });
    stored.rewriteConfig.apiKey = QStringLiteral("plain-rewrite-key");
    defaults->set(SettingsStore::key, stored.encode());
    secrets->setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, QStringLiteral("no secret service") });
    secrets->holdAnswers();
    const auto documentKey = [this] {
        return QJsonDocument::fromJson(defaults->dataValue(SettingsStore::key).value())
            .object()["rewriteConfig"]
            .toObject()["apiKey"]
            .toString();
    };

    auto hub = makeHub();
    EXPECT_EQ(hub->runtimeStatus().statusMessage(), readyText);
    secrets->releaseAnswers();
    ASSERT_EQ(hub->errorCenter().appErrorLogEntries().size(), 1);
    const AppErrorLogEntry entry = hub->errorCenter().appErrorLogEntries().first();
    EXPECT_EQ(entry.title, QStringLiteral("Failed to save settings"));
    EXPECT_FALSE(entry.detail.contains(QStringLiteral("plain-rewrite-key")));
    EXPECT_TRUE(hub->runtimeStatus().statusMessage().startsWith(saveFailurePrefix));
    EXPECT_EQ(documentKey(), QStringLiteral("plain-rewrite-key"));

    AppSettings changed = hub->settingsModel().value();
    changed.appearanceMode = TarvoAppearanceMode::dark;
    hub->writeSettings(changed);
    EXPECT_EQ(documentKey(), QStringLiteral("plain-rewrite-key"));

    secrets->setFailure(std::nullopt);
    changed.appearanceMode = TarvoAppearanceMode::light;
    hub->writeSettings(changed);
    EXPECT_EQ(documentKey(), QString());
    EXPECT_EQ(secrets->item(SettingsStore::credentialService, SettingsStore::rewriteCredentialAccount),
        QByteArray("plain-rewrite-key"));
}

} // namespace
} // namespace venkal
