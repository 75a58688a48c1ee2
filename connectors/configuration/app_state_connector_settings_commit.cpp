// The application state's connector settings commit: the one way a batch of connector drafts
// and deletions reaches the saved list, with the keyring writes undone when one fails.

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/errors/caught_error.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"
#include "platform/session/screen_environment.h"
#include "platform/system/files/secret_store.h"
#include "connector-errors/connector_failure.h"
#include "connectors/configuration/voice_workflow_connector_persist_queue.h"
#include "connectors/configuration/voice_workflow_connector_settings_commit_boundary.h"
#include "connectors/configuration/voice_workflow_connector_settings_merge.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcConnectorSettingsCommit, "venkal.connectors.settings-commit")

using CommitBoundary = VoiceWorkflowConnectorSettingsCommitBoundary;

// What the persist step leaves for the clean-up after it.
struct ConnectorSettingsPersisted {
    QSet<QUuid> removed;
    QHash<QUuid, VoiceWorkflowConnectorConfig> previous;
    QList<VoiceWorkflowConnectorConfig> connectors;
};

using PersistOutcome = CommitBoundary::Outcome<ConnectorSettingsPersisted, CaughtError>;

// The secret write a change asks for: none leaves the stored one alone, an empty text (after
// trimming) removes it, any other text replaces it.
std::optional<QString> secretWrite(const VoiceWorkflowConnectorSettingsMutation& mutation)
{
    if (!mutation.secret || !voiceWorkflowConnectorKeepsSecret(mutation.connector.kind))
        return std::nullopt;
    return mutation.secret->trimmed();
}

QCoro::Task<VoiceWorkflowCredentialStore::WriteResult> writeSecret(
    std::shared_ptr<VoiceWorkflowCredentialStore> credentials, QUuid id, std::optional<QString> secret, QString label)
{
    if (secret && !secret->isEmpty()) {
        auto saving = credentials->saveSecret(id, *secret, std::move(label));
        co_return co_await std::move(saving);
    }
    auto removing = credentials->deleteSecret(id);
    co_return co_await std::move(removing);
}

} // namespace

bool AppState::isVozudiRidiConnectionRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const
{
    return m_services.voiceCommandPreview && m_services.voiceCommandPreview->isConnectionRecoveryCurrent(request);
}

QCoro::Task<bool> AppState::commitVoiceWorkflowConnectorSettings(QList<VoiceWorkflowConnectorSettingsMutation> mutations,
    QSet<QUuid> deletedConnectorIDs, VoiceWorkflowConnectorSettingsMutationScope mutationScope,
    std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest, bool showsErrorHUD)
{
    QPointer<AppState> self(this);
    const InterfaceLanguage language = settingsModel().value().interfaceLanguage;

    // Panels of this commit: the screen of the preview panel that owns the request, else the
    // screen under the pointer now.
    const std::shared_ptr<VenkalHUDScreenContext> placement
        = voiceWorkflowConnectorPanelPlacement(m_services, m_environment.screens, recoveryRequest);

    const std::optional<QString> namespaceAtStart = m_firebaseDataNamespace;
    const std::shared_ptr<VoiceCommandPreviewStore>& previewStore = voiceCommandPreviewStore();
    const QUuid previewGeneration = previewStore ? previewStore->sessionGeneration() : QUuid();
    const auto isCurrent = [self, namespaceAtStart, recoveryRequest] {
        if (!self || self->m_firebaseDataNamespace != namespaceAtStart)
            return false;
        return !recoveryRequest || self->isVozudiRidiConnectionRecoveryCurrent(*recoveryRequest);
    };
    if (!isCurrent())
        co_return false;

    const auto* selected = std::get_if<VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances>(&mutationScope.value);
    if (bool(selected) != recoveryRequest.has_value())
        co_return false;

    QSet<QUuid> mutationIDs;
    bool conflicts = false;
    for (const VoiceWorkflowConnectorSettingsMutation& mutation : std::as_const(mutations)) {
        const QUuid id = mutation.connector.id;
        if (mutationIDs.contains(id) || deletedConnectorIDs.contains(id))
            conflicts = true;
        mutationIDs.insert(id);
    }
    if (selected && !(mutationIDs + deletedConnectorIDs).subtract(selected->ids).isEmpty())
        conflicts = true;
    if (conflicts) {
        setVoiceWorkflowStatusMessage(interface_language::localized(language,
            QStringLiteral("连接器草稿存在冲突，请关闭设置后重试。"),
            QStringLiteral("Connector drafts conflict. Close Settings and try again.")));
        co_return false;
    }

    auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(m_services.voiceWorkflows.get());
    const std::shared_ptr<VoiceWorkflowCredentialStore> credentials
        = workflows ? workflows->credentialStore() : std::make_shared<VoiceWorkflowCredentialStore>(m_environment.secrets);
    if (!m_connectorPersistQueue)
        m_connectorPersistQueue = std::make_shared<VoiceWorkflowConnectorPersistQueue>();
    const std::shared_ptr<VoiceWorkflowConnectorPersistQueue> queue = m_connectorPersistQueue;
    const bool replacesProducts = !selected;

    CommitBoundary::Steps<CaughtError> steps;
    steps.isCurrent = isCurrent;
    steps.now = [self] { return self ? self->m_environment.now() : QDateTime::currentDateTimeUtc(); };
    steps.validate = [self](VoiceWorkflowConnectorSettingsMutation mutation) -> QCoro::Task<std::optional<CaughtError>> {
        if (!self)
            co_return std::nullopt;
        auto validating = self->mcpClientManager().validate(mutation.connector, mutation.secret);
        const MCPClientManager::Outcome<Done> validated = co_await std::move(validating);
        if (!validated)
            co_return caughtConnectorFailure(validated.error());
        co_return std::nullopt;
    };
    steps.prewarmPermissions = [self](VoiceWorkflowConnectorKind kind) -> QCoro::Task<std::optional<CaughtError>> {
        if (!self)
            co_return std::nullopt;
        auto prewarming = self->mcpClientManager().prewarmPermissions(kind);
        const MCPClientManager::Outcome<Done> prewarmed = co_await std::move(prewarming);
        if (!prewarmed)
            co_return caughtConnectorFailure(prewarmed.error());
        co_return std::nullopt;
    };

    // Once begun, persist ends with the list saved (or with every secret it wrote put back):
    // it checks no currency, and it builds on the list as it is when it assigns it.
    // The names of the connectors a failed commit left marked.
    const auto unsettledNames = std::make_shared<QStringList>();
    const auto persist = [self, credentials, queue, deletedConnectorIDs, replacesProducts, unsettledNames](
                             QList<VoiceWorkflowConnectorSettingsMutation> committed) -> QCoro::Task<PersistOutcome> {
        VoiceWorkflowConnectorPersistQueue::Turn turn = co_await queue->turn();
        if (!self)
            co_return Unexpected { CommitBoundary::Failure<CaughtError> {} };

        // The secrets to write, and what each of them holds now. A keyring that cannot say
        // what it holds ends the commit before anything is written.
        QList<std::pair<QUuid, std::optional<QString>>> writes;
        QHash<QUuid, QString> labels;
        for (const VoiceWorkflowConnectorSettingsMutation& mutation : std::as_const(committed)) {
            if (const std::optional<QString> secret = secretWrite(mutation)) {
                writes.append({ mutation.connector.id, secret });
                labels.insert(mutation.connector.id, VoiceWorkflowCredentialStore::label(mutation.connector));
            }
        }
        QHash<QUuid, std::optional<QString>> snapshot;
        for (const auto& [id, secret] : std::as_const(writes)) {
            if (snapshot.contains(id))
                continue;
            auto reading = credentials->readSecret(id);
            const VoiceWorkflowCredentialStore::ReadResult held = co_await std::move(reading);
            if (!held)
                co_return Unexpected { CommitBoundary::Failure<CaughtError> { CaughtError(held.error()) } };
            snapshot.insert(id, held.value());
        }
        // A refused write leaves its item as it was (the keyring's store-or-replace); the items
        // written before it are put back, newest first, and so is a write the keyring stopped
        // answering (it may have stored it before it died). One that cannot be put back (a
        // keyring that died or came back locked) may hold a secret the saved list never took:
        // its connector is marked in the list, so that every later look at it says so.
        QList<QUuid> written;
        for (const auto& [id, secret] : std::as_const(writes)) {
            auto writing = writeSecret(credentials, id, secret, labels.value(id));
            const VoiceWorkflowCredentialStore::WriteResult wrote = co_await std::move(writing);
            if (wrote) {
                if (!written.contains(id))
                    written.append(id);
                continue;
            }
            QList<QUuid> putBack = written;
            if (wrote.error().status == secretStoreStatus(SecretStoreError { SecretStoreError::Kind::unavailable, {} })
                && !putBack.contains(id))
                putBack.append(id);
            QSet<QUuid> unsettled;
            for (auto restored = putBack.crbegin(); restored != putBack.crend(); ++restored) {
                auto restoring
                    = writeSecret(credentials, *restored, snapshot.value(*restored).value_or(QString()), labels.value(*restored));
                if (!co_await std::move(restoring))
                    unsettled.insert(*restored);
            }
            if (!unsettled.isEmpty() && self) {
                QList<VoiceWorkflowConnectorConfig> marked = self->panels().voiceWorkflowConnectors();
                const QDateTime now = self->m_environment.now();
                for (VoiceWorkflowConnectorConfig& connector : marked) {
                    if (!unsettled.contains(connector.id))
                        continue;
                    connector.secretUnconfirmedAt = now;
                    unsettledNames->append(connector.effectiveDisplayName());
                }
                qCWarning(lcConnectorSettingsCommit) << "a failed commit could not put back" << unsettled.size()
                                                     << "connector secrets, status" << wrote.error().status;
                publishVoiceWorkflowConnectors(*self, marked);
            }
            co_return Unexpected { CommitBoundary::Failure<CaughtError> { CaughtError(wrote.error()) } };
        }
        if (!self)
            co_return Unexpected { CommitBoundary::Failure<CaughtError> {} };

        const QList<VoiceWorkflowConnectorConfig> saved = self->panels().voiceWorkflowConnectors();
        VoiceWorkflowConnectorSettingsMerge merge
            = VoiceWorkflowConnectorSettingsMerge::of(saved, committed, deletedConnectorIDs, replacesProducts);
        // A written secret settles its connector's mark; every other change keeps the mark the
        // saved connector has, whatever the draft it came from carried.
        QHash<QUuid, std::optional<QDateTime>> savedMarks;
        for (const VoiceWorkflowConnectorConfig& connector : saved)
            savedMarks.insert(connector.id, connector.secretUnconfirmedAt);
        for (VoiceWorkflowConnectorConfig& connector : merge.connectors)
            connector.secretUnconfirmedAt = written.contains(connector.id) ? std::nullopt : savedMarks.value(connector.id);
        ConnectorSettingsPersisted persisted;
        for (const VoiceWorkflowConnectorConfig& connector : saved)
            persisted.previous.insert(connector.id, connector);
        persisted.removed = merge.removed;
        persisted.connectors = merge.connectors;
        publishVoiceWorkflowConnectors(*self, merge.connectors);
        if (auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(self->m_services.voiceWorkflows.get()))
            workflows->seedDefaultIntentPreferencesIfNeeded();

        // The secrets of connectors that left go only now: a stop in between leaves an unused
        // item, never a saved connector without its secret.
        QSet<QUuid> changed;
        for (const VoiceWorkflowConnectorSettingsMutation& mutation : std::as_const(committed))
            changed.insert(mutation.connector.id);
        for (const QUuid& id : std::as_const(persisted.removed)) {
            const auto before = persisted.previous.constFind(id);
            if (changed.contains(id) || before == persisted.previous.constEnd() || !voiceWorkflowConnectorKeepsSecret(before->kind))
                continue;
            auto removing = credentials->deleteSecret(id);
            const VoiceWorkflowCredentialStore::WriteResult removed = co_await std::move(removing);
            if (!removed)
                qCWarning(lcConnectorSettingsCommit) << "a removed connector's secret stays in the keyring, status"
                                                     << removed.error().status;
        }
        co_return persisted;
    };

    auto committing = CommitBoundary::commit<ConnectorSettingsPersisted, CaughtError>(
        std::move(mutations), std::move(steps), std::function<QCoro::Task<PersistOutcome>(QList<VoiceWorkflowConnectorSettingsMutation>)>(persist));
    PersistOutcome outcome = co_await std::move(committing);
    if (!self)
        co_return false;
    if (!outcome) {
        if (!outcome.error())
            co_return false;
        const CaughtError& error = *outcome.error();
        if (unsettledNames->isEmpty())
            setVoiceWorkflowStatus(localizedErrorMessage(error), ToastKind::error);
        else
            setVoiceWorkflowStatus(voiceWorkflowConnectorUnconfirmedSecretMessage(language, *unsettledNames, true), ToastKind::error);
        if (showsErrorHUD) {
            presentErrorHUD(interface_language::localized(language, QStringLiteral("设置保存失败"), QStringLiteral("Couldn't save settings")),
                voiceWorkflowStatusMessage(), QStringLiteral("voice_workflow_connector"), error, {}, placement);
        }
        co_return false;
    }
    const ConnectorSettingsPersisted persisted = std::move(outcome).value();

    // The remote servers that left or changed list their tools and open their session anew.
    QList<QUuid> remote;
    for (const QUuid& id : std::as_const(persisted.removed)) {
        if (persisted.previous.value(id).kind == VoiceWorkflowConnectorKind::remoteMCP && persisted.previous.contains(id))
            remote.append(id);
    }
    for (const VoiceWorkflowConnectorConfig& connector : persisted.connectors) {
        if (connector.kind == VoiceWorkflowConnectorKind::remoteMCP && mutationIDs.contains(connector.id))
            remote.append(connector.id);
    }
    for (const QUuid& id : std::as_const(remote)) {
        if (const std::shared_ptr<RemoteMCPRuntimeStore>& runtime = mcpClientManager().remoteRuntimeStore()) {
            runtime->invalidateToolCatalog(id);
            runtime->removeSession(id);
        }
        if (!isCurrent())
            co_return false;
    }

    // The Google grant of the connectors goes with the last of them; the account stays.
    const auto isGoogle = [](VoiceWorkflowConnectorKind kind) {
        return kind == VoiceWorkflowConnectorKind::gmailAPI || kind == VoiceWorkflowConnectorKind::googleCalendarAPI;
    };
    const bool googleLeft = std::any_of(persisted.removed.cbegin(), persisted.removed.cend(),
        [&](const QUuid& id) { return persisted.previous.contains(id) && isGoogle(persisted.previous.value(id).kind); });
    const bool googleStays = std::any_of(persisted.connectors.cbegin(), persisted.connectors.cend(),
        [&](const VoiceWorkflowConnectorConfig& connector) { return isGoogle(connector.kind); });
    if (googleLeft && !googleStays) {
        if (const std::shared_ptr<GoogleWorkspaceConnectionService> google = GoogleWorkspaceConnectionService::shared())
            google->signOut();
    }

    setVoiceWorkflowStatus(interface_language::localized(language, QStringLiteral("连接器设置已保存。"),
                               QStringLiteral("Connector settings saved.")),
        ToastKind::success);
    const std::shared_ptr<VoiceCommandPreviewStore>& storeNow = voiceCommandPreviewStore();
    if (replacesProducts && m_services.voiceCommandPreview && (storeNow ? storeNow->sessionGeneration() : QUuid()) == previewGeneration) {
        auto requalifying = m_services.voiceCommandPreview->requalifyActivePreviewsAfterConnectorChange();
        const std::optional<QString> failed = co_await std::move(requalifying);
        if (self && failed)
            setVoiceWorkflowStatus(*failed, ToastKind::error);
    }
    co_return true;
}

} // namespace venkal
