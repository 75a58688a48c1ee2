#include "voice-workflows/connectors/voice_workflow_credential_store.h"

#include "platform/system/secret_store.h"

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

QCoro::Task<std::optional<QString>> VoiceWorkflowCredentialStore::loadSecret(QUuid connectorID)
{
    // Kept for the whole read: the reader may outlive nothing but its own task.
    const std::shared_ptr<SecretStore> store = m_store ? m_store : SecretStore::system();
    if (!store)
        co_return std::nullopt;
    auto read = store->read(service(), account(connectorID));
    const SecretStore::ReadResult answer = co_await read;
    if (!answer || !answer.value())
        co_return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*answer.value());
    if (decoder.hasError())
        co_return std::nullopt;
    co_return text;
}

} // namespace venkal
