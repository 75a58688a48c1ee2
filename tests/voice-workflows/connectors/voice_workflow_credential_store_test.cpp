// The connector secrets' reader and the connector's name.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "platform/system/files/secret_store.h"
#include "platform/fake/in_memory_secret_store.h"
#include "tests/support/runner/test_wait.h"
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

// Told apart in a keyring manager: each item names Venkal, the application and the connection,
// and is still found under the connector's id alone.
TEST(VoiceWorkflowCredentialStore, EachItemIsNamedForVenkalTheApplicationAndTheConnection)
{
    struct Row {
        VoiceWorkflowConnectorKind kind;
        const char* name;
        const char* label;
    };
    const Row rows[] = {
        { VoiceWorkflowConnectorKind::notionAPI, "Team wiki", "Venkal: Notion, Team wiki" },
        { VoiceWorkflowConnectorKind::notionAPI, "  notion ", "Venkal: Notion" },
        { VoiceWorkflowConnectorKind::remoteMCP, "", "Venkal: Remote MCP" },
    };
    auto keyring = std::make_shared<InMemorySecretStore>();
    VoiceWorkflowCredentialStore store(keyring);
    for (const Row& row : rows) {
        VoiceWorkflowConnectorConfig connector;
        connector.id = QUuid::createUuid();
        connector.kind = row.kind;
        connector.displayName = QString::fromUtf8(row.name);
        const QString label = VoiceWorkflowCredentialStore::label(connector);
        EXPECT_EQ(label, QString::fromUtf8(row.label));
        ASSERT_TRUE(testing::resultOf(store.saveSecret(connector.id, QStringLiteral("token"), label)));
        EXPECT_EQ(keyring->label(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(connector.id)), label);
        EXPECT_EQ(testing::resultOf(store.loadSecret(connector.id)), QStringLiteral("token"));
    }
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

namespace venkal {
namespace {

TEST(VoiceWorkflowCredentialStore, SavesReplacesAndDeletesOneItemPerConnector)
{
    auto keyring = std::make_shared<InMemorySecretStore>();
    VoiceWorkflowCredentialStore store(keyring);
    const QUuid id = QUuid::fromString(QStringLiteral("{ABCDEF01-2345-4678-9ABC-DEF012345678}"));
    const QString account = QStringLiteral("abcdef01-2345-4678-9abc-def012345678");
    ASSERT_TRUE(testing::resultOf(store.saveSecret(id, QStringLiteral("first"))));
    ASSERT_TRUE(testing::resultOf(store.saveSecret(id, QStringLiteral("sécond"))));
    EXPECT_EQ(keyring->itemCount(), 1);
    EXPECT_EQ(keyring->item(VoiceWorkflowCredentialStore::service(), account), QByteArray("s\xc3\xa9" "cond"));
    ASSERT_TRUE(testing::resultOf(store.saveSecret(QUuid::createUuid(), QString())));
    EXPECT_EQ(keyring->itemCount(), 2);

    // A failing keyring keeps the former secret: saving is one store-or-replace call.
    keyring->setFailure(SecretStoreError { SecretStoreError::Kind::denied, {} });
    const auto refused = testing::resultOf(store.saveSecret(id, QStringLiteral("third")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), VoiceWorkflowCredentialError::saveFailed(-25293));
    const auto notDeleted = testing::resultOf(store.deleteSecret(id));
    ASSERT_FALSE(notDeleted);
    EXPECT_EQ(notDeleted.error(), VoiceWorkflowCredentialError::deleteFailed(-25293));
    keyring->setFailure(std::nullopt);
    EXPECT_EQ(keyring->item(VoiceWorkflowCredentialStore::service(), account), QByteArray("s\xc3\xa9" "cond"));

    ASSERT_TRUE(testing::resultOf(store.deleteSecret(id)));
    EXPECT_EQ(testing::resultOf(store.loadSecret(id)), std::nullopt);
    EXPECT_TRUE(testing::resultOf(store.deleteSecret(id))) << "deleting a missing secret succeeds";
}

// A new secret goes over the old one in the one write: the old one is never deleted first, so a
// keyring that refuses the write (and only the write) still holds the old secret.
TEST(VoiceWorkflowCredentialStore, ANewSecretIsStoredOverTheOldOneWhichIsNeverDeletedFirst)
{
    auto keyring = std::make_shared<InMemorySecretStore>();
    VoiceWorkflowCredentialStore store(keyring);
    const QUuid id = QUuid::fromString(QStringLiteral("{ABCDEF01-2345-4678-9ABC-DEF012345678}"));
    const QString account = QStringLiteral("abcdef01-2345-4678-9abc-def012345678");
    keyring->setItem(VoiceWorkflowCredentialStore::service(), account, "old");

    keyring->setFailure(SecretStoreError { SecretStoreError::Kind::denied, {} }, InMemorySecretStore::Operation::write);
    const auto refused = testing::resultOf(store.saveSecret(id, QStringLiteral("new")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), VoiceWorkflowCredentialError::saveFailed(-25293));
    EXPECT_EQ(keyring->item(VoiceWorkflowCredentialStore::service(), account), QByteArray("old"));
    EXPECT_TRUE(testing::resultOf(store.deleteSecret(QUuid::createUuid()))) << "only writes fail";

    keyring->setFailure(std::nullopt);
    ASSERT_TRUE(testing::resultOf(store.saveSecret(id, QStringLiteral("new"))));
    EXPECT_EQ(keyring->item(VoiceWorkflowCredentialStore::service(), account), QByteArray("new"));
    const QStringList operations = keyring->operations();
    ASSERT_FALSE(operations.isEmpty());
    EXPECT_EQ(operations.first(), QStringLiteral("write ") + account);
    EXPECT_EQ(operations.last(), QStringLiteral("write ") + account);
    EXPECT_FALSE(operations.contains(QStringLiteral("remove ") + account)) << operations.join(u',').toStdString();
}

TEST(VoiceWorkflowCredentialError, MessagesCarryTheStatusInEveryLanguage)
{
    const VoiceWorkflowCredentialError save = VoiceWorkflowCredentialError::saveFailed(-25300);
    EXPECT_EQ(save.message(InterfaceLanguage::english),
        QStringLiteral("Could not save the connector credential. Check that the desktop keyring is unlocked and try again. (-25300)"));
    EXPECT_EQ(save.message(InterfaceLanguage::chinese), QStringLiteral("无法保存连接器凭据，请确认桌面密钥环已解锁后重试。（-25300）"));
    EXPECT_TRUE(VoiceWorkflowCredentialError::deleteFailed(7).message(InterfaceLanguage::japanese).endsWith(QStringLiteral("（7）")));
    EXPECT_TRUE(VoiceWorkflowCredentialError::deleteFailed(7).message(InterfaceLanguage::korean).endsWith(QStringLiteral(". (7)")));
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        EXPECT_TRUE(save.message(language).contains(QStringLiteral("-25300"))) << rawValue(language).toStdString();
        EXPECT_NE(save.message(language), VoiceWorkflowCredentialError::deleteFailed(-25300).message(language));
    }
    EXPECT_EQ(VoiceWorkflowCredentialError::deleteFailed(-25291).errorDescription(),
        QStringLiteral("Unable to delete Daved Irodedo credential (-25291)."));
    EXPECT_EQ(secretStoreStatus(SecretStoreError { SecretStoreError::Kind::failed, {} }), -26276);
}

} // namespace
} // namespace venkal
