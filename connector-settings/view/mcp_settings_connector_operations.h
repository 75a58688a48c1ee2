#pragma once

#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"
#include "app/workflows/voice_workflow_intent_category.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace venkal {

class AppState;
class VoiceWorkflowCredentialStore;
enum class InterfaceLanguage;

// What the connection settings view reads of the application state and the operations through
// which it changes connectors: the view itself writes nothing. The application's own form is
// `AppStateMCPSettingsConnectorOperations`; tests put a recorder in its place. GUI thread.
class MCPSettingsConnectorOperations {
public:
    virtual ~MCPSettingsConnectorOperations() = default;

    // A stored secret as the keyring answered: found, absent, or not readable now (a locked or
    // unreachable keyring), which is no answer about the secret at all.
    struct SecretRead {
        std::optional<QString> secret;
        bool unreadable = false;
    };

    // The keyring's answer for one connector, through the connector credential store.
    static QCoro::Task<SecretRead> readStoredSecret(std::shared_ptr<VoiceWorkflowCredentialStore> credentials, QUuid connectorID);

    virtual QList<VoiceWorkflowConnectorConfig> connectors() const = 0;
    virtual QList<MCPIntentPreference> intentPreferences() const = 0;
    virtual void clearPreference(VoiceWorkflowIntentCategory category) = 0;
    virtual InterfaceLanguage interfaceLanguage() const = 0;
    virtual QString statusMessage() const = 0;
    virtual void setStatusMessage(const QString& message) = 0;
    // Whether the status line is a success or error notice (shown as a toast), or plain text.
    virtual std::optional<bool> statusIsSuccess() const = 0;
    // The user's explicit choice of Flomo's transport, if any.
    virtual std::optional<ConnectedAppTransportKind> preferredFlomoTransport() const = 0;
    // Records the user's explicit choice of Flomo's transport for the current account.
    virtual void setPreferredFlomoTransport(ConnectedAppTransportKind transport) = 0;
    virtual QCoro::Task<SecretRead> readSecret(QUuid connectorID) = 0;

    virtual QCoro::Task<bool> commitConnectorSettings(QList<VoiceWorkflowConnectorSettingsMutation> mutations,
        QSet<QUuid> deletedConnectorIDs, VoiceWorkflowConnectorSettingsMutationScope scope,
        std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest, bool showsErrorHUD)
        = 0;
    virtual bool isRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const = 0;
    virtual void commitPreferenceSettings(bool resetAll, QList<VoiceWorkflowIntentCategory> clearedCategories) = 0;
    virtual void resetPreferences() = 0;

    virtual QCoro::Task<bool> saveConnector(VoiceWorkflowConnectorKind kind, QString displayName, QString endpointOrWebhook,
        QString bearerToken, VoiceWorkflowTransport transport, bool autoDispatchPersonalCapture)
        = 0;
    virtual QCoro::Task<bool> testConnectorDraft(VoiceWorkflowConnectorConfig connector, QString secret,
        std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest)
        = 0;
    virtual QCoro::Task<bool> testConnector(QUuid id) = 0;
    virtual QCoro::Task<void> deleteConnector(QUuid id) = 0;
    virtual void setConnectorEnabled(QUuid id, bool isEnabled) = 0;
    // Stores the Inbox on the saved Notion connector at once.
    virtual void setNotionInbox(const VoiceWorkflowNotionInbox& inbox, QUuid connectorID) = 0;
    // The Notion parents a saved connector reaches with its stored secret, or a draft with the
    // secret typed into it (blank: the stored one); none when the lookup failed.
    virtual QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> loadNotionInboxCandidates(
        QUuid connectorID, CancellationToken cancellation)
        = 0;
    virtual QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> loadNotionInboxCandidates(VoiceWorkflowConnectorConfig connector,
        std::optional<QString> secret, std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest,
        CancellationToken cancellation)
        = 0;
};

// The operations of the application state (the connectors feature's commit, save, tests,
// deletion and switches; the hub's connectors, language and status line). The secrets are read
// from the hub's connector credential store.
class AppStateMCPSettingsConnectorOperations final : public MCPSettingsConnectorOperations {
public:
    explicit AppStateMCPSettingsConnectorOperations(AppState& state, std::shared_ptr<VoiceWorkflowCredentialStore> credentials = {});

    QList<VoiceWorkflowConnectorConfig> connectors() const override;
    QList<MCPIntentPreference> intentPreferences() const override;
    void clearPreference(VoiceWorkflowIntentCategory category) override;
    InterfaceLanguage interfaceLanguage() const override;
    QString statusMessage() const override;
    void setStatusMessage(const QString& message) override;
    std::optional<bool> statusIsSuccess() const override;
    std::optional<ConnectedAppTransportKind> preferredFlomoTransport() const override;
    void setPreferredFlomoTransport(ConnectedAppTransportKind transport) override;
    void setNotionInbox(const VoiceWorkflowNotionInbox& inbox, QUuid connectorID) override;
    QCoro::Task<SecretRead> readSecret(QUuid connectorID) override;
    QCoro::Task<bool> commitConnectorSettings(QList<VoiceWorkflowConnectorSettingsMutation> mutations,
        QSet<QUuid> deletedConnectorIDs, VoiceWorkflowConnectorSettingsMutationScope scope,
        std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest, bool showsErrorHUD) override;
    bool isRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const override;
    void commitPreferenceSettings(bool resetAll, QList<VoiceWorkflowIntentCategory> clearedCategories) override;
    void resetPreferences() override;
    QCoro::Task<bool> saveConnector(VoiceWorkflowConnectorKind kind, QString displayName, QString endpointOrWebhook,
        QString bearerToken, VoiceWorkflowTransport transport, bool autoDispatchPersonalCapture) override;
    QCoro::Task<bool> testConnectorDraft(VoiceWorkflowConnectorConfig connector, QString secret,
        std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest) override;
    QCoro::Task<bool> testConnector(QUuid id) override;
    QCoro::Task<void> deleteConnector(QUuid id) override;
    void setConnectorEnabled(QUuid id, bool isEnabled) override;
    QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> loadNotionInboxCandidates(
        QUuid connectorID, CancellationToken cancellation) override;
    QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> loadNotionInboxCandidates(VoiceWorkflowConnectorConfig connector,
        std::optional<QString> secret, std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest,
        CancellationToken cancellation) override;

private:
    AppState& m_state;
    std::shared_ptr<VoiceWorkflowCredentialStore> m_credentials;
};

} // namespace venkal
