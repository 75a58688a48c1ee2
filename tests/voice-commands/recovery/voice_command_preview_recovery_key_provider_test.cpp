#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include "platform/fake/in_memory_secret_store.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Provider = KeychainVoiceCommandPreviewRecoveryKeyProvider;
using testing::resultOf;

const QString service = Provider::previewRecoveryService();

TEST(VoiceCommandPreviewRecoveryKeyProvider, CreatesOneKeyPerServiceAndReadsItBack)
{
    auto store = std::make_shared<InMemorySecretStore>();
    Provider provider(store, service, Provider::account());
    const auto created = resultOf(provider.loadOrCreateKey());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->size(), 32);
    EXPECT_EQ(store->item(service, "oiu-rwr-mkk-p0"), *created);
    const auto again = resultOf(provider.loadOrCreateKey());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *created);

    Provider ledger(store, Provider::previewEffectLedgerService(), Provider::account());
    const auto other = resultOf(ledger.loadOrCreateKey());
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *created);
    EXPECT_EQ(store->itemCount(), 2);
}

TEST(VoiceCommandPreviewRecoveryKeyProvider, AnItemOfAnotherLengthFailsEveryTimeAndStays)
{
    auto store = std::make_shared<InMemorySecretStore>();
    store->setItem(service, Provider::account(), QByteArray(16, 'x'));
    Provider provider(store, service, Provider::account());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto result = resultOf(provider.loadOrCreateKey());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), VoiceCommandPreviewRecoveryError::keychain(0));
    }
    EXPECT_EQ(store->item(service, Provider::account()), QByteArray(16, 'x'));
}

TEST(VoiceCommandPreviewRecoveryKeyProvider, StoreFailuresBecomeTheirStatusesAndWriteNothing)
{
    const struct {
        SecretStoreError::Kind kind;
        qint32 status;
    } cases[] = {
        { SecretStoreError::Kind::unavailable, Provider::unavailableStatus },
        { SecretStoreError::Kind::denied, Provider::deniedStatus },
        { SecretStoreError::Kind::failed, Provider::failedStatus },
    };
    for (const auto& c : cases) {
        auto store = std::make_shared<InMemorySecretStore>();
        store->setFailure(SecretStoreError { c.kind, "no" });
        Provider provider(store, service, Provider::account());
        const auto result = resultOf(provider.loadOrCreateKey());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), VoiceCommandPreviewRecoveryError::keychain(c.status));
        store->setFailure(std::nullopt);
        EXPECT_EQ(store->itemCount(), 0);
    }
}

TEST(VoiceCommandPreviewRecoveryKeyProvider, TheProviderMayGoWhileItsCallWaits)
{
    auto store = std::make_shared<InMemorySecretStore>();
    store->holdAnswers();
    auto provider = std::make_unique<Provider>(store, service, Provider::account());
    auto task = provider->loadOrCreateKey();
    provider.reset();
    store->releaseAnswers();
    const auto key = resultOf(task);
    ASSERT_TRUE(key);
    EXPECT_EQ(store->item(service, Provider::account()), *key);
}

} // namespace
} // namespace venkal
