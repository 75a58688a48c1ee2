#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_credential_error.h"
#include "platform/system/tasks/result.h"
#include "voice-workflows/connectors/connected_app_credential_reading.h"

#include <memory>

namespace venkal {

class SecretStore;

// The connector secrets in the desktop's keyring: one item per connector, under the service
// "app.venkal.voice-workflow" and the connector's identifier in lower case, holding the
// secret's UTF-8 bytes. Every operation is a task.
//
// Secret Service items live in the local keyring and are never synchronised, so there is one
// kind of item and one lookup: no second query for items saved without device-only attributes,
// and no re-save to move them. Saving is the keyring's one store-or-replace call, never a
// delete and an add: a failed save leaves the former secret in place.
class VoiceWorkflowCredentialStore final : public ConnectedAppCredentialReading {
public:
    using WriteResult = Result<Done, VoiceWorkflowCredentialError>;

    static const QString& service();
    static QString account(QUuid connectorID);

    // Without a store, the system's.
    explicit VoiceWorkflowCredentialStore(std::shared_ptr<SecretStore> store = {});

    // An empty secret is stored like any other. A keyring failure gives saveFailed with the
    // store's status code. `label` names the item in a keyring manager (see label()).
    QCoro::Task<WriteResult> saveSecret(QUuid connectorID, QString secret, QString label = {});
    // The item's name in a keyring manager: Venkal, the application and the connection's own
    // name ("Venkal: Notion, Team wiki"); the item is still found by the connector's id alone.
    static QString label(const VoiceWorkflowConnectorConfig& connector);
    // The stored secret. An item that is not UTF-8, a missing item and a store that fails all
    // give none; a read never reports.
    QCoro::Task<std::optional<QString>> loadSecret(QUuid connectorID) override;
    // The same read that tells a missing item (none) from a keyring that could not answer (a
    // locked or unreachable one: saveFailed with the store's status, since a writer that
    // cannot read what it would replace cannot put it back). An item that is not UTF-8 reads
    // as missing.
    using ReadResult = Result<std::optional<QString>, VoiceWorkflowCredentialError>;
    QCoro::Task<ReadResult> readSecret(QUuid connectorID);
    // Removing a secret that does not exist succeeds; a keyring failure gives deleteFailed.
    QCoro::Task<WriteResult> deleteSecret(QUuid connectorID);

private:
    std::shared_ptr<SecretStore> store() const;

    std::shared_ptr<SecretStore> m_store;
};

} // namespace venkal
