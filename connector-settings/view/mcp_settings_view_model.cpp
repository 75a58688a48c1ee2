#include "connector-settings/view/mcp_settings_view_model.h"

#include "app/localization/interface_language.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "connector-settings/view/mcp_settings_text_table.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "platform/session/desktop_handlers.h"

#include <array>

namespace venkal {

namespace {

using Preset = MCPSettingsConnectorPreset;

bool mcpSettingsTextIsFilled(const QString& text) { return !text.trimmed().isEmpty(); }

// What a preset's connector needs typed in before it can exist.
enum class MCPSettingsRequiredField { bearerToken, endpoint, nothing, googleSignIn };

MCPSettingsRequiredField mcpSettingsRequiredFieldOf(Preset preset)
{
    switch (preset) {
    case Preset::flomo:
    case Preset::todoist:
    case Preset::notion: return MCPSettingsRequiredField::bearerToken;
    case Preset::obsidian:
    case Preset::slack:
    case Preset::linear:
    case Preset::customMCP: return MCPSettingsRequiredField::endpoint;
    case Preset::gmail:
    case Preset::googleCalendar: return MCPSettingsRequiredField::googleSignIn;
    case Preset::appleNotes:
    case Preset::appleMail:
    case Preset::appleReminders:
    case Preset::appleCalendar:
    case Preset::things: break;
    }
    return MCPSettingsRequiredField::nothing;
}

constexpr std::array<const char*, 8> mcpSettingsSectionTitleRow { "Connected Apps & MCP", "Apps y MCP conectados",
    "Verbundene Apps & MCP", "Apps et MCP connectés", "Apps e MCP conectados", "连接 Apps 与 MCP", "接続済み App と MCP",
    "연결된 앱 및 MCP" };

} // namespace

MCPSettingsViewModel::MCPSettingsViewModel(MCPSettingsConnectorOperations& operations, Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_operations(operations)
    , m_inputs(std::move(inputs))
{
    if (m_inputs.recoveryFocus) {
        m_state.selectedPreset = mcp_settings_preset::presetForKind(m_inputs.recoveryFocus->kind);
        m_state.selectedFlomoTransport = m_inputs.recoveryFocus->transport.value_or(ConnectedAppTransportKind::mcp);
    }
    m_observedDraft = currentEditorDraft();
}

MCPSettingsViewModel::~MCPSettingsViewModel() = default;

InterfaceLanguage MCPSettingsViewModel::language() const { return m_operations.interfaceLanguage(); }

bool MCPSettingsViewModel::isUnifiedSaveMode() const
{
    return m_inputs.saveCoordinator && m_inputs.presentation != Presentation::formSection;
}

void MCPSettingsViewModel::askForDesktopHandlers()
{
    // Asked each time the view appears: an application for "things:" installed while Venkal runs
    // is offered the next time the person opens the view. The latest question's answer counts.
    const int question = ++m_handlerQuestion;
    QCoro::connect(desktop_handlers::hasThingsHandler(), this, [this, question](bool registered) {
        if (question != m_handlerQuestion)
            return;
        const bool changedAnswer = m_thingsHandler != registered;
        m_thingsHandler = registered;
        if (changedAnswer)
            stateChanged();
    });
}

bool MCPSettingsViewModel::offersPreset(Preset preset) const
{
    if (preset != Preset::things)
        return true;
    if (m_thingsHandler.value_or(false))
        return true;
    for (const VoiceWorkflowConnectorConfig& saved : m_operations.connectors()) {
        if (saved.kind == VoiceWorkflowConnectorKind::thingsURLScheme)
            return true;
    }
    return false;
}

void MCPSettingsViewModel::initializeSettingsView()
{
    askForDesktopHandlers();
    if (m_inputs.recoveryFocus) {
        const FocusOption& focus = *m_inputs.recoveryFocus;
        m_state.selectedPreset = mcp_settings_preset::presetForKind(focus.kind);
        if (focus.connectorID) {
            for (const VoiceWorkflowConnectorConfig& saved : m_operations.connectors()) {
                if (saved.id != *focus.connectorID)
                    continue;
                m_state.selectedFlomoTransport
                    = saved.connectedAppTransport.value_or(voiceWorkflowDefaultConnectedAppTransport(saved.kind));
                break;
            }
        }
    }
    if (!isUnifiedSaveMode()) {
        initializeDefaultPreset();
        reactToChanges();
        return;
    }
    // The handler reads the live state when the host's Save runs, not a copy taken now.
    QPointer<MCPSettingsViewModel> self(this);
    m_inputs.saveCoordinator->registerOwner(m_state.saveCoordinatorOwnerID, [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto committing = self->commitUnifiedWindowDrafts();
        const bool committed = co_await std::move(committing);
        co_return committed;
    });
    reactToChanges();
    auto loading = [](QPointer<MCPSettingsViewModel> model) -> QCoro::Task<void> {
        auto applying = model->applyPreset(model->m_state.selectedPreset, false);
        co_await std::move(applying);
        if (!model)
            co_return;
        model->publishUnifiedSaveState();
        if (model->m_inputs.onRecoveryReady)
            model->m_inputs.onRecoveryReady();
    }(self);
    QCoro::connect(std::move(loading), this, [] {});
}

void MCPSettingsViewModel::settingsViewDisappeared()
{
    if (m_state.studioOperationTask)
        m_state.studioOperationTask->cancel();
    m_state.studioOperationGeneration = QUuid::createUuid();
    if (m_state.notionLookupTask)
        m_state.notionLookupTask->cancel();
    m_state.notionLookupGeneration = QUuid::createUuid();
    if (isUnifiedSaveMode())
        m_inputs.saveCoordinator->unregister(m_state.saveCoordinatorOwnerID);
}

MCPSettingsConnectorEditorKey MCPSettingsViewModel::keyFor(Preset preset) const
{
    if (preset == Preset::flomo)
        return EditorKey { preset, m_state.selectedFlomoTransport };
    return EditorKey { preset, std::nullopt };
}

MCPSettingsConnectorEditorKey MCPSettingsViewModel::currentEditorKey() const { return keyFor(m_state.selectedPreset); }

bool MCPSettingsViewModel::editorHoldsCurrentKey() const
{
    return m_state.editorLoadedKey && *m_state.editorLoadedKey == currentEditorKey();
}

MCPSettingsConnectorDraft MCPSettingsViewModel::currentEditorDraft() const
{
    Draft draft;
    draft.connectorID = m_state.editorConnectorID;
    draft.wasPresent = m_state.editorWasPresent;
    draft.isPresent = m_state.editorWasPresent ? m_state.editorIsPresent
                                               : (m_state.editorIsPresent || selectedDraftHasRequiredConfiguration());
    draft.displayName = m_state.displayName;
    draft.endpointOrWebhook = m_state.endpointOrWebhook;
    draft.bearerToken = m_state.bearerToken;
    draft.transport = m_state.transport;
    draft.autoDispatchPersonalCapture = m_state.autoDispatchPersonalCapture;
    draft.isEnabled = m_state.editorIsEnabled;
    draft.notionInbox = m_state.editorNotionInbox;
    draft.createdAt = m_state.editorCreatedAt;
    draft.validatedAt = m_state.editorValidatedAt;
    draft.validationError = m_state.editorValidationError;
    draft.lastKnownToolCount = m_state.editorLastKnownToolCount;
    draft.storedSecretUnread = m_state.editorStoredSecretUnread;
    return draft;
}

VoiceWorkflowConnectorKind MCPSettingsViewModel::selectedKind() const { return mcp_settings_preset::kind(m_state.selectedPreset); }

bool MCPSettingsViewModel::selectedDraftHasRequiredConfiguration() const
{
    switch (mcpSettingsRequiredFieldOf(m_state.selectedPreset)) {
    case MCPSettingsRequiredField::bearerToken: return mcpSettingsTextIsFilled(m_state.bearerToken);
    case MCPSettingsRequiredField::endpoint: return mcpSettingsTextIsFilled(m_state.endpointOrWebhook);
    case MCPSettingsRequiredField::nothing: return m_state.editorIsPresent;
    case MCPSettingsRequiredField::googleSignIn: return m_state.editorIsPresent && mcpSettingsTextIsFilled(m_state.bearerToken);
    }
    return false;
}

bool MCPSettingsViewModel::canSaveSelectedConnector() const
{
    if (!offersPreset(m_state.selectedPreset))
        return false;
    switch (mcpSettingsRequiredFieldOf(m_state.selectedPreset)) {
    case MCPSettingsRequiredField::bearerToken:
        // A saved connector whose stored secret the keyring would not give: the empty field
        // keeps that secret, so the rest of the connector can still be saved.
        return mcpSettingsTextIsFilled(m_state.bearerToken) || (m_state.editorWasPresent && m_state.editorStoredSecretUnread);
    case MCPSettingsRequiredField::endpoint: return mcpSettingsTextIsFilled(m_state.endpointOrWebhook);
    case MCPSettingsRequiredField::nothing: return true;
    case MCPSettingsRequiredField::googleSignIn: return false;
    }
    return false;
}

bool MCPSettingsViewModel::selectedUsesPrimaryTokenField() const
{
    return m_state.selectedPreset == Preset::flomo || m_state.selectedPreset == Preset::todoist
        || m_state.selectedPreset == Preset::notion;
}

bool MCPSettingsViewModel::showsConnectorEditor() const
{
    return m_state.selectedPreset != Preset::gmail && m_state.selectedPreset != Preset::googleCalendar;
}

bool MCPSettingsViewModel::showsConnectorActions() const
{
    return showsConnectorEditor() || connector(m_state.selectedPreset).has_value();
}

std::optional<VoiceWorkflowConnectorConfig> MCPSettingsViewModel::connector(Preset preset) const
{
    if (isUnifiedSaveMode()) {
        const EditorKey key = keyFor(preset);
        std::optional<Draft> draft;
        if (m_state.editorLoadedKey == key)
            draft = currentEditorDraft();
        else if (const auto staged = m_state.stagedDrafts.constFind(key); staged != m_state.stagedDrafts.cend())
            draft = *staged;
        if (draft) {
            if (!draft->isPresent)
                return std::nullopt;
            return connectorConfig(*draft, preset);
        }
    }
    return persistedConnector(preset);
}

bool MCPSettingsViewModel::hasStagedSettingsChanges() const
{
    if (m_state.pendingPreferenceReset || !m_state.pendingClearedPreferenceCategories.isEmpty())
        return true;
    for (auto baseline = m_state.baselineDrafts.cbegin(); baseline != m_state.baselineDrafts.cend(); ++baseline) {
        const auto staged = m_state.stagedDrafts.constFind(baseline.key());
        if (staged == m_state.stagedDrafts.cend() || !(*staged == baseline.value()))
            return true;
    }
    for (auto staged = m_state.stagedDrafts.cbegin(); staged != m_state.stagedDrafts.cend(); ++staged) {
        if (!m_state.baselineDrafts.contains(staged.key()))
            return true;
    }
    return false;
}

bool MCPSettingsViewModel::studioHasChanges() const
{
    if (!editorHoldsCurrentKey())
        return false;
    const auto baseline = m_state.baselineDrafts.constFind(currentEditorKey());
    if (baseline == m_state.baselineDrafts.cend())
        return false;
    return !(currentEditorDraft() == *baseline);
}

QString MCPSettingsViewModel::sectionTitle() const { return interface_language::textInRow(language(), mcpSettingsSectionTitleRow); }

QString MCPSettingsViewModel::localized(const QString& chinese, const QString& english) const
{
    return mcp_settings_text::localized(chinese, english, language(), m_inputs.presentation);
}

void MCPSettingsViewModel::publishUnifiedSaveState()
{
    if (!isUnifiedSaveMode())
        return;
    if (editorHoldsCurrentKey() && !m_state.isApplyingDraft)
        m_state.stagedDrafts.insert(currentEditorKey(), currentEditorDraft());
    m_inputs.saveCoordinator->setHasConnectorChanges(hasStagedSettingsChanges(), m_state.saveCoordinatorOwnerID);
    emit changed();
}

void MCPSettingsViewModel::publishStudioBusyState()
{
    if (m_inputs.presentation != Presentation::studio || !m_inputs.saveCoordinator)
        return;
    m_inputs.saveCoordinator->setBusy(m_state.isSaving || m_state.isTestingConnector);
}

void MCPSettingsViewModel::setSaving(bool value)
{
    if (m_state.isSaving == value)
        return;
    m_state.isSaving = value;
    publishStudioBusyState();
    emit changed();
}

void MCPSettingsViewModel::setTestingConnector(bool value)
{
    if (m_state.isTestingConnector == value)
        return;
    m_state.isTestingConnector = value;
    publishStudioBusyState();
    emit changed();
}

// The view's change handlers: a changed editor draft is staged under the key the editor holds
// (never while a draft is being copied in), and the studio's status leaves once its draft differs.
void MCPSettingsViewModel::reactToChanges()
{
    const Draft draft = currentEditorDraft();
    if (!m_observedDraft || !(*m_observedDraft == draft)) {
        m_observedDraft = draft;
        if (isUnifiedSaveMode() && !m_state.isApplyingDraft && editorHoldsCurrentKey()) {
            m_state.stagedDrafts.insert(currentEditorKey(), draft);
            publishUnifiedSaveState();
        }
    }
    const bool studioChanges = studioHasChanges();
    if (studioChanges != m_observedStudioHasChanges) {
        m_observedStudioHasChanges = studioChanges;
        if (m_inputs.presentation == Presentation::studio && studioChanges)
            m_state.studioStatus.reset();
    }
    emit changed();
}

void MCPSettingsViewModel::stateChanged() { reactToChanges(); }

void MCPSettingsViewModel::setDisplayName(const QString& value)
{
    m_state.displayName = value;
    reactToChanges();
}

void MCPSettingsViewModel::setEndpointOrWebhook(const QString& value)
{
    m_state.endpointOrWebhook = value;
    reactToChanges();
}

void MCPSettingsViewModel::setBearerToken(const QString& value)
{
    const bool changedText = m_state.bearerToken != value;
    m_state.bearerToken = value;
    // A recovery's Notion token that changes makes the parents looked up with the old one stale.
    if (changedText && m_inputs.recoveryFocus && m_state.selectedPreset == Preset::notion) {
        if (m_state.notionLookupTask)
            m_state.notionLookupTask->cancel();
        m_state.notionLookupGeneration = QUuid::createUuid();
        m_state.isLoadingNotionInboxes = false;
        m_state.showsNotionInboxChoices = false;
        m_state.notionLookupFailed = false;
        m_state.notionInboxCandidates.clear();
    }
    reactToChanges();
}

void MCPSettingsViewModel::setTransport(VoiceWorkflowTransport value)
{
    m_state.transport = value;
    reactToChanges();
}

void MCPSettingsViewModel::setAutoDispatchPersonalCapture(bool value)
{
    m_state.autoDispatchPersonalCapture = value;
    reactToChanges();
}

void MCPSettingsViewModel::setSelectedFlomoTransport(ConnectedAppTransportKind transport)
{
    m_state.selectedFlomoTransport = transport;
    reactToChanges();
}

void MCPSettingsViewModel::setShowsAdvancedMCPSettings(bool value)
{
    m_state.showsAdvancedMCPSettings = value;
    emit changed();
}

} // namespace venkal

#include "moc_mcp_settings_view_model.cpp"
