#include "connector-settings/studio/mcp_settings_studio_operations.h"

#include "connector-settings/view/mcp_settings_view_model.h"
#include "connectors/configuration/voice_workflow_connector_settings_merge.h"

#include <QUuid>

#include <utility>

namespace venkal {

namespace {

// Folded for a search that ignores letter case and accents.
QString studioSearchFolded(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        if (character.category() != QChar::Mark_NonSpacing)
            folded.append(character);
    }
    return folded.toCaseFolded();
}

} // namespace

MCPSettingsStudioOperations::MCPSettingsStudioOperations(MCPSettingsViewModel& view, ReadOnlyCheck check, QObject* parent)
    : QObject(parent)
    , m_view(&view)
    , m_check(std::move(check))
{
}

std::optional<bool> MCPSettingsStudioOperations::thingsHandlerRegistered() const
{
    return m_view ? m_view->thingsHandlerRegistered() : std::nullopt;
}

StudioAppCategory MCPSettingsStudioOperations::category(Preset preset) { return studioAppCategory(mcp_settings_preset::kind(preset)); }

QList<MCPSettingsStudioOperations::Preset> MCPSettingsStudioOperations::studioPresets() const
{
    QList<Preset> presets;
    if (!m_view)
        return presets;
    const MCPSettingsViewState& state = m_view->state();
    const QString search = studioSearchFolded(state.studioSearch);
    for (const Preset preset : mcp_settings_preset::allCases()) {
        if (state.studioCategory != StudioAppCategory::all && category(preset) != state.studioCategory)
            continue;
        if (!search.isEmpty() && !studioSearchFolded(mcp_settings_preset::title(preset, m_view->language())).contains(search))
            continue;
        if (!m_view->offersPreset(preset))
            continue;
        presets.append(preset);
    }
    return presets;
}

QList<VoiceWorkflowConnectorConfig> MCPSettingsStudioOperations::studioConnections(Preset preset) const
{
    QList<VoiceWorkflowConnectorConfig> connections;
    if (!m_view)
        return connections;
    const VoiceWorkflowConnectorKind kind = mcp_settings_preset::kind(preset);
    for (const VoiceWorkflowConnectorConfig& connector : m_view->operations().connectors()) {
        if (connector.kind == kind)
            connections.append(connector);
    }
    return connections;
}

StudioConnectionHealth MCPSettingsStudioOperations::health(Preset preset) const
{
    if (!m_view)
        return StudioConnectionHealth::notConnected;
    return StudioConnectionTestEvidence::healthOf(studioConnections(preset), m_view->state().studioTestEvidence);
}

StudioConnectionCopy::Key MCPSettingsStudioOperations::testResultKey(
    const VoiceWorkflowConnectorConfig& connector, const StudioConnectionTestEvidence& evidence)
{
    using Key = StudioConnectionCopy::Key;
    if (evidence.health == StudioConnectionHealth::needsAttention) {
        switch (evidence.failure.value_or(StudioConnectionTestFailure::retry)) {
        case StudioConnectionTestFailure::permission:
            return Key::checkPermissions;
        case StudioConnectionTestFailure::credentials:
            return Key::checkCredentials;
        case StudioConnectionTestFailure::destination:
            return Key::checkDestination;
        case StudioConnectionTestFailure::configuration:
            return Key::checkSettings;
        case StudioConnectionTestFailure::appMissing:
            return Key::installApp;
        case StudioConnectionTestFailure::network:
            return Key::checkNetwork;
        case StudioConnectionTestFailure::retry:
            return Key::testFailed;
        }
        return Key::testFailed;
    }
    if (connector.kind == VoiceWorkflowConnectorKind::flomoMCP && connector.connectedAppTransport == ConnectedAppTransportKind::webhook)
        return Key::webhookChecked;
    if (connector.kind == VoiceWorkflowConnectorKind::thingsURLScheme)
        return Key::appFound;
    return Key::accessChecked;
}

void MCPSettingsStudioOperations::setStatus(std::optional<StudioConnectionCopy::Key> key)
{
    MCPSettingsViewState& state = m_view->mutableState();
    if (key)
        state.studioStatus = StudioConnectionCopy::text(*key, m_view->language());
    else
        state.studioStatus.reset();
}

void MCPSettingsStudioOperations::setFlags(std::optional<bool> saving, std::optional<bool> testing)
{
    MCPSettingsViewState& state = m_view->mutableState();
    if (saving)
        state.isSaving = *saving;
    if (testing)
        state.isTestingConnector = *testing;
    m_view->publishStudioBusyState();
}

QCoro::Task<void> MCPSettingsStudioOperations::reloadFromSaved(Preset preset)
{
    MCPSettingsViewState& state = m_view->mutableState();
    const MCPSettingsConnectorEditorKey key = m_view->currentEditorKey();
    state.baselineDrafts.remove(key);
    state.stagedDrafts.remove(key);
    state.editorLoadedKey.reset();
    auto applying = m_view->applyPreset(preset, false);
    co_await std::move(applying);
}

QCoro::Task<bool> MCPSettingsStudioOperations::commitStudioConnection()
{
    QPointer<MCPSettingsStudioOperations> self(this);
    if (!m_view)
        co_return false;
    const MCPSettingsViewState& state = m_view->state();
    if (state.isSaving || state.isTestingConnector || !m_view->editorHoldsCurrentKey())
        co_return false;
    setFlags(true, std::nullopt);
    m_view->stateChanged();
    auto committing = m_view->commitUnifiedWindowDrafts();
    const bool saved = co_await std::move(committing);
    if (!self || !m_view)
        co_return saved;
    if (saved) {
        setStatus(StudioConnectionCopy::Key::saved);
        const QString kept = *m_view->state().studioStatus;
        auto reloading = reloadFromSaved(m_view->state().selectedPreset);
        co_await std::move(reloading);
        if (!self || !m_view)
            co_return saved;
        // The reload's change handlers may clear the line; the save's outcome stays on it.
        m_view->mutableState().studioStatus = kept;
    } else {
        m_view->mutableState().studioStatus = m_view->operations().statusMessage();
    }
    setFlags(false, std::nullopt);
    m_view->stateChanged();
    co_return saved;
}

QCoro::Task<void> MCPSettingsStudioOperations::disconnectStudioConnection()
{
    QPointer<MCPSettingsStudioOperations> self(this);
    if (!m_view || m_view->state().isSaving)
        co_return;
    const std::optional<VoiceWorkflowConnectorConfig> saved = m_view->persistedConnector(m_view->state().selectedPreset);
    if (!saved)
        co_return;
    setFlags(true, std::nullopt);
    m_view->stateChanged();
    VoiceWorkflowConnectorSettingsMutationScope scope;
    scope.value = VoiceWorkflowConnectorSettingsMutationScope::ProductReplacement {};
    auto committing = m_view->operations().commitConnectorSettings({}, QSet<QUuid> { saved->id }, scope, std::nullopt, false);
    const bool removed = co_await std::move(committing);
    if (!self || !m_view)
        co_return;
    if (removed) {
        std::optional<QString> kept = m_view->state().studioStatus;
        auto reloading = reloadFromSaved(m_view->state().selectedPreset);
        co_await std::move(reloading);
        if (!self || !m_view)
            co_return;
        m_view->mutableState().studioStatus = std::move(kept);
    } else {
        m_view->mutableState().studioStatus = m_view->operations().statusMessage();
    }
    setFlags(false, std::nullopt);
    m_view->stateChanged();
}

QCoro::Task<void> MCPSettingsStudioOperations::testStudioConnection()
{
    QPointer<MCPSettingsStudioOperations> self(this);
    if (!m_view || m_view->studioHasChanges() || m_view->state().isTestingConnector)
        co_return;
    const Preset preset = m_view->state().selectedPreset;
    const std::optional<VoiceWorkflowConnectorConfig> saved = m_view->persistedConnector(preset);
    if (!saved || !saved->isEnabled || !m_check)
        co_return;
    // A secret that a failed save could not put back would be tested for a secret these
    // settings never took: the line says what to do instead.
    if (saved->secretUnconfirmedAt) {
        m_view->mutableState().studioStatus
            = voiceWorkflowConnectorUnconfirmedSecretMessage(m_view->language(), { saved->effectiveDisplayName() }, false);
        m_view->stateChanged();
        co_return;
    }
    const QUuid generation = QUuid::createUuid();
    MCPSettingsViewState& state = m_view->mutableState();
    state.studioOperationGeneration = generation;
    const CancellationToken operation;
    state.studioOperationTask = operation;
    setFlags(std::nullopt, true);
    setStatus(StudioConnectionCopy::Key::checking);
    m_view->stateChanged();
    const QString secret = mcp_settings_preset::isSecretBearing(preset) ? m_view->currentEditorDraft().bearerToken.trimmed() : QString();

    auto checking = m_check(*saved, secret, operation);
    const std::optional<StudioConnectionTestEvidence> evidence = co_await std::move(checking);
    if (!self || !m_view)
        co_return;
    const auto stillThisTest = [&] {
        return m_view && !operation.isCancelled() && m_view->state().studioOperationGeneration == generation;
    };
    if (!evidence) {
        if (m_view->state().studioOperationGeneration == generation) {
            setFlags(std::nullopt, false);
            setStatus(std::nullopt);
            m_view->stateChanged();
        }
        co_return;
    }
    if (!stillThisTest())
        co_return;
    m_view->mutableState().studioTestEvidence.insert(saved->id, *evidence);
    setStatus(testResultKey(*saved, *evidence));
    const std::optional<QString> kept = m_view->state().studioStatus;
    auto reloading = reloadFromSaved(preset);
    co_await std::move(reloading);
    if (!self || !stillThisTest())
        co_return;
    m_view->mutableState().studioStatus = kept;
    setFlags(std::nullopt, false);
    m_view->stateChanged();
}

void MCPSettingsStudioOperations::cancelStudioTest()
{
    if (!m_view)
        return;
    MCPSettingsViewState& state = m_view->mutableState();
    if (state.studioOperationTask)
        state.studioOperationTask->cancel();
    state.studioOperationGeneration = QUuid::createUuid();
    setFlags(std::nullopt, false);
    setStatus(std::nullopt);
    m_view->stateChanged();
}

} // namespace venkal

#include "moc_mcp_settings_studio_operations.cpp"
