// The connector secrets' reader and the connector's name.

#include "app/workflows/voice_workflow_connector_config.h"
#include "platform/fake/in_memory_secret_store.h"
#include "tests/support/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(VoiceWorkflowCredentialStore, ReadsTheConnectorsItemAndNothingElse)
{
    auto keyring = std::make_shared<InMemorySecretStore>();
    const QUuid id = QUuid::fromString(QStringLiteral("{ABCDEF01-2345-4678-9ABC-DEF012345678}"));
    keyring->setItem(QStringLiteral("app.venkal.voice-workflow"), QStringLiteral("abcdef01-2345-4678-9abc-def012345678"), "token-1");
    keyring->setItem(QStringLiteral("other.service"), QStringLiteral("abcdef01-2345-4678-9abc-def012345678"), "wrong");
    VoiceWorkflowCredentialStore store(keyring);
    auto read = store.loadSecret(id);
    EXPECT_EQ(testing::resultOf(read), QStringLiteral("token-1"));

    auto absent = store.loadSecret(QUuid::createUuid());
    EXPECT_EQ(testing::resultOf(absent), std::nullopt);
    // Bytes that are not UTF-8, and a keyring that fails, give none.
    keyring->setItem(QStringLiteral("app.venkal.voice-workflow"), QStringLiteral("abcdef01-2345-4678-9abc-def012345678"), "\xff\xfe");
    auto broken = store.loadSecret(id);
    EXPECT_EQ(testing::resultOf(broken), std::nullopt);
    keyring->setFailure(SecretStoreError {});
    auto failing = store.loadSecret(id);
    EXPECT_EQ(testing::resultOf(failing), std::nullopt);
}

TEST(VoiceWorkflowConnectorConfig, EffectiveDisplayName)
{
    VoiceWorkflowConnectorConfig connector;
    connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
    connector.displayName = QStringLiteral(" \n ");
    EXPECT_EQ(connector.effectiveDisplayName(), QStringLiteral("Obsidian"));
    connector.kind = VoiceWorkflowConnectorKind::appleReminders;
    EXPECT_EQ(connector.effectiveDisplayName(), QStringLiteral("Tasks"));
    connector.displayName = QStringLiteral("  Work vault ");
    EXPECT_EQ(connector.effectiveDisplayName(), QStringLiteral("Work vault"));
}

} // namespace
} // namespace venkal
