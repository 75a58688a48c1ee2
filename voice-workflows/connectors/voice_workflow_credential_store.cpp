#include "voice-workflows/connectors/voice_workflow_credential_store.h"

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "platform/system/files/secret_store.h"

#include <QStringDecoder>

namespace venkal {

ConnectedAppCredentialReading::~ConnectedAppCredentialReading() = default;

const QString& VoiceWorkflowCredentialStore::service()
{
    static const QString name = QStringLiteral("app.venkal.voice-workflow");
    return name;
}

QString VoiceWorkflowCredentialStore::account(QUuid connectorID)
{
    return connectorID.toString(QUuid::WithoutBraces).toLower();
}

VoiceWorkflowCredentialStore::VoiceWorkflowCredentialStore(std::shared_ptr<SecretStore> store)
    : m_store(std::move(store))
{
}

std::shared_ptr<SecretStore> VoiceWorkflowCredentialStore::store() const
{
    return m_store ? m_store : SecretStore::system();
}

QString VoiceWorkflowCredentialStore::label(const VoiceWorkflowConnectorConfig& connector)
{
    // Names in English: a keyring manager is read outside Venkal, in any language.
    const QString application = voiceWorkflowTitle(connector.kind, InterfaceLanguage::english);
    const QString name = connector.displayName.simplified();
    if (name.isEmpty() || name.compare(application, Qt::CaseInsensitive) == 0)
        return QStringLiteral("Venkal: %1").arg(application);
    return QStringLiteral("Venkal: %1, %2").arg(application, name);
}

// Each task keeps the secret store alive itself: it may outlive the credential store.
QCoro::Task<VoiceWorkflowCredentialStore::WriteResult> VoiceWorkflowCredentialStore::saveSecret(
    QUuid connectorID, QString secret, QString label)
{
    const std::shared_ptr<SecretStore> keyring = store();
    if (!keyring)
        co_return Unexpected { VoiceWorkflowCredentialError::saveFailed(secretStoreStatus(SecretStoreError { SecretStoreError::Kind::unavailable, {} })) };
    auto write = keyring->write(service(), account(connectorID), secret.toUtf8(), label);
    const SecretStore::WriteResult written = co_await write;
    if (!written)
        co_return Unexpected { VoiceWorkflowCredentialError::saveFailed(secretStoreStatus(written.error())) };
    co_return Done {};
}

QCoro::Task<std::optional<QString>> VoiceWorkflowCredentialStore::loadSecret(QUuid connectorID)
{
    auto reading = readSecret(connectorID);
    const ReadResult answer = co_await std::move(reading);
    co_return answer ? answer.value() : std::nullopt;
}

QCoro::Task<VoiceWorkflowCredentialStore::ReadResult> VoiceWorkflowCredentialStore::readSecret(QUuid connectorID)
{
    const std::shared_ptr<SecretStore> keyring = store();
    if (!keyring)
        co_return Unexpected { VoiceWorkflowCredentialError::saveFailed(secretStoreStatus(SecretStoreError { SecretStoreError::Kind::unavailable, {} })) };
    auto read = keyring->read(service(), account(connectorID));
    const SecretStore::ReadResult answer = co_await std::move(read);
    if (!answer)
        co_return Unexpected { VoiceWorkflowCredentialError::saveFailed(secretStoreStatus(answer.error())) };
    if (!answer.value())
        co_return std::optional<QString> {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*answer.value());
    if (decoder.hasError())
        co_return std::optional<QString> {};
    co_return std::optional<QString>(text);
}

QCoro::Task<VoiceWorkflowCredentialStore::WriteResult> VoiceWorkflowCredentialStore::deleteSecret(QUuid connectorID)
{
    const std::shared_ptr<SecretStore> keyring = store();
    if (!keyring)
        co_return Unexpected { VoiceWorkflowCredentialError::deleteFailed(secretStoreStatus(SecretStoreError { SecretStoreError::Kind::unavailable, {} })) };
    auto removal = keyring->remove(service(), account(connectorID));
    const SecretStore::WriteResult removed = co_await removal;
    if (!removed)
        co_return Unexpected { VoiceWorkflowCredentialError::deleteFailed(secretStoreStatus(removed.error())) };
    co_return Done {};
}

} // namespace venkal
