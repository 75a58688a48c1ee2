// The settings view's connector actions (save, test, reset, delete, the enabled switch), the
// connector a draft stands for and the preset a saved connector belongs to.

#include "connector-settings/view/mcp_settings_view_model.h"

#include "app/localization/interface_language.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "connectors/executor/mcp_client_manager.h"

#include <QPointer>

#include <array>

namespace venkal {

namespace {

using Preset = MCPSettingsConnectorPreset;
using Kind = VoiceWorkflowConnectorKind;

constexpr std::array<const char*, 8> mcpSettingsUpdateConnectorRow { "Update Connector", "Actualizar conexión",
    "Verbindung aktualisieren", "Mettre à jour", "Atualizar conexão", "更新连接", "接続を更新", "연결 업데이트" };

constexpr std::array<const char*, 8> mcpSettingsActionSafetyRow {
    "After saving, Vozudi Ridi creates only new content; it never sends, deletes, or edits existing content.",
    "Después de guardar, Vozudi Ridi solo crea contenido nuevo; nunca envía, elimina ni edita contenido existente.",
    "Nach dem Speichern erstellt Vozudi Ridi nur neue Inhalte und sendet, löscht oder bearbeitet keine bestehenden Inhalte.",
    "Après l’enregistrement, Vozudi Ridi crée uniquement du nouveau contenu ; il n’envoie, ne supprime ni ne modifie jamais le "
    "contenu existant.",
    "Depois de guardar, o Vozudi Ridi só cria conteúdo novo; nunca envia, elimina nem edita conteúdo existente.",
    "保存后，Vozudi Ridi 只会新建内容，不会发送、删除或修改已有内容。",
    "保存後、Vozudi Ridi は新しい内容だけを作成し、既存内容の送信・削除・編集は行いません。",
    "저장 후 Vozudi Ridi는 새 콘텐츠만 만들며 기존 콘텐츠를 전송, 삭제 또는 수정하지 않습니다.",
};

const QStringList& namedProviderWords()
{
    static const QStringList words { QStringLiteral("gmail"), QStringLiteral("google mail"), QStringLiteral("notion"),
        QStringLiteral("google calendar"), QStringLiteral("gcal"), QStringLiteral("slack"), QStringLiteral("linear") };
    return words;
}

} // namespace

QString MCPSettingsViewModel::flomoMCPEndpoint() { return MCPClientManager::flomoMCPEndpoint().toString(QUrl::FullyEncoded); }

std::optional<QString> MCPSettingsViewModel::draftSecret(const Draft& draft, Preset preset)
{
    if (!mcp_settings_preset::isSecretBearing(preset))
        return QString();
    const QString token = draft.bearerToken.trimmed();
    // An unread stored secret with nothing typed over it: no empty text in its place.
    if (token.isEmpty() && draft.storedSecretUnread)
        return std::nullopt;
    return token;
}

bool MCPSettingsViewModel::connectorNameContainsAnyOf(const VoiceWorkflowConnectorConfig& connector, const QStringList& words)
{
    const QString name = connector.effectiveDisplayName().toLower();
    for (const QString& word : words) {
        if (name.contains(word))
            return true;
    }
    return false;
}

bool MCPSettingsViewModel::connectorMatchesPreset(const VoiceWorkflowConnectorConfig& connector, Preset preset)
{
    const bool remote = connector.kind == Kind::remoteMCP;
    switch (preset) {
    case Preset::notion:
        return connector.kind == Kind::notionAPI || (remote && connectorNameContainsAnyOf(connector, { QStringLiteral("notion") }));
    case Preset::gmail:
        return connector.kind == Kind::gmailAPI
            || (remote && connectorNameContainsAnyOf(connector, { QStringLiteral("gmail"), QStringLiteral("google mail") }));
    case Preset::googleCalendar:
        return connector.kind == Kind::googleCalendarAPI
            || (remote && connectorNameContainsAnyOf(connector, { QStringLiteral("google calendar"), QStringLiteral("gcal") }));
    case Preset::slack: return remote && connectorNameContainsAnyOf(connector, { QStringLiteral("slack") });
    case Preset::linear: return remote && connectorNameContainsAnyOf(connector, { QStringLiteral("linear") });
    case Preset::customMCP: return remote && !connectorNameContainsAnyOf(connector, namedProviderWords());
    default: return connector.kind == mcp_settings_preset::kind(preset);
    }
}

VoiceWorkflowConnectorConfig MCPSettingsViewModel::connectorConfig(
    const Draft& draft, Preset preset, std::optional<ConnectedAppTransportKind> connectedAppTransport) const
{
    VoiceWorkflowConnectorConfig config;
    config.id = draft.connectorID;
    config.displayName = draft.displayName.trimmed();
    if (config.displayName.isEmpty())
        config.displayName = preset == Preset::customMCP ? QStringLiteral("Remote MCP") : mcp_settings_preset::title(preset, language());
    config.kind = mcp_settings_preset::kind(preset);
    switch (preset) {
    case Preset::flomo: config.endpointURLString = flomoMCPEndpoint(); break;
    case Preset::obsidian:
    case Preset::slack:
    case Preset::linear:
    case Preset::customMCP: config.endpointURLString = draft.endpointOrWebhook.trimmed(); break;
    case Preset::things: config.endpointURLString = QStringLiteral("things:///add"); break;
    default: config.endpointURLString.clear(); break;
    }
    config.transport = config.kind == Kind::remoteMCP ? draft.transport : VoiceWorkflowTransport::streamableHTTP;
    if (preset == Preset::flomo)
        config.connectedAppTransport = connectedAppTransport.value_or(m_state.selectedFlomoTransport);
    config.isEnabled = draft.isEnabled;
    config.autoDispatchPersonalCapture = draft.isEnabled && draft.autoDispatchPersonalCapture;
    config.createdAt = draft.createdAt;
    config.updatedAt = QDateTime::currentDateTimeUtc();
    config.validatedAt = draft.validatedAt;
    config.validationError = draft.validationError;
    config.lastKnownToolCount = draft.lastKnownToolCount;
    config.notionInbox = draft.notionInbox;
    return config;
}

bool MCPSettingsViewModel::showsSaveButton() const
{
    return m_state.selectedPreset != Preset::gmail && m_state.selectedPreset != Preset::googleCalendar && !isUnifiedSaveMode();
}

bool MCPSettingsViewModel::showsSafetyNote() const { return m_inputs.presentation == Presentation::formSection; }

QString MCPSettingsViewModel::saveConnectorButtonTitle() const
{
    if (!connector(m_state.selectedPreset))
        return localized(QStringLiteral("保存连接"), QStringLiteral("Save Connector"));
    return interface_language::textInRow(language(), mcpSettingsUpdateConnectorRow);
}

QString MCPSettingsViewModel::actionSafetyCopy() const { return interface_language::textInRow(language(), mcpSettingsActionSafetyRow); }

QCoro::Task<void> MCPSettingsViewModel::saveConnector()
{
    setSaving(true);
    QPointer<MCPSettingsViewModel> self(this);
    auto saving = m_operations.saveConnector(selectedKind(), m_state.displayName, m_state.endpointOrWebhook, m_state.bearerToken,
        m_state.transport, m_state.autoDispatchPersonalCapture);
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return;
    if (saved) {
        auto reloading = applyPreset(m_state.selectedPreset, true);
        co_await std::move(reloading);
        if (!self)
            co_return;
    }
    setSaving(false);
}

QCoro::Task<void> MCPSettingsViewModel::testConnector(VoiceWorkflowConnectorConfig connector)
{
    setTestingConnector(true);
    QPointer<MCPSettingsViewModel> self(this);
    if (isUnifiedSaveMode()) {
        std::optional<QString> secret = draftSecret(currentEditorDraft(), m_state.selectedPreset);
        // A stored secret that could not be read when the draft was loaded is asked for again.
        if (!secret) {
            auto reading = readSecretOf(connector.id);
            const MCPSettingsConnectorOperations::SecretRead read = co_await std::move(reading);
            if (!self)
                co_return;
            secret = read.secret.value_or(QString());
        }
        auto testing = m_operations.testConnectorDraft(connector, *secret, m_inputs.recoveryRequest);
        co_await std::move(testing);
    } else {
        auto testing = m_operations.testConnector(connector.id);
        co_await std::move(testing);
    }
    if (!self)
        co_return;
    setTestingConnector(false);
}

void MCPSettingsViewModel::resetPreferences()
{
    if (!isUnifiedSaveMode()) {
        m_operations.resetPreferences();
        return;
    }
    m_state.pendingPreferenceReset = true;
    m_state.pendingClearedPreferenceCategories.clear();
    m_operations.setStatusMessage(localized(QStringLiteral("偏好将在「保存设置」后重置。"), QStringLiteral("Preferences will reset after Save settings.")));
    publishUnifiedSaveState();
}

QCoro::Task<void> MCPSettingsViewModel::deleteConnector(VoiceWorkflowConnectorConfig connector)
{
    QPointer<MCPSettingsViewModel> self(this);
    if (!isUnifiedSaveMode()) {
        auto deleting = m_operations.deleteConnector(connector.id);
        co_await std::move(deleting);
        if (!self)
            co_return;
        auto reloading = applyPreset(m_state.selectedPreset, true);
        co_await std::move(reloading);
        co_return;
    }
    std::optional<Preset> owner;
    for (Preset preset : mcp_settings_preset::allCases()) {
        if (connectorMatchesPreset(connector, preset)) {
            owner = preset;
            break;
        }
    }
    if (!owner)
        co_return;
    EditorKey key { *owner, std::nullopt };
    if (*owner == Preset::flomo)
        key.flomoTransport = connector.connectedAppTransport.value_or(ConnectedAppTransportKind::mcp);
    const bool editorHoldsKey = m_state.editorLoadedKey == key;
    const auto baseline = m_state.baselineDrafts.constFind(key);
    if (baseline != m_state.baselineDrafts.cend() && !baseline->wasPresent) {
        const Draft restored = *baseline;
        m_state.stagedDrafts.insert(key, restored);
        if (editorHoldsKey)
            applyUnifiedEditorDraft(restored, key);
    } else if (editorHoldsKey) {
        m_state.editorIsPresent = false;
        reactToChanges();
    } else {
        std::optional<Draft> draft;
        if (const auto staged = m_state.stagedDrafts.constFind(key); staged != m_state.stagedDrafts.cend())
            draft = *staged;
        else if (baseline != m_state.baselineDrafts.cend())
            draft = *baseline;
        if (draft) {
            draft->isPresent = false;
            m_state.stagedDrafts.insert(key, *draft);
        }
    }
    m_operations.setStatusMessage(
        localized(QStringLiteral("连接将在「保存设置」后删除。"), QStringLiteral("The connection will be removed after Save settings.")));
    publishUnifiedSaveState();
}

bool MCPSettingsViewModel::connectorEnabled(const VoiceWorkflowConnectorConfig& connector) const
{
    const bool editorShows = isUnifiedSaveMode() && editorHoldsCurrentKey() && m_state.editorConnectorID == connector.id;
    if (editorShows)
        return m_state.editorIsEnabled;
    for (const VoiceWorkflowConnectorConfig& saved : m_operations.connectors()) {
        if (saved.id == connector.id)
            return saved.isEnabled;
    }
    return connector.isEnabled;
}

void MCPSettingsViewModel::setConnectorEnabled(const VoiceWorkflowConnectorConfig& connector, bool isEnabled)
{
    const bool editorShows = isUnifiedSaveMode() && editorHoldsCurrentKey() && m_state.editorConnectorID == connector.id;
    if (!editorShows) {
        m_operations.setConnectorEnabled(connector.id, isEnabled);
        emit changed();
        return;
    }
    m_state.editorIsEnabled = isEnabled;
    if (!isEnabled)
        m_state.autoDispatchPersonalCapture = false;
    reactToChanges();
}

} // namespace venkal
