#pragma once

#include "voice-workflows/connectors/connected_app_credential_reading.h"

#include <memory>

namespace venkal {

class SecretStore;

// The connector secrets in the desktop's keyring: one item per connector, under the service
// "app.venkal.voice-workflow" and the connector's identifier in lower case. This is the
// executor's reader; saving and deleting belong to the connector settings.
class VoiceWorkflowCredentialStore final : public ConnectedAppCredentialReading {
public:
    static const QString& service();
    static QString account(QUuid connectorID);

    // Without a store, the system's.
    explicit VoiceWorkflowCredentialStore(std::shared_ptr<SecretStore> store = {});

    // An item that is not UTF-8, a missing item and a store that fails all give none.
    QCoro::Task<std::optional<QString>> loadSecret(QUuid connectorID) override;

private:
    std::shared_ptr<SecretStore> m_store;
};

} // namespace venkal
