#pragma once

#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/vozudi_ridi_connection_settings_focus.h"
#include "connector-settings/view/mcp_settings_connector_preset.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "connector-settings/view/mcp_settings_view_state.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

class MCPSettingsConnectorOperations;
class StarterPackSettingsSaveCoordinator;

// The connection settings view's model: the connectable apps, one staged draft per editor key
// and the save that commits them. Two modes: unified save (a save coordinator and the embedded
// or studio presentation), where every change is staged per key and the host's shared Save
// commits them together; and direct (no coordinator, or the form section), where each action
// goes to the application state at once. It changes connectors only through its operations.
// GUI thread; its tasks keep a guard and stop when the model is gone.
class MCPSettingsViewModel final : public QObject {
    Q_OBJECT
public:
    using Preset = MCPSettingsConnectorPreset;
    using EditorKey = MCPSettingsConnectorEditorKey;
    using Draft = MCPSettingsConnectorDraft;
    using Presentation = MCPSettingsPresentation;
    using FocusOption = VozudiRidiConnectionSettingsFocus::Option;

    struct Inputs {
        Presentation presentation = Presentation::embedded;
        QPointer<StarterPackSettingsSaveCoordinator> saveCoordinator;
        std::optional<FocusOption> recoveryFocus;
        std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest;
        std::function<void()> onRecoveryReady;
        // Called after a provider form opened an outside page, so a hosting recovery can react.
        std::function<void()> didOpenExternalSettings;
        // The clipboard's plain text (none without text); the desktop's clipboard when unset.
        std::function<std::optional<QString>()> clipboardText;
    };

    MCPSettingsViewModel(MCPSettingsConnectorOperations& operations, Inputs inputs, QObject* parent = nullptr);
    ~MCPSettingsViewModel() override;

    MCPSettingsConnectorOperations& operations() const { return m_operations; }
    const Inputs& inputs() const { return m_inputs; }
    Presentation presentation() const { return m_inputs.presentation; }
    const std::optional<FocusOption>& recoveryFocus() const { return m_inputs.recoveryFocus; }
    const MCPSettingsViewState& state() const { return m_state; }
    InterfaceLanguage language() const;
    bool isUnifiedSaveMode() const;

    // The view appeared (run each time it is shown) or disappeared.
    void initializeSettingsView();

    // Whether a view of these settings (Settings' grid, the studio's App Connections) offers the
    // preset: Things only where the desktop has an application for its "things:" addresses, or
    // where a Things connection is saved, which stays listed to be seen and removed. The desktop
    // is asked each time the view appears; before its first answer Things is not offered.
    bool offersPreset(Preset preset) const;
    // The desktop's last answer about "things:" addresses; none before the first.
    std::optional<bool> thingsHandlerRegistered() const { return m_thingsHandler; }
    void settingsViewDisappeared();

    // Derived from the editor.
    EditorKey currentEditorKey() const;
    Draft currentEditorDraft() const;
    VoiceWorkflowConnectorKind selectedKind() const;
    bool editorHoldsCurrentKey() const;
    bool selectedDraftHasRequiredConfiguration() const;
    bool canSaveSelectedConnector() const;
    bool selectedUsesPrimaryTokenField() const;
    bool showsConnectorEditor() const;
    bool showsConnectorActions() const;
    // The connector the screen shows for a preset, staged drafts included; a staged disconnect
    // hides the saved one.
    std::optional<VoiceWorkflowConnectorConfig> connector(Preset preset) const;
    bool hasStagedSettingsChanges() const;
    bool studioHasChanges() const;
    QString sectionTitle() const;
    // The view's (Chinese, English) text in the interface language.
    QString localized(const QString& chinese, const QString& english) const;

    // Stages the editor's draft and tells the coordinator whether anything is pending.
    void publishUnifiedSaveState();
    void publishStudioBusyState();

    // The editor fields, as the form writes them.
    void setDisplayName(const QString& value);
    void setEndpointOrWebhook(const QString& value);
    void setBearerToken(const QString& value);
    void setTransport(VoiceWorkflowTransport value);
    void setAutoDispatchPersonalCapture(bool value);
    void setSelectedFlomoTransport(ConnectedAppTransportKind transport);
    void setShowsAdvancedMCPSettings(bool value);
    // Screen state the studio and the forms change directly; the change is announced.
    MCPSettingsViewState& mutableState() { return m_state; }
    void stateChanged();

    // Drafts, preset selection and the commit.
    std::optional<VoiceWorkflowConnectorConfig> persistedConnector(Preset preset) const;
    QCoro::Task<Draft> loadUnifiedDraft(Preset preset);
    void applyUnifiedEditorDraft(const Draft& draft, const EditorKey& key);
    QCoro::Task<void> applyPreset(Preset preset, bool stagesLocalConnection);
    void initializeDefaultPreset();
    QCoro::Task<bool> commitUnifiedWindowDrafts();
    // The draft of a preset without a saved connector.
    Draft presetDefaultDraft(Preset preset) const;

    // The connector actions and the connector configuration.
    QString saveConnectorButtonTitle() const;
    QString actionSafetyCopy() const;
    bool showsSaveButton() const;
    bool showsSafetyNote() const;
    QCoro::Task<void> saveConnector();
    QCoro::Task<void> testConnector(VoiceWorkflowConnectorConfig connector);
    QCoro::Task<void> deleteConnector(VoiceWorkflowConnectorConfig connector);
    void resetPreferences();
    bool connectorEnabled(const VoiceWorkflowConnectorConfig& connector) const;
    void setConnectorEnabled(const VoiceWorkflowConnectorConfig& connector, bool isEnabled);
    VoiceWorkflowConnectorConfig connectorConfig(
        const Draft& draft, Preset preset, std::optional<ConnectedAppTransportKind> connectedAppTransport = std::nullopt) const;
    static bool connectorMatchesPreset(const VoiceWorkflowConnectorConfig& connector, Preset preset);
    static bool connectorNameContainsAnyOf(const VoiceWorkflowConnectorConfig& connector, const QStringList& words);
    // The secret a draft of the preset commits and tests with; none when the stored one could
    // not be read and nothing was typed, so that the stored one is left alone.
    static std::optional<QString> draftSecret(const Draft& draft, Preset preset);
    // The Flomo MCP endpoint every Flomo connector carries.
    static QString flomoMCPEndpoint();

    // Notion inbox lookup, clipboard fills and the servers import.
    struct ClipboardText {
        std::optional<QString> text;
        // More than any paste takes in: refused unread.
        bool tooLarge = false;
    };
    ClipboardText trimmedClipboardText() const;
    // What a paste that found nothing to take says: the clipboard held more than a paste takes
    // in, or no text at all.
    QString clipboardRefusal(const ClipboardText& pasted) const;
    // Starts the lookup of the parents the editor's Notion connector reaches; false when one
    // runs or the recovery is no longer served. The task keeps its generation; a late answer
    // changes nothing the current lookup owns.
    bool startNotionInboxLookup(const VoiceWorkflowConnectorConfig& connector);
    QCoro::Task<void> applySmartPasteSuggestion(VoiceWorkflowSmartPasteSuggestion suggestion);
    void applySmartPasteSuggestionFields(const VoiceWorkflowSmartPasteSuggestion& suggestion);
    QCoro::Task<void> applyMCPServerImportCandidate(VoiceWorkflowMCPServerImportCandidate candidate);
    void applyMCPServerImportCandidateFields(const VoiceWorkflowMCPServerImportCandidate& candidate);
    // True when the clipboard's text filled the field; the status says which.
    bool pasteBearerTokenFromClipboard();
    QCoro::Task<void> smartPasteFromClipboard();
    QCoro::Task<void> importMCPServersJSONFromClipboard();
    QCoro::Task<void> parseMCPServersImportText(bool applySingleCandidate);
    void setMCPServerImportText(const QString& text);
    QString mcpServerImportSkipMessage(const VoiceWorkflowMCPServerImportSkip& skip) const;

    // The app connection grid: each listed preset's card and the count of connected ones.
    struct AppCard {
        bool isConnected = false;
        bool isEnabled = false;
    };
    AppCard appCard(Preset preset) const;
    QString connectionSummaryText() const;
    // A card press: Flomo's transport as the user chose it (else its first enabled connector's),
    // then the preset, a desktop application staged as connected.
    QCoro::Task<void> selectAppCard(Preset preset);
    // The setup page was opened outside: a hosting recovery is told.
    void externalSettingsOpened();

    // The learned intent preferences: listed by category, staged clears and resets hidden.
    QList<MCPIntentPreference> visibleIntentPreferences() const;
    QString intentPreferenceDestinationName(const MCPIntentPreference& preference) const;
    QString intentPreferencesTitle() const;
    // The count beside the title; empty for an empty list.
    QString intentPreferencesCount() const;
    QString intentPreferencesEmptyNote() const;
    QString intentPreferenceHits(const MCPIntentPreference& preference) const;
    // Where a preference sends its intent: the destination's name and what is done there.
    QString intentPreferenceRoute(const MCPIntentPreference& preference) const;
    QString intentPreferenceClearTitle() const;
    void clearIntentPreferenceCategory(VoiceWorkflowIntentCategory category);

    // The guided Notion setup above the editor: shown for Notion outside a recovery and the
    // studio; "connected" counts a staged Notion draft as well as a saved connector.
    bool showsGuidedProviderPanel() const;
    bool guidedProviderIsConnected() const;
    QString guidedProviderTitle() const;
    QString guidedProviderBadgeText() const;
    QString guidedProviderSummary() const;
    QStringList guidedProviderSteps() const;
    QString guidedProviderIntegrationsButtonTitle() const;
    QString guidedProviderConnectionsButtonTitle() const;

    // The notice closing the remote server's section: its feature cannot create through a
    // custom server yet. Shown for the remote server's preset outside a recovery.
    bool showsCapabilityProfilePanel() const;
    QString capabilityProfileNotice() const;

    // Flomo's two connections: the saved one of each transport (the first in list order; one
    // saved without a transport counts as MCP), its status word, the default the executor
    // would pick among the usable ones, and the texts of the transport panel.
    std::optional<VoiceWorkflowConnectorConfig> flomoConnector(ConnectedAppTransportKind transport) const;
    static bool flomoConnectionIsUsable(const std::optional<VoiceWorkflowConnectorConfig>& connection);
    std::optional<ConnectedAppTransportKind> effectiveFlomoDefaultTransport() const;
    QString flomoConnectionStatus(const std::optional<VoiceWorkflowConnectorConfig>& connection) const;
    QString flomoConnectionMethodLabel() const;
    QString flomoTransportDetail() const;
    QString flomoDefaultLabel() const;
    QString flomoUseDefaultLabel() const;
    // The credential input's title and placeholder: Flomo's follow its transport, every other
    // preset's are its own.
    QString flomoCredentialLabel() const;
    QString flomoCredentialPlaceholder() const;
    // The transport picker is locked while one Flomo connection is being repaired, and in the
    // studio while its connection has unsaved changes or is saved or tested.
    bool flomoTransportPickerLocked() const;
    bool flomoUseDefaultDisabled() const;
    // Makes the edited transport Flomo's default; the editor's draft is untouched.
    void useSelectedFlomoTransportByDefault();

    // The Notion Inbox panel: an Inbox counts as set only with a known parent type and an id;
    // the line shown when a lookup found nothing; and the choice of one candidate, into the
    // draft in staged editing, stored on the saved connector at once otherwise.
    static bool notionInboxIsSet(const std::optional<VoiceWorkflowNotionInbox>& inbox);
    static bool notionInboxIsPage(const VoiceWorkflowNotionInbox& inbox);
    QString notionInboxEmptyText() const;
    void chooseNotionInbox(const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowNotionInbox& inbox);

    // Asks the keyring again for the stored secret of the editor's saved connector when it
    // could not be read before and nothing was typed in its place (the host calls this when
    // its window becomes active again, as after the keyring was unlocked elsewhere). Once it
    // answers, the secret stands in the editor and in its baseline, the other edits stay.
    QCoro::Task<void> refreshUnreadStoredSecret();

    // Tests count the keyring reads the drafts needed.
    int secretReads() const { return m_secretReads; }

signals:
    void changed();

private:
    void askForDesktopHandlers();
    void reactToChanges();
    void setSaving(bool value);
    void setTestingConnector(bool value);
    EditorKey keyFor(Preset preset) const;
    Draft savedConnectorDraft(const VoiceWorkflowConnectorConfig& connector, const MCPSettingsConnectorOperations::SecretRead* secret) const;
    QCoro::Task<MCPSettingsConnectorOperations::SecretRead> readSecretOf(QUuid connectorID);
    QCoro::Task<void> runNotionInboxLookup(QUuid generation, VoiceWorkflowConnectorConfig lookedUp, Preset preset, Draft draft,
        std::optional<VozudiRidiConnectionRecoveryRequest> request, CancellationToken cancellation);
    void setStatus(const QString& chinese, const QString& english);

    MCPSettingsConnectorOperations& m_operations;
    Inputs m_inputs;
    MCPSettingsViewState m_state;
    // What the change handlers last saw.
    std::optional<Draft> m_observedDraft;
    bool m_observedStudioHasChanges = false;
    int m_secretReads = 0;
    std::optional<bool> m_thingsHandler;
    int m_handlerQuestion = 0;
    bool m_refreshingUnreadSecret = false;
};

} // namespace venkal
