// The settings view's drafts: the saved connector of a preset, the draft loaded from it, the
// editor's switch between presets and the one commit of every staged difference.

#include "connector-settings/view/mcp_settings_view_model.h"

#include "app/localization/interface_language.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "connectors/configuration/voice_workflow_connector_settings_merge.h"

#include <QPointer>

#include <algorithm>

namespace venkal {

namespace {

using Preset = MCPSettingsConnectorPreset;
using Kind = VoiceWorkflowConnectorKind;

bool presetDispatchesPersonalCaptureByDefault(Preset preset)
{
    switch (preset) {
    case Preset::flomo:
    case Preset::obsidian:
    case Preset::appleNotes:
    case Preset::appleReminders:
    case Preset::appleCalendar:
    case Preset::things: return true;
    default: return false;
    }
}

// The kinds whose draft carries the stored secret; the others never read the keyring.
bool draftLoadsStoredSecret(Kind kind)
{
    return kind == Kind::flomoMCP || kind == Kind::todoistAPI || kind == Kind::notionAPI || kind == Kind::gmailAPI
        || kind == Kind::googleCalendarAPI || kind == Kind::remoteMCP;
}

bool directFillLoadsStoredSecret(Kind kind)
{
    return kind == Kind::flomoMCP || kind == Kind::todoistAPI || kind == Kind::notionAPI || kind == Kind::remoteMCP;
}

ConnectedAppTransportKind flomoTransportOf(const VoiceWorkflowConnectorConfig& connector)
{
    return connector.connectedAppTransport.value_or(ConnectedAppTransportKind::mcp);
}

QString draftEndpointOf(const VoiceWorkflowConnectorConfig& connector)
{
    switch (connector.kind) {
    case Kind::flomoMCP: return MCPSettingsViewModel::flomoMCPEndpoint();
    case Kind::obsidianVault:
    case Kind::remoteMCP: return connector.endpointURLString;
    default: return {};
    }
}

const QString& mcpSettingsRemoteServerName()
{
    static const QString name = QStringLiteral("Remote MCP");
    return name;
}

} // namespace

std::optional<VoiceWorkflowConnectorConfig> MCPSettingsViewModel::persistedConnector(Preset preset) const
{
    const QList<VoiceWorkflowConnectorConfig> saved = m_operations.connectors();
    if (m_inputs.recoveryFocus) {
        const FocusOption& focus = *m_inputs.recoveryFocus;
        if (focus.kind != mcp_settings_preset::kind(preset) || !focus.connectorID)
            return std::nullopt;
        for (const VoiceWorkflowConnectorConfig& connector : saved) {
            if (connector.id == *focus.connectorID && connector.kind == focus.kind)
                return connector;
        }
        return std::nullopt;
    }
    if (preset == Preset::notion) {
        for (const VoiceWorkflowConnectorConfig& connector : saved) {
            if (connector.kind == Kind::notionAPI)
                return connector;
        }
    }
    for (const VoiceWorkflowConnectorConfig& connector : saved) {
        if (!connectorMatchesPreset(connector, preset))
            continue;
        if (preset == Preset::flomo && flomoTransportOf(connector) != m_state.selectedFlomoTransport)
            continue;
        return connector;
    }
    return std::nullopt;
}

MCPSettingsConnectorDraft MCPSettingsViewModel::presetDefaultDraft(Preset preset) const
{
    Draft draft;
    draft.connectorID = QUuid::createUuid();
    draft.displayName = preset == Preset::customMCP ? mcpSettingsRemoteServerName() : mcp_settings_preset::title(preset, language());
    if (preset == Preset::flomo)
        draft.endpointOrWebhook = flomoMCPEndpoint();
    draft.autoDispatchPersonalCapture = presetDispatchesPersonalCaptureByDefault(preset);
    draft.isEnabled = true;
    draft.createdAt = QDateTime::currentDateTimeUtc();
    return draft;
}

MCPSettingsConnectorDraft MCPSettingsViewModel::savedConnectorDraft(
    const VoiceWorkflowConnectorConfig& connector, const MCPSettingsConnectorOperations::SecretRead* secret) const
{
    Draft draft;
    draft.connectorID = connector.id;
    draft.wasPresent = true;
    draft.isPresent = true;
    draft.displayName = connector.effectiveDisplayName();
    draft.endpointOrWebhook = draftEndpointOf(connector);
    if (secret) {
        draft.bearerToken = secret->secret.value_or(QString());
        draft.storedSecretUnread = secret->unreadable;
    }
    draft.transport = connector.transport;
    draft.autoDispatchPersonalCapture = connector.autoDispatchPersonalCapture;
    draft.isEnabled = connector.isEnabled;
    draft.notionInbox = connector.notionInbox;
    draft.createdAt = connector.createdAt;
    draft.validatedAt = connector.validatedAt;
    draft.validationError = connector.validationError;
    draft.lastKnownToolCount = connector.lastKnownToolCount;
    return draft;
}

QCoro::Task<MCPSettingsConnectorOperations::SecretRead> MCPSettingsViewModel::readSecretOf(QUuid connectorID)
{
    ++m_secretReads;
    // The operations outlive the view's tasks (the host owns both and the view first).
    auto reading = m_operations.readSecret(connectorID);
    co_return co_await std::move(reading);
}

QCoro::Task<void> MCPSettingsViewModel::refreshUnreadStoredSecret()
{
    if (!isUnifiedSaveMode() || !editorHoldsCurrentKey() || !m_state.editorStoredSecretUnread || !m_state.editorWasPresent
        || !m_state.bearerToken.isEmpty() || m_refreshingUnreadSecret)
        co_return;
    const EditorKey key = currentEditorKey();
    const QUuid connectorID = m_state.editorConnectorID;
    QPointer<MCPSettingsViewModel> self(this);
    m_refreshingUnreadSecret = true;
    auto reading = readSecretOf(connectorID);
    const MCPSettingsConnectorOperations::SecretRead read = co_await std::move(reading);
    if (!self)
        co_return;
    m_refreshingUnreadSecret = false;
    // Answered for another editor, or after something was typed: the answer is nobody's.
    if (read.unreadable || !editorHoldsCurrentKey() || !(currentEditorKey() == key) || m_state.editorConnectorID != connectorID
        || !m_state.editorStoredSecretUnread || !m_state.bearerToken.isEmpty())
        co_return;
    const QString secret = read.secret.value_or(QString());
    if (const auto baseline = m_state.baselineDrafts.find(key); baseline != m_state.baselineDrafts.end()) {
        baseline->bearerToken = secret;
        baseline->storedSecretUnread = false;
    }
    m_state.editorStoredSecretUnread = false;
    m_state.bearerToken = secret;
    reactToChanges();
}

QCoro::Task<MCPSettingsConnectorDraft> MCPSettingsViewModel::loadUnifiedDraft(Preset preset)
{
    const std::optional<VoiceWorkflowConnectorConfig> saved = persistedConnector(preset);
    if (!saved)
        co_return presetDefaultDraft(preset);
    if (saved->secretUnconfirmedAt) {
        const QString notice = voiceWorkflowConnectorUnconfirmedSecretMessage(language(), { saved->effectiveDisplayName() }, false);
        if (m_inputs.presentation == Presentation::studio)
            m_state.studioStatus = notice;
        else
            m_operations.setStatusMessage(notice);
    }
    if (!draftLoadsStoredSecret(saved->kind))
        co_return savedConnectorDraft(*saved, nullptr);
    QPointer<MCPSettingsViewModel> self(this);
    auto reading = readSecretOf(saved->id);
    const MCPSettingsConnectorOperations::SecretRead secret = co_await std::move(reading);
    if (!self)
        co_return Draft {};
    co_return savedConnectorDraft(*saved, &secret);
}

void MCPSettingsViewModel::applyUnifiedEditorDraft(const Draft& draft, const EditorKey& key)
{
    m_state.isApplyingDraft = true;
    m_state.editorLoadedKey = key;
    m_state.editorConnectorID = draft.connectorID;
    m_state.editorWasPresent = draft.wasPresent;
    m_state.editorIsPresent = draft.isPresent;
    m_state.editorIsEnabled = draft.isEnabled;
    m_state.editorNotionInbox = draft.notionInbox;
    m_state.editorCreatedAt = draft.createdAt;
    m_state.editorValidatedAt = draft.validatedAt;
    m_state.editorValidationError = draft.validationError;
    m_state.editorLastKnownToolCount = draft.lastKnownToolCount;
    m_state.editorStoredSecretUnread = draft.storedSecretUnread;
    m_state.displayName = draft.displayName;
    m_state.endpointOrWebhook = draft.endpointOrWebhook;
    m_state.bearerToken = draft.bearerToken;
    m_state.transport = draft.transport;
    m_state.autoDispatchPersonalCapture = draft.autoDispatchPersonalCapture;
    // The copied draft is what the change handlers have seen: it is staged by the caller, never
    // half-way by them.
    m_observedDraft = currentEditorDraft();
    m_state.isApplyingDraft = false;
    reactToChanges();
}

QCoro::Task<void> MCPSettingsViewModel::applyPreset(Preset preset, bool stagesLocalConnection)
{
    if (m_inputs.recoveryFocus && m_inputs.recoveryFocus->kind != mcp_settings_preset::kind(preset))
        co_return;
    QPointer<MCPSettingsViewModel> self(this);
    const auto stageLocalConnection = [&](Draft& draft) {
        if (stagesLocalConnection && !draft.wasPresent && mcp_settings_preset::isLocalApp(preset))
            draft.isPresent = true;
    };
    if (isUnifiedSaveMode()) {
        if (m_state.editorLoadedKey)
            m_state.stagedDrafts.insert(*m_state.editorLoadedKey, currentEditorDraft());
        m_state.selectedPreset = preset;
        const EditorKey key = currentEditorKey();
        m_state.showsAdvancedMCPSettings = false;
        m_state.showsNotionInboxChoices = false;
        m_state.notionInboxCandidates.clear();
        if (const auto staged = m_state.stagedDrafts.constFind(key); staged != m_state.stagedDrafts.cend()) {
            Draft draft = *staged;
            stageLocalConnection(draft);
            m_state.stagedDrafts.insert(key, draft);
            applyUnifiedEditorDraft(draft, key);
            publishUnifiedSaveState();
            co_return;
        }
        reactToChanges();
        auto loading = loadUnifiedDraft(preset);
        Draft draft = co_await std::move(loading);
        if (!self || m_state.selectedPreset != preset || !(currentEditorKey() == key))
            co_return;
        m_state.baselineDrafts.insert(key, draft);
        stageLocalConnection(draft);
        m_state.stagedDrafts.insert(key, draft);
        applyUnifiedEditorDraft(draft, key);
        publishUnifiedSaveState();
        co_return;
    }

    m_state.selectedPreset = preset;
    m_state.showsAdvancedMCPSettings = false;
    m_state.showsNotionInboxChoices = false;
    m_state.notionInboxCandidates.clear();
    const std::optional<VoiceWorkflowConnectorConfig> saved = persistedConnector(preset);
    if (!saved) {
        const Draft defaults = presetDefaultDraft(preset);
        m_state.displayName = defaults.displayName;
        m_state.endpointOrWebhook = defaults.endpointOrWebhook;
        m_state.bearerToken = defaults.bearerToken;
        m_state.transport = defaults.transport;
        m_state.autoDispatchPersonalCapture = defaults.autoDispatchPersonalCapture;
        reactToChanges();
        co_return;
    }
    reactToChanges();
    std::optional<QString> secret;
    if (directFillLoadsStoredSecret(saved->kind)) {
        auto reading = readSecretOf(saved->id);
        const MCPSettingsConnectorOperations::SecretRead read = co_await std::move(reading);
        if (!self)
            co_return;
        secret = read.secret;
    }
    if (m_state.selectedPreset != preset
        || (preset == Preset::flomo && flomoTransportOf(*saved) != m_state.selectedFlomoTransport))
        co_return;
    m_state.displayName = saved->effectiveDisplayName();
    m_state.endpointOrWebhook = draftEndpointOf(*saved);
    m_state.bearerToken = secret.value_or(QString());
    m_state.transport = saved->transport;
    m_state.autoDispatchPersonalCapture = saved->autoDispatchPersonalCapture;
    reactToChanges();
}

void MCPSettingsViewModel::initializeDefaultPreset()
{
    if (!m_state.displayName.trimmed().isEmpty())
        return;
    m_state.displayName = m_state.selectedPreset == Preset::customMCP ? mcpSettingsRemoteServerName()
                                                                      : mcp_settings_preset::title(m_state.selectedPreset, language());
    m_state.autoDispatchPersonalCapture = presetDispatchesPersonalCaptureByDefault(m_state.selectedPreset);
}

QCoro::Task<bool> MCPSettingsViewModel::commitUnifiedWindowDrafts()
{
    if (!isUnifiedSaveMode())
        co_return true;
    const std::optional<FocusOption> focus = m_inputs.recoveryFocus;
    const std::optional<VozudiRidiConnectionRecoveryRequest> request = m_inputs.recoveryRequest;
    if (focus && (!request || !m_operations.isRecoveryCurrent(*request)))
        co_return false;

    QSet<QUuid> scopeIDs;
    if (focus) {
        if (focus->connectorID)
            scopeIDs.insert(*focus->connectorID);
        else if (const auto baseline = m_state.baselineDrafts.constFind(currentEditorKey()); baseline != m_state.baselineDrafts.cend())
            scopeIDs.insert(baseline->connectorID);
        else
            scopeIDs.insert(m_state.editorConnectorID);
    }
    const bool isStudio = m_inputs.presentation == Presentation::studio;
    if (focus || isStudio) {
        if (!editorHoldsCurrentKey())
            co_return false;
        m_state.editorIsPresent = true;
        if (focus)
            m_state.editorIsEnabled = true;
    }
    const EditorKey current = currentEditorKey();
    m_state.stagedDrafts.insert(current, currentEditorDraft());
    m_observedDraft = currentEditorDraft();

    QList<EditorKey> keys;
    if (isStudio) {
        keys.append(current);
    } else {
        keys = m_state.baselineDrafts.keys();
        for (auto staged = m_state.stagedDrafts.cbegin(); staged != m_state.stagedDrafts.cend(); ++staged) {
            if (!m_state.baselineDrafts.contains(staged.key()))
                keys.append(staged.key());
        }
    }
    std::sort(keys.begin(), keys.end(), &EditorKey::commitsBefore);

    QList<VoiceWorkflowConnectorSettingsMutation> mutations;
    QSet<QUuid> deletedIDs;
    for (const EditorKey& key : keys) {
        const auto baseline = m_state.baselineDrafts.constFind(key);
        const auto staged = m_state.stagedDrafts.constFind(key);
        if (baseline == m_state.baselineDrafts.cend() || staged == m_state.stagedDrafts.cend())
            continue;
        const Draft& before = *baseline;
        const Draft& after = *staged;
        const bool focusedKey = focus && key == current;
        if (before == after && !focusedKey)
            continue;
        if (before.isPresent && !after.isPresent)
            deletedIDs.insert(before.connectorID);
        if (!before.isPresent && !after.isPresent) {
            m_operations.setStatusMessage(localized(QStringLiteral("请完成当前连接信息，或取消这项未完成的修改。"),
                QStringLiteral("Complete the current connection or cancel its unfinished changes.")));
            emit changed();
            co_return false;
        }
        if (after.isPresent) {
            VoiceWorkflowConnectorSettingsMutation mutation;
            mutation.connector = connectorConfig(after, key.preset, key.flomoTransport);
            mutation.secret = draftSecret(after, key.preset);
            mutation.requiresValidation = focus.has_value() || !before.isPresent || after.connectionDetailsDiffer(before);
            mutations.append(std::move(mutation));
        }
    }

    QPointer<MCPSettingsViewModel> self(this);
    if (!mutations.isEmpty() || !deletedIDs.isEmpty()) {
        VoiceWorkflowConnectorSettingsMutationScope scope;
        if (focus)
            scope.value = VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances { scopeIDs };
        else
            scope.value = VoiceWorkflowConnectorSettingsMutationScope::ProductReplacement {};
        const bool showsErrorHUD = !focus && !isStudio;
        auto committing = m_operations.commitConnectorSettings(mutations, deletedIDs, scope, request, showsErrorHUD);
        const bool committed = co_await std::move(committing);
        if (!self)
            co_return false;
        if (!committed) {
            emit changed();
            co_return false;
        }
    }
    if (request && !m_operations.isRecoveryCurrent(*request))
        co_return false;
    if (m_state.pendingPreferenceReset || !m_state.pendingClearedPreferenceCategories.isEmpty()) {
        QList<VoiceWorkflowIntentCategory> cleared = m_state.pendingClearedPreferenceCategories.values();
        std::sort(cleared.begin(), cleared.end());
        m_operations.commitPreferenceSettings(m_state.pendingPreferenceReset, cleared);
    }
    if (focus || isStudio) {
        const EditorKey shown = currentEditorKey();
        if (const auto staged = m_state.stagedDrafts.constFind(shown); staged != m_state.stagedDrafts.cend()) {
            Draft draft = *staged;
            draft.wasPresent = draft.isPresent;
            m_state.baselineDrafts.insert(shown, draft);
            m_state.stagedDrafts.insert(shown, draft);
            applyUnifiedEditorDraft(draft, shown);
        }
    }
    m_inputs.saveCoordinator->setHasConnectorChanges(false, m_state.saveCoordinatorOwnerID);
    emit changed();
    co_return true;
}

} // namespace venkal
