#include "tools/uicheck/uicheck_connection_settings_views.h"

#include "connector-settings/studio/mcp_settings_studio_operations.h"
#include "connector-settings/studio/mcp_settings_studio_widget.h"
#include "connector-settings/studio/studio_intent_preferences_model.h"
#include "connector-settings/studio/studio_intent_preferences_widget.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/mcp_settings_view_widget.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "tests/connectors/settings/mcp_settings_fake_operations.h"
#include "app/workflows/voice_command_preview_flow_host.h"
#include "tools/uicheck/uicheck_shell_views.h"
#include "tools/uicheck/uicheck_voice_command_views.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/settings/settings_building_blocks.h"
#include "voice-command-flow/voice_command_preview_flow.h"
#include "voice-command-panel/connect/vozudi_ridi_connection_settings_window.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QTimer>
#include <QLineEdit>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

namespace venkal::uicheck {

namespace {

using Kind = VoiceWorkflowConnectorKind;

VoiceWorkflowConnectorConfig uicheckConnector(Kind kind, const QString& name, bool enabled = true)
{
    VoiceWorkflowConnectorConfig made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.displayName = name;
    made.isEnabled = enabled;
    made.createdAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    made.updatedAt = made.createdAt;
    return made;
}

// The program's answer to the preview flow, signed in as `uid`: the sample hub has no account,
// and a recovery request is current only for the account its preview was made for.
class UicheckSignedInFlowHost final : public VoiceCommandPreviewFlowHost {
public:
    UicheckSignedInFlowHost(std::unique_ptr<VoiceCommandPreviewFlowHost> inner, QString uid)
        : m_inner(std::move(inner))
        , m_uid(std::move(uid))
    {
    }
    HubPanelState& panels() override { return m_inner->panels(); }
    std::optional<QString> signedInUID() const override { return m_uid; }
    bool isGuestSignedIn() const override { return false; }
    std::optional<QString> firebaseDataNamespace() const override { return m_inner->firebaseDataNamespace(); }
    bool isInternalTestMode() const override { return false; }
    InterfaceLanguage interfaceLanguage() const override { return m_inner->interfaceLanguage(); }
    std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const override { return m_inner->expressionAgent(id); }
    QList<VoiceWorkflowConnectorConfig> savedVoiceWorkflowConnectors() const override { return m_inner->savedVoiceWorkflowConnectors(); }
    void logEvent(const QString&, const AnalyticsParameters&) override { }
    void setStatusMessage(const QString&) override { }
    void hideStatusHUD() override { }
    void showStatusNotice(const QString&) override { }
    bool isVoiceTaskActive() const override { return false; }
    std::optional<PreviewPreparation> homeSavingsPreviewPreparation() const override { return std::nullopt; }
    void setHomeSavingsPreviewPreparation(std::optional<PreviewPreparation>) override { }
    bool recordPreviewCompletion(const QString&, const QList<VoiceCommandEffectState>&, const std::optional<QUuid>&, const QDateTime&) override
    {
        return false;
    }
    void recordHomeSavings(const HomeSavingsV1::Observation&, const HomeWorkflowActivityProjectionScope&) override { }

private:
    std::unique_ptr<VoiceCommandPreviewFlowHost> m_inner;
    QString m_uid;
};

// The view's operations and coordinator live as long as the host.
struct UicheckConnectionSettings : QObject {
    MCPSettingsFakeOperations operations;
    StarterPackSettingsSaveCoordinator coordinator;
};

// The studio's preferences over a fixed account: one remembered note destination and the
// destinations offered for notes.
class UicheckStudioPreferences final : public StudioIntentPreferencesOperations {
public:
    QList<VoiceWorkflowConnectorConfig> saved;
    InterfaceLanguage language = InterfaceLanguage::english;
    QList<StudioPreferenceOption> offered;
    QHash<StudioPreferenceOption, QString> labels;
    QList<VoiceCommandStoredAppPreference> stored;
    const VoiceCommandCapabilityProfileScope scope { QStringLiteral("uicheck"), QStringLiteral("live") };

    QList<VoiceWorkflowConnectorConfig> connectors() const override { return saved; }
    InterfaceLanguage interfaceLanguage() const override { return language; }
    std::optional<VoiceCommandCapabilityProfileScope> currentScope() const override { return scope; }
    std::optional<StudioPreferenceCatalog> localCatalog() override { return StudioPreferenceCatalog { scope, {}, {}, stored }; }
    QCoro::Task<std::optional<StudioPreferenceCatalog>> loadCatalog(CancellationToken) override
    {
        co_return StudioPreferenceCatalog { scope, offered, labels, stored };
    }
    QCoro::Task<std::optional<StudioPreferenceCatalog>> setPreference(
        StudioPreferenceOption, VoiceCommandOutcomeKind, VoiceCommandCapabilityProfileScope, CancellationToken) override
    {
        co_return std::nullopt;
    }
    void clearStoredPreference(const VoiceCommandAppPreferenceKey&) override { }
    void observe(QObject*, std::function<void()>) override { }
};

struct UicheckConnectionStudio : QObject {
    MCPSettingsFakeOperations operations;
    StarterPackSettingsSaveCoordinator coordinator;
    UicheckStudioPreferences preferences;
};

} // namespace

void connectionStudioView(QWidget* host, const QString& language, ConnectionStudioSample sample)
{
    auto* owner = new UicheckConnectionStudio;
    owner->setParent(host);
    owner->operations.language = uicheckLanguage(language);
    owner->preferences.language = owner->operations.language;
    const VoiceWorkflowConnectorConfig tasks = uicheckConnector(Kind::appleReminders, QString());
    const VoiceWorkflowConnectorConfig vault = uicheckConnector(Kind::obsidianVault, QStringLiteral("Obsidian"), false);
    owner->operations.saved = { tasks, vault };
    owner->preferences.saved = owner->operations.saved;
    const QString vaultID = vault.id.toString(QUuid::WithoutBraces);
    const StudioPreferenceOption inbox { VoiceCommandOutcomeKind::note, QStringLiteral("obsidian.note"), QStringLiteral("obsidian"),
        vaultID, QStringLiteral("r1"), QStringLiteral("inbox") };
    StudioPreferenceOption journal = inbox;
    journal.targetToken = QStringLiteral("journal");
    owner->preferences.offered = { inbox, journal };
    owner->preferences.labels = { { inbox, QStringLiteral("Obsidian · Inbox") }, { journal, QStringLiteral("Obsidian · Journal") } };
    VoiceCommandStoredAppPreference remembered;
    remembered.key = { owner->preferences.scope.accountScope, owner->preferences.scope.environment, VoiceCommandOutcomeKind::note,
        VoiceCommandPreferenceContext::default_ };
    remembered.profileID = inbox.profileID;
    remembered.connectorID = inbox.connectorID;
    remembered.connectorInstanceID = inbox.connectorInstanceID;
    remembered.capabilityRevision = inbox.capabilityRevision;
    remembered.targetToken = inbox.targetToken;
    remembered.selectionMode = VoiceCommandPreferenceSelectionMode::explicit_;
    owner->preferences.stored = { remembered };

    MCPSettingsViewModel::Inputs inputs;
    inputs.presentation = MCPSettingsPresentation::studio;
    inputs.saveCoordinator = &owner->coordinator;
    inputs.clipboardText = [] { return std::optional<QString>(); };
    auto* model = new MCPSettingsViewModel(owner->operations, std::move(inputs), owner);
    auto* studio = new MCPSettingsStudioOperations(*model, {}, owner);
    model->initializeSettingsView();
    QCoro::waitFor(model->applyPreset(MCPSettingsConnectorPreset::appleReminders, false));
    auto* view = new MCPSettingsStudioWidget(*model, *studio, &owner->preferences, host);
    view->setFixedSize(900, 660);
    static_cast<QBoxLayout*>(host->layout())->addWidget(view, 0, Qt::AlignHCenter);
    view->show();
    QCoreApplication::processEvents();
    switch (sample) {
    case ConnectionStudioSample::apps: break;
    case ConnectionStudioSample::testing:
        model->mutableState().isTestingConnector = true;
        model->stateChanged();
        break;
    case ConnectionStudioSample::unsavedDialog:
        QCoro::waitFor(model->applyPreset(MCPSettingsConnectorPreset::obsidian, false));
        model->setEndpointOrWebhook(QStringLiteral("/home/me/Vault"));
        view->selectPreset(MCPSettingsConnectorPreset::todoist);
        break;
    case ConnectionStudioSample::preferences:
        view->showPreferences(true);
        QCoreApplication::processEvents();
        if (StudioIntentPreferencesWidget* preferences = view->preferences()) {
            preferences->model().openPicker(VoiceCommandOutcomeKind::note);
            QCoreApplication::processEvents();
        }
        break;
    }
    QCoreApplication::processEvents();
}

void connectionSettingsWindowView(QWidget* host, const QString& language, ConnectionSettingsWindowSample sample)
{
    struct WindowOwner : QObject {
        MCPSettingsFakeOperations operations;
        std::unique_ptr<VoiceCommandPreviewFlowHost> flowHost;
    };
    auto* owner = new WindowOwner;
    owner->setParent(host);
    const InterfaceLanguage interfaceLanguage = uicheckLanguage(language);
    owner->operations.language = interfaceLanguage;
    VoiceWorkflowConnectorConfig server = uicheckConnector(Kind::remoteMCP, QStringLiteral("Team tools"));
    server.endpointURLString = QStringLiteral("https://mcp.example.org/mcp");
    owner->operations.saved = { server };
    owner->operations.commitSucceeds = sample != ConnectionSettingsWindowSample::failed;
    VozudiRidiConnectionRecoveryRequest request;
    request.request = QUuid::createUuid();
    VoiceCommandPreviewFlow::Dependencies dependencies;
    if (sample == ConnectionSettingsWindowSample::expired) {
        // No preview offers this request any more: the window shows it expired.
        owner->flowHost = makeVoiceCommandPreviewFlowHost(uicheckSampleHub(interfaceLanguage));
    } else {
        // The voice-command panel's preview, its event waiting for the server, whose recovery is
        // the one the panel offers.
        owner->flowHost = std::make_unique<UicheckSignedInFlowHost>(
            makeVoiceCommandPreviewFlowHost(uicheckSampleHub(interfaceLanguage)), QStringLiteral("account"));
        VoiceCommandPreviewPlan plan = uicheckSamplePreviewPlan();
        VoiceCommandPreviewOutcome& waiting = plan.outcomes[2];
        waiting.availability.action = QStringLiteral("connect_app");
        waiting.availability.recoveryOptions
            = { { QStringLiteral("mcp"), server.id.toString(QUuid::WithoutBraces), QStringLiteral("connect_app") } };
        auto store = std::make_shared<VoiceCommandPreviewStore>(nullptr);
        VoiceCommandPreviewFormattingContext formatting;
        formatting.sourceContext = VoiceCommandPreviewSourceContext { QDateTime::currentDateTimeUtc(), QStringLiteral("UTC"),
            QStringLiteral("en"), QStringLiteral("en_US") };
        store->load(plan, QStringLiteral("account"), QStringLiteral("live"), std::nullopt, formatting, QDateTime::currentDateTimeUtc());
        if (const auto begun = store->beginConnectionRecovery(waiting.outcomeID)) {
            request = *begun;
            owner->flowHost->panels().setVozudiRidiConnectionRecoveryRequest(request);
        }
        dependencies.store = store;
    }
    auto* flow = new VoiceCommandPreviewFlow(*owner->flowHost, std::move(dependencies), owner);
    auto* window = new VozudiRidiConnectionSettingsWindow(*flow, owner->operations, request,
        VozudiRidiConnectionSettingsFocus::Option { Kind::remoteMCP, server.id }, interfaceLanguage, {}, host);
    // Drawn inside the picture rather than as a window of its own.
    window->setWindowFlags(Qt::Widget);
    window->setFixedSize(760, 680);
    static_cast<QBoxLayout*>(host->layout())->addWidget(window, 0, Qt::AlignHCenter);
    window->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (sample == ConnectionSettingsWindowSample::expired)
        return;
    // The embedded view loads the focused server once it is shown, which the picture's window
    // does after this: the edit (and the refused save) follow then.
    const bool fails = sample == ConnectionSettingsWindowSample::failed;
    auto* loaded = new QTimer(window);
    loaded->setInterval(20);
    QObject::connect(loaded, &QTimer::timeout, window, [window, loaded, fails, attemptsLeft = 100]() mutable {
        if (!window->isInitialized() && --attemptsLeft > 0)
            return;
        loaded->stop();
        loaded->deleteLater();
        if (MCPSettingsViewModel* settings = window->settings()) {
            settings->setEndpointOrWebhook(QStringLiteral("https://mcp.example.org/v2/mcp"));
            settings->stateChanged();
        }
        if (fails)
            QCoro::connect(window->save(), window, [] {});
    });
    loaded->start();
}

void connectionSettingsView(QWidget* host, const QString& language, ConnectionSettingsSample sample)
{
    auto* owner = new UicheckConnectionSettings;
    owner->setParent(host);
    MCPSettingsFakeOperations& operations = owner->operations;
    operations.language = uicheckLanguage(language);
    const VoiceWorkflowConnectorConfig notes = uicheckConnector(Kind::appleNotes, QString());
    const VoiceWorkflowConnectorConfig todoist = uicheckConnector(Kind::todoistAPI, QStringLiteral("Todoist"), false);
    VoiceWorkflowConnectorConfig notion = uicheckConnector(Kind::notionAPI, QStringLiteral("Team Notion"));
    notion.notionInbox = VoiceWorkflowNotionInbox { QStringLiteral("database_id"), QStringLiteral("db-1"), QStringLiteral("Inbox"), std::nullopt };
    VoiceWorkflowConnectorConfig webhook = uicheckConnector(Kind::flomoMCP, QStringLiteral("Flomo"));
    webhook.connectedAppTransport = ConnectedAppTransportKind::webhook;
    VoiceWorkflowConnectorConfig flomoMCP = uicheckConnector(Kind::flomoMCP, QStringLiteral("Flomo MCP"), false);
    flomoMCP.connectedAppTransport = ConnectedAppTransportKind::mcp;
    operations.saved = { notes, todoist, notion };
    operations.storeSecret(todoist.id, QStringLiteral("uicheck-todoist-token"));
    operations.storeSecret(notion.id, QStringLiteral("secret_uicheck"));

    MCPSettingsViewModel::Inputs inputs;
    inputs.presentation = MCPSettingsPresentation::embedded;
    inputs.saveCoordinator = &owner->coordinator;
    inputs.clipboardText = [] { return std::optional<QString>(); };
    switch (sample) {
    case ConnectionSettingsSample::formSection: {
        inputs.presentation = MCPSettingsPresentation::formSection;
        inputs.saveCoordinator = nullptr;
        MCPIntentPreference preference;
        preference.intentCategory = VoiceWorkflowIntentCategory::task;
        preference.mcpServerID = todoist.id.toString(QUuid::WithoutBraces);
        preference.toolName = QStringLiteral("todoist.create_task");
        preference.lastUsedAt = notes.createdAt;
        preference.hitCount = 4;
        operations.preferences = { preference };
        operations.status = operations.language == InterfaceLanguage::chinese ? QStringLiteral("已保存连接。")
                                                                             : QStringLiteral("Connection saved.");
        operations.statusSuccess = true;
        break;
    }
    case ConnectionSettingsSample::notionFocus:
        inputs.recoveryFocus = VozudiRidiConnectionSettingsFocus::Option { Kind::notionAPI, notion.id };
        inputs.recoveryRequest = VozudiRidiConnectionRecoveryRequest {};
        break;
    case ConnectionSettingsSample::remoteImport:
    case ConnectionSettingsSample::flomo:
    case ConnectionSettingsSample::notionGuided:
    case ConnectionSettingsSample::notionGuidedConnected:
    case ConnectionSettingsSample::remoteNotice: break;
    }
    if (sample == ConnectionSettingsSample::flomo)
        operations.saved = { notes, webhook, flomoMCP };
    if (sample == ConnectionSettingsSample::notionGuided)
        operations.saved = { notes, todoist };

    auto* model = new MCPSettingsViewModel(operations, std::move(inputs), owner);
    auto* view = new MCPSettingsViewWidget(*model, host);
    view->setFixedWidth(640);
    QWidget* shown = view;
    // The form stands on the Settings page as one of its sections, under that section's heading.
    if (sample == ConnectionSettingsSample::formSection) {
        auto* section = new SettingsSectionWidget(model->sectionTitle(), "link"_symbol, std::nullopt, view, host);
        section->setObjectName(QStringLiteral("settings-section-connections-card"));
        shown = section;
    }
    static_cast<QBoxLayout*>(host->layout())->addWidget(shown, 0, Qt::AlignHCenter);
    shown->show();
    QCoreApplication::processEvents();
    if (sample == ConnectionSettingsSample::formSection)
        QCoro::waitFor(model->applyPreset(MCPSettingsConnectorPreset::todoist, false));
    if (sample == ConnectionSettingsSample::remoteImport) {
        QCoro::waitFor(model->applyPreset(MCPSettingsConnectorPreset::customMCP, false));
        model->setMCPServerImportText(QStringLiteral(
            "{\"mcpServers\": {\"team_docs\": {\"url\": \"https://mcp.example.org/mcp\", \"headers\": {\"Authorization\": "
            "\"Bearer sk-uicheck\"}}, \"local_files\": {\"command\": \"npx\", \"args\": [\"files-server\"]}}}"));
        QCoro::waitFor(model->parseMCPServersImportText(true));
    }
    if (sample == ConnectionSettingsSample::notionGuided || sample == ConnectionSettingsSample::notionGuidedConnected)
        QCoro::waitFor(model->applyPreset(MCPSettingsConnectorPreset::notion, false));
    if (sample == ConnectionSettingsSample::remoteNotice)
        QCoro::waitFor(model->applyPreset(MCPSettingsConnectorPreset::customMCP, false));
    if (sample == ConnectionSettingsSample::flomo) {
        model->setSelectedFlomoTransport(ConnectedAppTransportKind::webhook);
        QCoro::waitFor(model->applyPreset(MCPSettingsConnectorPreset::flomo, false));
    }
    QCoreApplication::processEvents();
}

} // namespace venkal::uicheck
