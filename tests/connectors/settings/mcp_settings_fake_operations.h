#pragma once

// A recorder in the application state's place for the connection settings view: the saved
// connectors, the status line, a keyring whose answers can be held, and every operation called.

#include "app/localization/interface_language.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "platform/fake/in_memory_secret_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"

#include <QSet>

namespace venkal {

struct MCPSettingsCommitCall {
    QList<VoiceWorkflowConnectorSettingsMutation> mutations;
    QSet<QUuid> deleted;
    VoiceWorkflowConnectorSettingsMutationScope scope;
    std::optional<VozudiRidiConnectionRecoveryRequest> request;
    bool showsErrorHUD = false;
};

class MCPSettingsFakeOperations final : public MCPSettingsConnectorOperations {
public:
    QList<VoiceWorkflowConnectorConfig> saved;
    InterfaceLanguage language = InterfaceLanguage::english;
    QString status;
    // The keyring: hold its answers to play a slow one, make it fail to play a locked one.
    std::shared_ptr<InMemorySecretStore> keyring = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<VoiceWorkflowCredentialStore> credentials = std::make_shared<VoiceWorkflowCredentialStore>(keyring);
    int keyringReads = 0;
    bool commitSucceeds = true;
    bool recoveryCurrent = true;
    QList<MCPSettingsCommitCall> commits;
    QList<std::pair<bool, QList<VoiceWorkflowIntentCategory>>> preferenceCommits;
    int preferenceResets = 0;
    QList<std::pair<VoiceWorkflowConnectorConfig, QString>> draftTests;
    QList<QUuid> savedTests;
    QList<QUuid> deletions;
    QList<std::pair<QUuid, bool>> enableSwitches;
    QList<QStringList> saves;

    QList<MCPIntentPreference> preferences;
    QList<VoiceWorkflowIntentCategory> clearedAtOnce;
    QList<VoiceWorkflowConnectorConfig> connectors() const override { return saved; }
    QList<MCPIntentPreference> intentPreferences() const override { return preferences; }
    void clearPreference(VoiceWorkflowIntentCategory category) override { clearedAtOnce.append(category); }
    InterfaceLanguage interfaceLanguage() const override { return language; }
    QString statusMessage() const override { return status; }
    void setStatusMessage(const QString& message) override { status = message; }
    std::optional<bool> statusSuccess;
    std::optional<ConnectedAppTransportKind> flomoPreference;
    std::optional<bool> statusIsSuccess() const override { return statusSuccess; }
    std::optional<ConnectedAppTransportKind> preferredFlomoTransport() const override { return flomoPreference; }
    void setPreferredFlomoTransport(ConnectedAppTransportKind transport) override { flomoPreference = transport; }
    QList<std::pair<VoiceWorkflowNotionInbox, QUuid>> inboxesSetAtOnce;
    void setNotionInbox(const VoiceWorkflowNotionInbox& inbox, QUuid connectorID) override { inboxesSetAtOnce.append({ inbox, connectorID }); }
    QCoro::Task<SecretRead> readSecret(QUuid connectorID) override
    {
        ++keyringReads;
        return readStoredSecret(credentials, connectorID);
    }
    void storeSecret(QUuid connectorID, const QString& secret)
    {
        keyring->setItem(VoiceWorkflowCredentialStore::service(), VoiceWorkflowCredentialStore::account(connectorID), secret.toUtf8());
    }
    QCoro::Task<bool> commitConnectorSettings(QList<VoiceWorkflowConnectorSettingsMutation> mutations, QSet<QUuid> deleted,
        VoiceWorkflowConnectorSettingsMutationScope scope, std::optional<VozudiRidiConnectionRecoveryRequest> request,
        bool showsErrorHUD) override
    {
        commits.append({ std::move(mutations), std::move(deleted), std::move(scope), std::move(request), showsErrorHUD });
        co_return commitSucceeds;
    }
    bool isRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest&) const override { return recoveryCurrent; }
    void commitPreferenceSettings(bool resetAll, QList<VoiceWorkflowIntentCategory> cleared) override
    {
        preferenceCommits.append({ resetAll, std::move(cleared) });
    }
    void resetPreferences() override { ++preferenceResets; }
    QCoro::Task<bool> saveConnector(VoiceWorkflowConnectorKind, QString displayName, QString endpoint, QString token,
        VoiceWorkflowTransport, bool) override
    {
        saves.append({ displayName, endpoint, token });
        co_return true;
    }
    QCoro::Task<bool> testConnectorDraft(VoiceWorkflowConnectorConfig connector, QString secret,
        std::optional<VozudiRidiConnectionRecoveryRequest>) override
    {
        draftTests.append({ std::move(connector), std::move(secret) });
        co_return true;
    }
    QCoro::Task<bool> testConnector(QUuid id) override
    {
        savedTests.append(id);
        co_return true;
    }
    QCoro::Task<void> deleteConnector(QUuid id) override
    {
        deletions.append(id);
        co_return;
    }
    void setConnectorEnabled(QUuid id, bool isEnabled) override { enableSwitches.append({ id, isEnabled }); }

    // Notion lookups answer what `notionAnswer` holds when they are let go (at once unless held).
    std::optional<QList<VoiceWorkflowNotionInbox>> notionAnswer = QList<VoiceWorkflowNotionInbox> {};
    QList<std::optional<QString>> notionLookupSecrets;
    QList<QUuid> notionLookupIDs;
    QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> loadNotionInboxCandidates(QUuid id, CancellationToken) override
    {
        notionLookupIDs.append(id);
        // The keyring's hold stands for a slow Notion too: the answer waits for its release.
        auto waiting = readStoredSecret(credentials, id);
        co_await std::move(waiting);
        co_return notionAnswer;
    }
    QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> loadNotionInboxCandidates(VoiceWorkflowConnectorConfig connector,
        std::optional<QString> secret, std::optional<VozudiRidiConnectionRecoveryRequest>, CancellationToken) override
    {
        notionLookupIDs.append(connector.id);
        notionLookupSecrets.append(secret);
        auto waiting = readStoredSecret(credentials, connector.id);
        co_await std::move(waiting);
        co_return notionAnswer;
    }
};

} // namespace venkal
