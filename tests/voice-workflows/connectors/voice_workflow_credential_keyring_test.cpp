// The connector secrets in a real Secret Service: gnome-keyring on the test desktop's private
// bus, so nothing reaches the keyring of the person running the tests.

#include "platform/linux/secret_service_secret_store.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// A process of its own: Qt keeps its bus connections per process.
TEST(VoiceWorkflowCredentialKeyringOwnProcess, SecretsAreStoredReplacedAndDeletedInTheKeyring)
{
    testing::TestDesktop desktop({ .windowManager = false, .accessibility = false, .keyring = true });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    auto keyring = std::make_shared<SecretServiceSecretStore>(
        QDBusConnection::connectToBus(desktop.dbusAddress(), QStringLiteral("voice-workflow-credentials")));
    VoiceWorkflowCredentialStore store(keyring);
    const QUuid id = QUuid::createUuid();

    EXPECT_EQ(testing::resultOf(store.loadSecret(id)), std::nullopt);
    ASSERT_TRUE(testing::resultOf(store.saveSecret(id, QStringLiteral("token-1"))));
    ASSERT_TRUE(testing::resultOf(store.saveSecret(id, QStringLiteral("token-2"))));
    EXPECT_EQ(testing::resultOf(store.loadSecret(id)), QStringLiteral("token-2"));
    // The item is named by the service and the lower-case UUID text, as other readers find it.
    const auto raw = testing::resultOf(keyring->read(QStringLiteral("app.venkal.voice-workflow"), id.toString(QUuid::WithoutBraces).toLower()));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->value_or(QByteArray()), QByteArray("token-2"));

    ASSERT_TRUE(testing::resultOf(store.deleteSecret(id)));
    EXPECT_EQ(testing::resultOf(store.loadSecret(id)), std::nullopt);
    EXPECT_TRUE(testing::resultOf(store.deleteSecret(id)));
}

} // namespace
} // namespace venkal
