#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include "platform/system/files/secret_store.h"
#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"

namespace venkal {

namespace {

qint32 statusOf(const SecretStoreError& error)
{
    switch (error.kind) {
    case SecretStoreError::Kind::unavailable:
        return KeychainVoiceCommandPreviewRecoveryKeyProvider::unavailableStatus;
    case SecretStoreError::Kind::denied:
        return KeychainVoiceCommandPreviewRecoveryKeyProvider::deniedStatus;
    case SecretStoreError::Kind::failed:
        break;
    }
    return KeychainVoiceCommandPreviewRecoveryKeyProvider::failedStatus;
}

} // namespace

VoiceCommandPreviewRecoveryKeyProviding::~VoiceCommandPreviewRecoveryKeyProviding() = default;

const QString& KeychainVoiceCommandPreviewRecoveryKeyProvider::account()
{
    static const QString name = QStringLiteral("oiu-rwr-mkk-p0");
    return name;
}

const QString& KeychainVoiceCommandPreviewRecoveryKeyProvider::previewRecoveryService()
{
    static const QString name = QStringLiteral("com.venkal.voice-command-preview-recovery");
    return name;
}

const QString& KeychainVoiceCommandPreviewRecoveryKeyProvider::castRecoveryService()
{
    static const QString name = QStringLiteral("com.venkal.vurevov-uzed-recovery");
    return name;
}

const QString& KeychainVoiceCommandPreviewRecoveryKeyProvider::previewEffectLedgerService()
{
    static const QString name = QStringLiteral("com.venkal.voice-command-preview-effect-ledger");
    return name;
}

const QString& KeychainVoiceCommandPreviewRecoveryKeyProvider::castEffectLedgerService()
{
    static const QString name = QStringLiteral("com.venkal.vurevov-uzed-effects");
    return name;
}

KeychainVoiceCommandPreviewRecoveryKeyProvider::KeychainVoiceCommandPreviewRecoveryKeyProvider(
    std::shared_ptr<SecretStore> store, QString service, QString account)
    : m_store(std::move(store))
    , m_service(std::move(service))
    , m_account(std::move(account))
{
}

QCoro::Task<KeychainVoiceCommandPreviewRecoveryKeyProvider::KeyResult> KeychainVoiceCommandPreviewRecoveryKeyProvider::loadOrCreateKey()
{
    // The store and the names are held by this frame, whatever happens to the provider.
    const std::shared_ptr<SecretStore> store = m_store;
    const QString service = m_service;
    const QString account = m_account;
    auto lookup = store->read(service, account);
    const SecretStore::ReadResult found = co_await lookup;
    if (!found)
        co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(statusOf(found.error())) };
    if (found->has_value()) {
        if ((*found)->size() != VoiceCommandPreviewCipherEnvelope::keyLength)
            co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(0) };
        co_return **found;
    }
    const auto key = VoiceCommandPreviewCipherEnvelope::randomBytes(VoiceCommandPreviewCipherEnvelope::keyLength);
    if (!key)
        co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(randomFailureStatus) };
    auto add = store->write(service, account, *key);
    const SecretStore::WriteResult added = co_await add;
    if (!added)
        co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(statusOf(added.error())) };
    co_return *key;
}

} // namespace venkal
