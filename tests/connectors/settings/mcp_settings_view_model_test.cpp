// The connection settings view's model over a recorder of the application state's operations
// and an in-memory keyring: presets, the two modes, staged drafts, the one commit and the
// connector actions.

#include "connector-settings/view/mcp_settings_connector_preset.h"
#include "connector-settings/view/mcp_settings_text_table.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "tests/connectors/settings/mcp_settings_fake_operations.h"
#include "tests/support/runner/test_wait.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Preset = MCPSettingsConnectorPreset;
using Kind = VoiceWorkflowConnectorKind;
using Draft = MCPSettingsConnectorDraft;
using EditorKey = MCPSettingsConnectorEditorKey;
using Presentation = MCPSettingsPresentation;
using Transport = ConnectedAppTransportKind;
using testing::resultOf;
using testing::waitUntil;

VoiceWorkflowConnectorConfig savedConnector(Kind kind, const QString& name = QString(), QString endpoint = QString())
{
    VoiceWorkflowConnectorConfig made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.displayName = name;
    made.endpointURLString = std::move(endpoint);
    made.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    made.updatedAt = made.createdAt;
    return made;
}

// One settings view over the recorder, shown as the test asks.
struct SettingsRig {
    MCPSettingsFakeOperations operations;
    StarterPackSettingsSaveCoordinator coordinator;
    std::unique_ptr<MCPSettingsViewModel> model;
    int recoveryReadies = 0;

    void make(Presentation presentation, bool withCoordinator = true,
        std::optional<VozudiRidiConnectionSettingsFocus::Option> focus = std::nullopt)
    {
        MCPSettingsViewModel::Inputs inputs;
        inputs.presentation = presentation;
        if (withCoordinator)
            inputs.saveCoordinator = &coordinator;
        inputs.recoveryFocus = std::move(focus);
        if (inputs.recoveryFocus)
            inputs.recoveryRequest = VozudiRidiConnectionRecoveryRequest {};
        inputs.onRecoveryReady = [this] { ++recoveryReadies; };
        model = std::make_unique<MCPSettingsViewModel>(operations, std::move(inputs));
    }
    // Shown, with the first preset's draft in the editor.
    void show()
    {
        model->initializeSettingsView();
        if (model->isUnifiedSaveMode()) {
            ASSERT_TRUE(waitUntil([&] { return model->editorHoldsCurrentKey(); }, "the first draft in the editor"));
        }
    }
    void choose(Preset preset, bool stagesLocalConnection = false)
    {
        resultOf(model->applyPreset(preset, stagesLocalConnection));
    }
    bool commit() { return resultOf(model->commitUnifiedWindowDrafts()); }
};

TEST(MCPSettingsConnectorPreset, TheListedPresetsTheirKindsAndTheirPages)
{
    const auto& listed = mcp_settings_preset::allCases();
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed.front(), Preset::appleNotes);
    EXPECT_EQ(listed.back(), Preset::customMCP);
    for (Preset unlisted : { Preset::gmail, Preset::googleCalendar, Preset::slack, Preset::linear })
        EXPECT_EQ(std::find(listed.begin(), listed.end(), unlisted), listed.end()) << mcp_settings_preset::id(unlisted).toStdString();

    EXPECT_EQ(mcp_settings_preset::fromRawValue(QStringLiteral("googleCalendar")), Preset::googleCalendar);
    EXPECT_FALSE(mcp_settings_preset::fromRawValue(QStringLiteral("Flomo")));
    EXPECT_FALSE(mcp_settings_preset::fromRawValue(QStringLiteral("google_calendar")));

    EXPECT_EQ(mcp_settings_preset::presetForKind(Kind::gmailAPI), Preset::customMCP) << "gmail is not listed";
    EXPECT_EQ(mcp_settings_preset::presetForKind(Kind::googleCalendarAPI), Preset::customMCP);
    EXPECT_EQ(mcp_settings_preset::presetForKind(Kind::thingsURLScheme), Preset::things);
    EXPECT_EQ(mcp_settings_preset::presetForKind(Kind::remoteMCP), Preset::customMCP);

    for (int index = 0; index <= int(Preset::customMCP); ++index) {
        const auto preset = Preset(index);
        const bool hasPage = !(preset == Preset::obsidian || mcp_settings_preset::isLocalApp(preset) || preset == Preset::customMCP)
            || preset == Preset::things;
        EXPECT_EQ(mcp_settings_preset::setupURL(preset).has_value(), hasPage) << mcp_settings_preset::id(preset).toStdString();
        EXPECT_EQ(mcp_settings_preset::officialIconResourceName(preset).has_value(), preset != Preset::customMCP);
    }
    EXPECT_EQ(mcp_settings_preset::setupURL(Preset::notion)->path(), QStringLiteral("/guides/get-started/personal-access-tokens"));
    EXPECT_EQ(mcp_settings_preset::brandColor(Preset::flomo), QColor(53, 211, 125));
}

TEST(MCPSettingsConnectorPreset, TextsFollowTheInterfaceLanguage)
{
    struct Case {
        QString (*text)(Preset, InterfaceLanguage);
        Preset preset;
        InterfaceLanguage language;
        const char* expected;
    };
    const Case cases[] {
        { mcp_settings_preset::title, Preset::appleReminders, InterfaceLanguage::korean, "할 일" },
        { mcp_settings_preset::title, Preset::appleNotes, InterfaceLanguage::chinese, "笔记" },
        { mcp_settings_preset::title, Preset::appleMail, InterfaceLanguage::english, "Mail drafts" },
        { mcp_settings_preset::title, Preset::notion, InterfaceLanguage::chinese, "Notion" },
        { mcp_settings_preset::connectionMethodLabel, Preset::slack, InterfaceLanguage::french, "MCP avancé" },
        { mcp_settings_preset::endpointLabel, Preset::obsidian, InterfaceLanguage::german, "Obsidian-Vault-Ordner" },
        { mcp_settings_preset::setupButtonTitle, Preset::flomo, InterfaceLanguage::japanese, "Flomo を開く" },
        { mcp_settings_preset::endpointPlaceholder, Preset::things, InterfaceLanguage::spanish, "things:///add" },
        // The custom server's name and its address field are words of the language too.
        { mcp_settings_preset::title, Preset::customMCP, InterfaceLanguage::japanese, "カスタム" },
        { mcp_settings_preset::title, Preset::customMCP, InterfaceLanguage::french, "Personnalisée" },
        { mcp_settings_preset::endpointLabel, Preset::customMCP, InterfaceLanguage::japanese, "MCP エンドポイント URL" },
        { mcp_settings_preset::endpointLabel, Preset::linear, InterfaceLanguage::chinese, "MCP 端点 URL" },
        { mcp_settings_preset::endpointLabel, Preset::customMCP, InterfaceLanguage::french, "URL du point de terminaison MCP" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text(c.preset, c.language), QString::fromUtf8(c.expected)) << c.expected;
    // The mail hint is the voice-command text and names this desktop's mail, not another system's.
    const QString mail = mcp_settings_preset::setupHint(Preset::appleMail, InterfaceLanguage::english);
    EXPECT_EQ(mail, mcp_settings_preset::endpointPlaceholder(Preset::appleMail, InterfaceLanguage::english));
    EXPECT_FALSE(mail.contains(QStringLiteral("System Settings")));
}

TEST(MCPSettingsConnectorDraft, ConnectionDetailsAndKeys)
{
    Draft a;
    a.connectorID = QUuid::createUuid();
    a.bearerToken = QStringLiteral("tok");
    Draft b = a;
    b.isEnabled = false;
    b.validatedAt = QDateTime::currentDateTimeUtc();
    b.notionInbox = VoiceWorkflowNotionInbox { QStringLiteral("page"), QStringLiteral("1"), QStringLiteral("Inbox"), std::nullopt };
    EXPECT_FALSE(b.connectionDetailsDiffer(a));
    EXPECT_FALSE(b == a);
    b = a;
    b.bearerToken = QStringLiteral("tok\n");
    EXPECT_FALSE(b.connectionDetailsDiffer(a));
    b.bearerToken = QStringLiteral("TOK");
    EXPECT_TRUE(b.connectionDetailsDiffer(a));
    b = a;
    b.transport = VoiceWorkflowTransport::sse;
    EXPECT_TRUE(b.connectionDetailsDiffer(a));

    EXPECT_FALSE((EditorKey { Preset::flomo, Transport::webhook } == EditorKey { Preset::flomo, Transport::mcp }));
    EXPECT_TRUE((EditorKey { Preset::notion, std::nullopt } == EditorKey { Preset::notion, std::nullopt }));
    QList<EditorKey> keys { { Preset::flomo, Transport::webhook }, { Preset::appleNotes, std::nullopt },
        { Preset::flomo, Transport::mcp }, { Preset::appleCalendar, std::nullopt }, { Preset::flomo, std::nullopt },
        { Preset::appleMail, std::nullopt } };
    std::sort(keys.begin(), keys.end(), &EditorKey::commitsBefore);
    const QList<EditorKey> ordered { { Preset::appleCalendar, std::nullopt }, { Preset::appleMail, std::nullopt },
        { Preset::appleNotes, std::nullopt }, { Preset::flomo, std::nullopt }, { Preset::flomo, Transport::mcp },
        { Preset::flomo, Transport::webhook } };
    EXPECT_EQ(keys, ordered);

    VoiceWorkflowConnectorConfig webhook = savedConnector(Kind::flomoMCP);
    webhook.isEnabled = false;
    const VoiceWorkflowConnectorConfig mcp = savedConnector(Kind::flomoMCP);
    const FlomoAppConnectionPresentation both({ webhook, mcp });
    EXPECT_TRUE(both.isConnected);
    EXPECT_TRUE(both.isEnabled);
    const FlomoAppConnectionPresentation none({});
    EXPECT_FALSE(none.isConnected || none.isEnabled);
}

TEST(MCPSettingsTextTable, OwnRowsTheStudioMapTheCatalogThenEnglish)
{
    struct Case {
        const char* chinese;
        const char* english;
        InterfaceLanguage language;
        Presentation presentation;
        const char* expected;
    };
    const Case cases[] {
        { "删除连接", "Delete", InterfaceLanguage::english, Presentation::embedded, "Delete" },
        { "删除连接", "Delete", InterfaceLanguage::chinese, Presentation::embedded, "删除连接" },
        { "删除连接", "Delete", InterfaceLanguage::japanese, Presentation::embedded, "削除" },
        { "应用", "App", InterfaceLanguage::portuguese, Presentation::embedded, "App" },
        { "保存中", "Saving", InterfaceLanguage::german, Presentation::embedded, "Speichern" },
        { "保存连接", "Save Connector", InterfaceLanguage::german, Presentation::embedded, "Verbindung speichern" },
        { "管理 Connections", "Manage Connections", InterfaceLanguage::english, Presentation::studio, "Manage access" },
        { "管理 Connections", "Manage Connections", InterfaceLanguage::english, Presentation::formSection, "Manage Connections" },
        { "选择 Inbox", "Choose Inbox", InterfaceLanguage::chinese, Presentation::studio, "选择收集箱" },
        { "测试连接", "Test connection", InterfaceLanguage::german, Presentation::embedded, "Verbindung testen" },
        { "没有", "A text nobody wrote down", InterfaceLanguage::korean, Presentation::embedded, "A text nobody wrote down" },
        { "粘贴", "paste", InterfaceLanguage::spanish, Presentation::embedded, "paste" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mcp_settings_text::localized(QString::fromUtf8(c.chinese), QString::fromUtf8(c.english), c.language, c.presentation),
            QString::fromUtf8(c.expected))
            << c.english;
    }
}

TEST(MCPSettingsConnectorConfiguration, ThePresetOfASavedConnectorAndTheConnectorOfADraft)
{
    struct Match {
        Kind kind;
        const char* name;
        Preset preset;
    };
    const Match matches[] { { Kind::remoteMCP, "My GCal", Preset::googleCalendar }, { Kind::remoteMCP, "notion tools", Preset::notion },
        { Kind::remoteMCP, "", Preset::customMCP }, { Kind::notionAPI, "Anything", Preset::notion },
        { Kind::remoteMCP, "Team Slack", Preset::slack } };
    for (const Match& m : matches) {
        const VoiceWorkflowConnectorConfig connector = savedConnector(m.kind, QString::fromUtf8(m.name));
        for (int index = 0; index <= int(Preset::customMCP); ++index) {
            EXPECT_EQ(MCPSettingsViewModel::connectorMatchesPreset(connector, Preset(index)), Preset(index) == m.preset)
                << m.name << " / " << mcp_settings_preset::id(Preset(index)).toStdString();
        }
    }

    SettingsRig rig;
    rig.make(Presentation::embedded);
    Draft draft;
    draft.connectorID = QUuid::createUuid();
    draft.displayName = QStringLiteral("   ");
    draft.endpointOrWebhook = QStringLiteral(" https://mcp.example.org/mcp ");
    draft.isEnabled = false;
    draft.autoDispatchPersonalCapture = true;
    draft.createdAt = QDateTime::fromSecsSinceEpoch(5, QTimeZone::utc());
    const VoiceWorkflowConnectorConfig custom = rig.model->connectorConfig(draft, Preset::customMCP);
    EXPECT_EQ(custom.displayName, QStringLiteral("Remote MCP"));
    EXPECT_EQ(custom.endpointURLString, QStringLiteral("https://mcp.example.org/mcp"));
    EXPECT_FALSE(custom.autoDispatchPersonalCapture) << "a disabled connector dispatches nothing";
    EXPECT_EQ(custom.createdAt, draft.createdAt);
    EXPECT_GT(custom.updatedAt, draft.createdAt);
    EXPECT_EQ(rig.model->connectorConfig(draft, Preset::things).endpointURLString, QStringLiteral("things:///add"));
    EXPECT_EQ(rig.model->connectorConfig(draft, Preset::things).displayName, QStringLiteral("Things 3"));
    EXPECT_TRUE(rig.model->connectorConfig(draft, Preset::notion).endpointURLString.isEmpty());
    const VoiceWorkflowConnectorConfig flomo = rig.model->connectorConfig(draft, Preset::flomo, Transport::webhook);
    EXPECT_EQ(flomo.endpointURLString, MCPSettingsViewModel::flomoMCPEndpoint());
    EXPECT_EQ(flomo.connectedAppTransport, Transport::webhook);
}

TEST(MCPSettingsViewModel, DirectModeStagesNothingAndShowsTheSavedConnector)
{
    for (const auto& [presentation, withCoordinator] : { std::pair { Presentation::formSection, true },
             std::pair { Presentation::embedded, false }, std::pair { Presentation::studio, false } }) {
        SettingsRig rig;
        const VoiceWorkflowConnectorConfig todoist = savedConnector(Kind::todoistAPI, QStringLiteral("Tasks"));
        rig.operations.saved = { todoist };
        rig.operations.storeSecret(todoist.id, QStringLiteral("secret-token"));
        rig.make(presentation, withCoordinator);
        rig.show();
        EXPECT_FALSE(rig.model->isUnifiedSaveMode());
        EXPECT_FALSE(rig.coordinator.ownerID()) << "nothing registers";
        EXPECT_EQ(rig.model->state().displayName, QStringLiteral("Notes")) << "the default preset's name";
        rig.choose(Preset::todoist);
        EXPECT_EQ(rig.model->state().bearerToken, QStringLiteral("secret-token"));
        rig.model->setBearerToken(QStringLiteral("typed"));
        EXPECT_TRUE(rig.model->state().stagedDrafts.isEmpty());
        EXPECT_EQ(rig.model->connector(Preset::todoist), todoist);
        EXPECT_TRUE(rig.model->showsSaveButton());
        EXPECT_EQ(rig.model->showsSafetyNote(), presentation == Presentation::formSection);
        EXPECT_EQ(rig.model->saveConnectorButtonTitle(), QStringLiteral("Update Connector"));
        EXPECT_TRUE(rig.commit()) << "nothing staged";
        EXPECT_TRUE(rig.operations.commits.isEmpty());
    }
}

TEST(MCPSettingsViewModel, AFocusSelectsItsPresetAndTheSavedConnectorsTransport)
{
    SettingsRig rig;
    VoiceWorkflowConnectorConfig webhook = savedConnector(Kind::flomoMCP);
    webhook.connectedAppTransport = Transport::webhook;
    rig.operations.saved = { webhook };
    rig.make(Presentation::embedded, true, VozudiRidiConnectionSettingsFocus::Option { Kind::flomoMCP, webhook.id });
    EXPECT_EQ(rig.model->state().selectedFlomoTransport, Transport::mcp) << "before it appears, the focus's own transport";
    rig.show();
    EXPECT_EQ(rig.model->state().selectedPreset, Preset::flomo);
    EXPECT_EQ(rig.model->state().selectedFlomoTransport, Transport::webhook);
    EXPECT_EQ(rig.recoveryReadies, 1);
    EXPECT_EQ(rig.model->connector(Preset::flomo)->id, webhook.id);

    for (Kind kind : { Kind::remoteMCP, Kind::gmailAPI }) {
        SettingsRig other;
        other.make(Presentation::embedded, true, VozudiRidiConnectionSettingsFocus::Option { kind, QUuid::createUuid() });
        // A Gmail focus has no listed preset of its kind: the editor is never loaded for it.
        other.model->initializeSettingsView();
        EXPECT_EQ(other.model->state().selectedPreset, Preset::customMCP);
        EXPECT_FALSE(other.model->persistedConnector(Preset::customMCP)) << "the named connector is gone";
    }
}

TEST(MCPSettingsViewModel, StagedChangesCountEveryDifference)
{
    SettingsRig rig;
    const VoiceWorkflowConnectorConfig notes = savedConnector(Kind::appleNotes);
    rig.operations.saved = { notes };
    rig.make(Presentation::embedded);
    rig.show();
    EXPECT_EQ(rig.coordinator.ownerID(), rig.model->state().saveCoordinatorOwnerID);
    EXPECT_FALSE(rig.model->hasStagedSettingsChanges());
    EXPECT_FALSE(rig.coordinator.hasConnectorChanges());

    rig.model->resetPreferences();
    EXPECT_TRUE(rig.model->hasStagedSettingsChanges()) << "a staged preference reset alone";
    EXPECT_TRUE(rig.coordinator.hasConnectorChanges());
    EXPECT_EQ(rig.operations.status, QStringLiteral("Preferences will reset after Save settings."));
    rig.model->mutableState().pendingPreferenceReset = false;
    rig.model->publishUnifiedSaveState();
    EXPECT_FALSE(rig.coordinator.hasConnectorChanges());

    rig.model->mutableState().editorLastKnownToolCount = 3;
    rig.model->stateChanged();
    EXPECT_TRUE(rig.model->hasStagedSettingsChanges()) << "only the tool count differs";
    EXPECT_TRUE(rig.model->studioHasChanges());

    SettingsRig added;
    added.make(Presentation::embedded);
    added.show();
    added.model->mutableState().stagedDrafts.insert(EditorKey { Preset::obsidian, std::nullopt }, Draft {});
    EXPECT_TRUE(added.model->hasStagedSettingsChanges()) << "a key only staged";
}

TEST(MCPSettingsViewModel, TheCommitSendsEachChangeInKeyOrderAndTestsOnlyNewConnectionDetails)
{
    SettingsRig rig;
    const VoiceWorkflowConnectorConfig todoist = savedConnector(Kind::todoistAPI, QStringLiteral("Tasks"));
    const VoiceWorkflowConnectorConfig calendar = savedConnector(Kind::appleCalendar);
    rig.operations.saved = { todoist, calendar };
    rig.operations.storeSecret(todoist.id, QStringLiteral("old"));
    rig.make(Presentation::embedded);
    rig.show();

    rig.choose(Preset::todoist);
    rig.model->setConnectorEnabled(*rig.model->connector(Preset::todoist), false);
    EXPECT_FALSE(rig.model->state().autoDispatchPersonalCapture) << "switched off, it no longer dispatches";
    rig.choose(Preset::appleCalendar);
    rig.model->setBearerToken(QStringLiteral("ignored")); // no secret for a desktop calendar
    rig.choose(Preset::appleNotes, true); // a card press connects the notes program
    ASSERT_TRUE(rig.commit());
    ASSERT_EQ(rig.operations.commits.size(), 1);
    const MCPSettingsCommitCall& call = rig.operations.commits.front();
    ASSERT_EQ(call.mutations.size(), 3);
    EXPECT_EQ(call.mutations[0].connector.kind, Kind::appleCalendar);
    EXPECT_EQ(call.mutations[1].connector.kind, Kind::appleNotes);
    EXPECT_TRUE(call.mutations[1].requiresValidation) << "new";
    EXPECT_EQ(call.mutations[2].connector.kind, Kind::todoistAPI);
    EXPECT_FALSE(call.mutations[2].requiresValidation) << "only the switch changed";
    EXPECT_EQ(call.mutations[2].secret, QStringLiteral("old"));
    EXPECT_EQ(call.mutations[0].secret, QString());
    EXPECT_TRUE(std::holds_alternative<VoiceWorkflowConnectorSettingsMutationScope::ProductReplacement>(call.scope.value));
    EXPECT_TRUE(call.showsErrorHUD);
    EXPECT_FALSE(rig.coordinator.hasConnectorChanges());

    rig.choose(Preset::todoist);
    rig.model->setBearerToken(QStringLiteral(" new-token\n"));
    ASSERT_TRUE(rig.commit());
    const QList<VoiceWorkflowConnectorSettingsMutation>& second = rig.operations.commits.back().mutations;
    const auto changedToken = std::find_if(second.begin(), second.end(),
        [](const VoiceWorkflowConnectorSettingsMutation& m) { return m.connector.kind == Kind::todoistAPI; });
    ASSERT_NE(changedToken, second.end());
    EXPECT_TRUE(changedToken->requiresValidation);
    EXPECT_EQ(changedToken->secret, QStringLiteral("new-token"));
}

TEST(MCPSettingsViewModel, OneIncompleteDraftBlocksTheWholeCommit)
{
    SettingsRig rig;
    const VoiceWorkflowConnectorConfig calendar = savedConnector(Kind::appleCalendar);
    rig.operations.saved = { calendar };
    rig.make(Presentation::embedded);
    rig.show();
    rig.choose(Preset::appleCalendar);
    rig.model->setConnectorEnabled(calendar, false);
    rig.choose(Preset::customMCP);
    rig.model->setDisplayName(QStringLiteral("Half done")); // no endpoint: neither saved nor complete
    EXPECT_FALSE(rig.commit());
    EXPECT_TRUE(rig.operations.commits.isEmpty()) << "not even the finished key";
    EXPECT_EQ(rig.operations.status, QStringLiteral("Complete the current connection or cancel its unfinished changes."));
    EXPECT_TRUE(rig.coordinator.hasConnectorChanges()) << "still staged";
}

TEST(MCPSettingsViewModel, ARecoveryCommitsItsConnectorAloneAndTestsItEvenUnchanged)
{
    SettingsRig rig;
    const VoiceWorkflowConnectorConfig notion = savedConnector(Kind::notionAPI, QStringLiteral("Notion"));
    VoiceWorkflowConnectorConfig off = notion;
    off.isEnabled = false;
    rig.operations.saved = { off };
    rig.operations.storeSecret(notion.id, QStringLiteral("secret_abc"));
    rig.make(Presentation::embedded, true, VozudiRidiConnectionSettingsFocus::Option { Kind::notionAPI, notion.id });
    rig.show();
    rig.choose(Preset::todoist);
    EXPECT_EQ(rig.model->state().selectedPreset, Preset::notion) << "a view opened for Notion stays on it";
    ASSERT_TRUE(rig.commit());
    ASSERT_EQ(rig.operations.commits.size(), 1);
    const MCPSettingsCommitCall& call = rig.operations.commits.front();
    ASSERT_EQ(call.mutations.size(), 1);
    EXPECT_TRUE(call.mutations[0].requiresValidation);
    EXPECT_TRUE(call.mutations[0].connector.isEnabled) << "the recovered connector is switched on";
    const auto* selected = std::get_if<VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances>(&call.scope.value);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->ids, QSet<QUuid> { notion.id });
    EXPECT_FALSE(call.showsErrorHUD);
    EXPECT_TRUE(call.request.has_value());
    EXPECT_TRUE(rig.model->state().editorIsEnabled);
    EXPECT_TRUE(rig.model->state().baselineDrafts.value(rig.model->currentEditorKey()).wasPresent);

    rig.operations.recoveryCurrent = false;
    EXPECT_FALSE(rig.commit()) << "a recovery no longer served saves nothing";
    EXPECT_EQ(rig.operations.commits.size(), 1);
}

TEST(MCPSettingsViewModel, TheStudioCommitsOnlyTheShownConnection)
{
    SettingsRig rig;
    rig.make(Presentation::studio);
    rig.show();
    rig.choose(Preset::obsidian);
    rig.model->setEndpointOrWebhook(QStringLiteral("/home/me/Vault"));
    rig.choose(Preset::customMCP);
    rig.model->setEndpointOrWebhook(QStringLiteral("https://mcp.example.org/mcp"));
    ASSERT_TRUE(rig.commit());
    ASSERT_EQ(rig.operations.commits.front().mutations.size(), 1);
    EXPECT_EQ(rig.operations.commits.front().mutations[0].connector.kind, Kind::remoteMCP);
    EXPECT_FALSE(rig.operations.commits.front().showsErrorHUD);
    EXPECT_TRUE(rig.model->hasStagedSettingsChanges()) << "the vault stays staged";
}

TEST(MCPSettingsViewModel, SwitchingPresetsReadsTheKeyringOncePerKeyAndDropsALateDraft)
{
    SettingsRig rig;
    const VoiceWorkflowConnectorConfig todoist = savedConnector(Kind::todoistAPI);
    const VoiceWorkflowConnectorConfig notion = savedConnector(Kind::notionAPI);
    rig.operations.saved = { todoist, notion };
    rig.operations.storeSecret(todoist.id, QStringLiteral("t"));
    rig.make(Presentation::embedded);
    rig.show();
    for (int round = 0; round < 3; ++round) {
        rig.choose(Preset::todoist);
        rig.choose(Preset::notion);
    }
    EXPECT_EQ(rig.operations.keyringReads, 2);
    EXPECT_EQ(rig.model->secretReads(), 2);

    SettingsRig slow;
    slow.operations.saved = { todoist };
    slow.make(Presentation::embedded);
    slow.show();
    slow.operations.keyring->holdAnswers();
    auto loading = slow.model->applyPreset(Preset::todoist, false);
    slow.choose(Preset::things);
    slow.operations.keyring->releaseAnswers();
    resultOf(std::move(loading));
    EXPECT_FALSE(slow.model->state().baselineDrafts.contains(EditorKey { Preset::todoist, std::nullopt }))
        << "the late draft is dropped";
    EXPECT_EQ(slow.model->state().selectedPreset, Preset::things);
}

TEST(MCPSettingsViewModel, AnUnreadableStoredSecretIsNeverCommittedAsAnEmptyOne)
{
    SettingsRig rig;
    const VoiceWorkflowConnectorConfig todoist = savedConnector(Kind::todoistAPI);
    rig.operations.saved = { todoist };
    rig.operations.storeSecret(todoist.id, QStringLiteral("kept"));
    rig.make(Presentation::embedded);
    rig.show();
    rig.operations.keyring->setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, QStringLiteral("locked") });
    rig.choose(Preset::todoist);
    EXPECT_TRUE(rig.model->state().bearerToken.isEmpty());
    rig.model->setConnectorEnabled(todoist, false);
    ASSERT_TRUE(rig.commit());
    ASSERT_EQ(rig.operations.commits.size(), 1);
    EXPECT_EQ(rig.operations.commits[0].mutations[0].secret, std::nullopt) << "the stored secret is left alone";

    rig.model->setBearerToken(QStringLiteral("typed"));
    ASSERT_TRUE(rig.commit());
    EXPECT_EQ(rig.operations.commits.back().mutations[0].secret, QStringLiteral("typed"));
}

TEST(MCPSettingsViewModel, StagedDeletionsAndTheirMessage)
{
    SettingsRig rig;
    VoiceWorkflowConnectorConfig flomo = savedConnector(Kind::flomoMCP);
    const VoiceWorkflowConnectorConfig todoist = savedConnector(Kind::todoistAPI);
    rig.operations.saved = { flomo, todoist };
    rig.make(Presentation::embedded);
    rig.show();
    rig.choose(Preset::flomo);
    rig.choose(Preset::todoist);
    resultOf(rig.model->deleteConnector(flomo));
    EXPECT_EQ(rig.operations.status, QStringLiteral("The connection will be removed after Save settings."));
    EXPECT_FALSE(rig.model->state().stagedDrafts.value(EditorKey { Preset::flomo, Transport::mcp }).isPresent)
        << "a Flomo connector without a transport is its MCP one";
    resultOf(rig.model->deleteConnector(todoist));
    EXPECT_FALSE(rig.model->connector(Preset::todoist)) << "the editor's own connector is hidden at once";
    ASSERT_TRUE(rig.commit());
    EXPECT_EQ(rig.operations.commits.front().deleted, (QSet<QUuid> { flomo.id, todoist.id }));
    EXPECT_TRUE(rig.operations.commits.front().mutations.isEmpty());

    SettingsRig fresh;
    fresh.make(Presentation::embedded);
    fresh.show();
    fresh.choose(Preset::customMCP);
    fresh.model->setEndpointOrWebhook(QStringLiteral("https://mcp.example.org/mcp"));
    resultOf(fresh.model->deleteConnector(*fresh.model->connector(Preset::customMCP)));
    EXPECT_TRUE(fresh.model->state().endpointOrWebhook.isEmpty()) << "added in this pass: back to its baseline";
    EXPECT_FALSE(fresh.model->hasStagedSettingsChanges());
}

TEST(MCPSettingsViewModel, TheActionRowsTestsAndTitles)
{
    SettingsRig rig;
    const VoiceWorkflowConnectorConfig things = savedConnector(Kind::thingsURLScheme);
    const VoiceWorkflowConnectorConfig notion = savedConnector(Kind::notionAPI);
    rig.operations.saved = { things, notion };
    rig.make(Presentation::embedded);
    rig.show();
    rig.choose(Preset::things);
    rig.model->setBearerToken(QStringLiteral("not a secret"));
    resultOf(rig.model->testConnector(things));
    rig.choose(Preset::notion);
    rig.model->setBearerToken(QStringLiteral(" secret_n \n"));
    resultOf(rig.model->testConnector(notion));
    ASSERT_EQ(rig.operations.draftTests.size(), 2);
    EXPECT_EQ(rig.operations.draftTests[0].second, QString());
    EXPECT_EQ(rig.operations.draftTests[1].second, QStringLiteral("secret_n"));
    EXPECT_FALSE(rig.model->state().isTestingConnector);
    EXPECT_FALSE(rig.model->showsSaveButton()) << "the shared Save stands for it";

    rig.operations.language = InterfaceLanguage::japanese;
    EXPECT_EQ(rig.model->saveConnectorButtonTitle(), QStringLiteral("接続を更新"));
    rig.choose(Preset::todoist);
    rig.operations.language = InterfaceLanguage::english;
    EXPECT_EQ(rig.model->saveConnectorButtonTitle(), QStringLiteral("Save Connector"));

    SettingsRig direct;
    direct.make(Presentation::formSection, false);
    direct.show();
    direct.choose(Preset::googleCalendar);
    EXPECT_FALSE(direct.model->showsConnectorActions()) << "no Google Calendar connector yet";
    EXPECT_FALSE(direct.model->canSaveSelectedConnector());
    direct.operations.saved = { savedConnector(Kind::googleCalendarAPI) };
    EXPECT_TRUE(direct.model->showsConnectorActions());
    EXPECT_FALSE(direct.model->showsSaveButton());
    direct.choose(Preset::appleNotes);
    EXPECT_TRUE(direct.model->canSaveSelectedConnector()) << "nothing to type for the notes program";
    resultOf(direct.model->saveConnector());
    EXPECT_EQ(direct.operations.saves.size(), 1);
    direct.model->resetPreferences();
    EXPECT_EQ(direct.operations.preferenceResets, 1);
}

TEST(MCPSettingsViewModel, ANotionTokenChangedDuringARecoveryDropsTheLookedUpParents)
{
    for (bool focused : { false, true }) {
        SettingsRig rig;
        rig.make(Presentation::embedded, true,
            focused ? std::optional(VozudiRidiConnectionSettingsFocus::Option { Kind::notionAPI }) : std::nullopt);
        rig.show();
        rig.choose(Preset::notion);
        const QUuid generation = rig.model->state().notionLookupGeneration;
        rig.model->mutableState().notionInboxCandidates = { VoiceWorkflowNotionInbox { QStringLiteral("page"), QStringLiteral("1"),
            QStringLiteral("Inbox"), std::nullopt } };
        rig.model->setBearerToken(QStringLiteral("other"));
        EXPECT_EQ(rig.model->state().notionInboxCandidates.isEmpty(), focused);
        EXPECT_EQ(rig.model->state().notionLookupGeneration != generation, focused);
    }
}

TEST(MCPSettingsViewModel, DisappearingEndsTheRegistration)
{
    SettingsRig rig;
    rig.make(Presentation::embedded);
    rig.show();
    rig.model->resetPreferences();
    rig.model->initializeSettingsView(); // a second appearance registers the same owner again
    EXPECT_EQ(rig.coordinator.ownerID(), rig.model->state().saveCoordinatorOwnerID);
    rig.model->settingsViewDisappeared();
    EXPECT_FALSE(rig.coordinator.ownerID());
    EXPECT_FALSE(rig.coordinator.hasConnectorChanges());
    EXPECT_FALSE(resultOf(rig.coordinator.save()));
}

TEST(MCPSettingsViewFills, NotionLookupsStartOnceAndLateAnswersChangeNothing)
{
    SettingsRig rig;
    const VoiceWorkflowConnectorConfig notion = savedConnector(Kind::notionAPI);
    rig.operations.saved = { notion };
    rig.make(Presentation::embedded);
    rig.show();
    rig.choose(Preset::notion);
    rig.model->setBearerToken(QStringLiteral("  secret_typed\n"));
    const VoiceWorkflowNotionInbox inbox { QStringLiteral("page"), QStringLiteral("p1"), QStringLiteral("Inbox"), std::nullopt };
    rig.operations.notionAnswer = QList<VoiceWorkflowNotionInbox> { inbox };

    rig.operations.keyring->holdAnswers();
    ASSERT_TRUE(rig.model->startNotionInboxLookup(*rig.model->connector(Preset::notion)));
    EXPECT_FALSE(rig.model->startNotionInboxLookup(*rig.model->connector(Preset::notion))) << "one at a time";
    rig.operations.keyring->releaseAnswers();
    ASSERT_TRUE(waitUntil([&] { return !rig.model->state().isLoadingNotionInboxes; }, "the lookup's answer"));
    EXPECT_EQ(rig.operations.notionLookupSecrets.value(0), QStringLiteral("secret_typed")) << "trimmed";
    EXPECT_EQ(rig.model->state().notionInboxCandidates, QList<VoiceWorkflowNotionInbox> { inbox });
    EXPECT_TRUE(rig.model->state().showsNotionInboxChoices);
    EXPECT_FALSE(rig.model->state().notionLookupFailed);

    // Left for Todoist while it ran: dropped, the loading flag cleared.
    rig.model->mutableState().showsNotionInboxChoices = false;
    rig.operations.keyring->holdAnswers();
    ASSERT_TRUE(rig.model->startNotionInboxLookup(*rig.model->connector(Preset::notion)));
    rig.choose(Preset::todoist);
    rig.operations.keyring->releaseAnswers();
    ASSERT_TRUE(waitUntil([&] { return !rig.model->state().isLoadingNotionInboxes; }, "the dropped answer"));
    EXPECT_FALSE(rig.model->state().showsNotionInboxChoices);

    // A newer generation owns the loading flag: the old answer leaves it alone.
    rig.choose(Preset::notion);
    rig.operations.notionAnswer = std::nullopt;
    rig.operations.keyring->holdAnswers();
    ASSERT_TRUE(rig.model->startNotionInboxLookup(*rig.model->connector(Preset::notion)));
    rig.model->mutableState().notionLookupGeneration = QUuid::createUuid();
    rig.operations.keyring->releaseAnswers();
    ASSERT_TRUE(waitUntil([&] { return rig.operations.notionLookupIDs.size() == 3 && rig.operations.keyring->heldCount() == 0; },
        "the third lookup answered"));
    EXPECT_TRUE(rig.model->state().isLoadingNotionInboxes);
    EXPECT_FALSE(rig.model->state().notionLookupFailed);
}

TEST(MCPSettingsViewFills, ClipboardTokenAndSmartPaste)
{
    SettingsRig rig;
    std::optional<QString> clipboard;
    rig.make(Presentation::formSection, false);
    MCPSettingsViewModel::Inputs inputs = rig.model->inputs();
    inputs.clipboardText = [&] { return clipboard; };
    rig.model = std::make_unique<MCPSettingsViewModel>(rig.operations, inputs);
    rig.show();

    clipboard = QStringLiteral("  \n ");
    rig.model->pasteBearerTokenFromClipboard();
    EXPECT_EQ(rig.operations.status, QStringLiteral("No usable text on the clipboard."));
    clipboard = QStringLiteral(" tok-123\n");
    rig.model->pasteBearerTokenFromClipboard();
    EXPECT_EQ(rig.model->state().bearerToken, QStringLiteral("tok-123"));
    EXPECT_EQ(rig.operations.status, QStringLiteral("Filled token from clipboard."));
    EXPECT_FALSE(rig.operations.status.contains(QStringLiteral("tok-123")));

    rig.choose(Preset::flomo);
    rig.model->setSelectedFlomoTransport(Transport::webhook);
    rig.operations.language = InterfaceLanguage::korean;
    rig.model->pasteBearerTokenFromClipboard();
    EXPECT_EQ(rig.operations.status, QStringLiteral("Flomo Webhook URL을 입력했습니다."));
    rig.operations.language = InterfaceLanguage::english;

    QTemporaryDir vault;
    clipboard = vault.path();
    resultOf(rig.model->smartPasteFromClipboard());
    EXPECT_EQ(rig.model->state().selectedPreset, Preset::obsidian);
    EXPECT_EQ(rig.model->state().endpointOrWebhook, vault.path());
    EXPECT_TRUE(rig.model->state().autoDispatchPersonalCapture);
    EXPECT_TRUE(rig.model->state().bearerToken.isEmpty());
    clipboard = QStringLiteral("{\"mcpServers\": {}}");
    resultOf(rig.model->smartPasteFromClipboard());
    EXPECT_EQ(rig.operations.status, QStringLiteral("No recognizable connector details found."));

    clipboard = QString(300 * 1024, QLatin1Char('a'));
    rig.model->pasteBearerTokenFromClipboard();
    EXPECT_EQ(rig.operations.status, QStringLiteral("The clipboard holds too much text to paste here. Copy a shorter text and try again."))
        << "more than any paste takes";
    EXPECT_TRUE(rig.model->state().bearerToken.isEmpty());
}

TEST(MCPSettingsViewFills, TheServersImportFillsOneAndListsWhatItSkipped)
{
    SettingsRig rig;
    std::optional<QString> clipboard;
    rig.make(Presentation::embedded);
    MCPSettingsViewModel::Inputs inputs = rig.model->inputs();
    inputs.clipboardText = [&] { return clipboard; };
    rig.model = std::make_unique<MCPSettingsViewModel>(rig.operations, inputs);
    rig.show();

    clipboard = QStringLiteral(R"({"mcpServers": {"my_docs": {"url": "https://mcp.example.org/mcp",
        "headers": {"authorization": "Bearer sk-imported"}}}})");
    resultOf(rig.model->importMCPServersJSONFromClipboard());
    ASSERT_TRUE(waitUntil([&] { return rig.model->state().selectedPreset == Preset::customMCP
                                    && rig.model->state().displayName == QStringLiteral("My Docs"); },
        "the one server filled after the switch"));
    EXPECT_EQ(rig.model->state().bearerToken, QStringLiteral("sk-imported")) << "kept in memory for the keyring";
    EXPECT_EQ(rig.operations.status, QStringLiteral("MCP server filled. Review before saving."));
    EXPECT_TRUE(rig.coordinator.hasConnectorChanges());

    rig.model->setMCPServerImportText(QStringLiteral(R"({"mcpServers": {"b": {"url": "https://b.example.org/mcp"},
        "A": {"url": "https://a.example.org/mcp"}, "local": {"command": "npx"}}})"));
    resultOf(rig.model->parseMCPServersImportText(true));
    ASSERT_EQ(rig.model->state().mcpServerImportCandidates.size(), 2);
    EXPECT_EQ(rig.model->state().mcpServerImportCandidates[0].name, QStringLiteral("A"));
    ASSERT_EQ(rig.model->state().mcpServerImportSkipped.size(), 1);
    EXPECT_EQ(rig.model->mcpServerImportSkipMessage(rig.model->state().mcpServerImportSkipped[0]),
        QStringLiteral("local: Skipped stdio config; only HTTP endpoints are supported"));
    EXPECT_EQ(rig.operations.status, QStringLiteral("Parsed MCP servers. Choose one to fill the form."));
    EXPECT_EQ(rig.model->state().displayName, QStringLiteral("My Docs")) << "nothing filled before a choice";
    for (const VoiceWorkflowMCPServerImportCandidate& candidate : rig.model->state().mcpServerImportCandidates)
        EXPECT_TRUE(candidate.bearerToken.isEmpty());

    // Oversized, lone surrogates and deep nesting: one row, nothing filled.
    const QString deep = QString(2000, QLatin1Char('[')) + QString(2000, QLatin1Char(']'));
    const QString lone = QStringLiteral(R"({"mcpServers": {"\ud800": {"url": "https://c.example.org/mcp"}}})");
    QString huge = QStringLiteral(R"({"mcpServers": {)");
    for (int index = 0; huge.size() < 300 * 1024; ++index)
        huge += QStringLiteral(R"("s%1": {"url": "https://s%1.example.org/mcp"},)").arg(index);
    huge += QStringLiteral(R"("last": {"url": "https://last.example.org/mcp"}}})");
    for (const QString& refused : { deep, lone, huge }) {
        clipboard = refused;
        resultOf(rig.model->importMCPServersJSONFromClipboard());
        EXPECT_TRUE(rig.model->state().mcpServerImportCandidates.isEmpty());
        ASSERT_EQ(rig.model->state().mcpServerImportSkipped.size(), 1);
        EXPECT_EQ(rig.model->mcpServerImportSkipMessage(rig.model->state().mcpServerImportSkipped[0]),
            QStringLiteral("mcpServers: JSON could not be parsed"));
        EXPECT_EQ(rig.model->state().displayName, QStringLiteral("My Docs"));
    }
    rig.model->setMCPServerImportText(huge);
    resultOf(rig.model->parseMCPServersImportText(true));
    EXPECT_EQ(rig.model->state().mcpServerImportSkipped.size(), 1) << "typed in, the limit holds too";
}

TEST(MCPSettingsViewPreferences, TheListItsOrderAndItsStagedClears)
{
    SettingsRig rig;
    const VoiceWorkflowConnectorConfig notes = savedConnector(Kind::appleNotes, QStringLiteral("My notes"));
    rig.operations.saved = { notes };
    const auto learned = [](VoiceWorkflowIntentCategory category, QString server, qint64 used, qint64 hits) {
        MCPIntentPreference preference;
        preference.intentCategory = category;
        preference.mcpServerID = std::move(server);
        preference.toolName = QStringLiteral("create");
        preference.lastUsedAt = QDateTime::fromSecsSinceEpoch(used, QTimeZone::utc());
        preference.hitCount = hits;
        return preference;
    };
    rig.operations.preferences = { learned(VoiceWorkflowIntentCategory::task, QStringLiteral("gone"), 10, -2),
        learned(VoiceWorkflowIntentCategory::emailDraft, notes.id.toString(QUuid::WithoutBraces).toLower(), 5, 3),
        learned(VoiceWorkflowIntentCategory::task, notes.id.toString(QUuid::WithoutBraces), 20, 1) };
    rig.make(Presentation::embedded);
    rig.show();

    const QList<MCPIntentPreference> visible = rig.model->visibleIntentPreferences();
    ASSERT_EQ(visible.size(), 3);
    EXPECT_EQ(visible[0].intentCategory, VoiceWorkflowIntentCategory::emailDraft);
    EXPECT_EQ(visible[1].lastUsedAt.toSecsSinceEpoch(), 20) << "the most recent of a category first";
    EXPECT_EQ(rig.model->intentPreferenceDestinationName(visible[0]), QStringLiteral("My notes")) << "lower-case id";
    EXPECT_EQ(rig.model->intentPreferenceDestinationName(visible[2]), QStringLiteral("Unknown app"));
    EXPECT_EQ(rig.model->intentPreferenceHits(visible[2]), QStringLiteral("0 hits"));
    EXPECT_EQ(rig.model->intentPreferenceHits(visible[1]), QStringLiteral("1 hit")) << "the count agrees with its noun";
    // The route names the destination and what is done there, never the tool's own name.
    const struct {
        const char* tool;
        InterfaceLanguage language;
        const char* route;
    } routes[] = {
        { "apple_notes.create_note", InterfaceLanguage::english, "My notes · Create note" },
        { "things.add_todo", InterfaceLanguage::english, "My notes · Create task" },
        { "apple_mail.create_draft", InterfaceLanguage::german, "My notes · E-Mail entwerfen" },
        { "apple_notes.create_note", InterfaceLanguage::japanese, "My notes · メモを作成" },
        { "create", InterfaceLanguage::english, "My notes" },
    };
    for (const auto& each : routes) {
        SCOPED_TRACE(each.tool);
        MCPIntentPreference preference = visible[0];
        preference.toolName = QString::fromLatin1(each.tool);
        rig.operations.language = each.language;
        EXPECT_EQ(rig.model->intentPreferenceRoute(preference), QString::fromUtf8(each.route));
    }
    rig.operations.language = InterfaceLanguage::english;
    EXPECT_EQ(rig.model->intentPreferencesCount(), QStringLiteral("3 rules"));
    rig.operations.language = InterfaceLanguage::chinese;
    EXPECT_EQ(rig.model->intentPreferenceHits(visible[0]), QStringLiteral("命中 3 次"));
    rig.operations.language = InterfaceLanguage::english;

    rig.model->clearIntentPreferenceCategory(VoiceWorkflowIntentCategory::task);
    EXPECT_EQ(rig.model->visibleIntentPreferences().size(), 1);
    EXPECT_EQ(rig.operations.status, QStringLiteral("This preference will be cleared after Save settings."));
    EXPECT_TRUE(rig.coordinator.hasConnectorChanges());
    EXPECT_TRUE(rig.operations.clearedAtOnce.isEmpty());
    ASSERT_TRUE(rig.commit());
    ASSERT_EQ(rig.operations.preferenceCommits.size(), 1);
    EXPECT_EQ(rig.operations.preferenceCommits[0],
        (std::pair { false, QList<VoiceWorkflowIntentCategory> { VoiceWorkflowIntentCategory::task } }));
    EXPECT_TRUE(rig.operations.commits.isEmpty()) << "no connector changed";

    rig.model->resetPreferences();
    EXPECT_TRUE(rig.model->visibleIntentPreferences().isEmpty());
    EXPECT_TRUE(rig.model->intentPreferencesCount().isEmpty());

    SettingsRig direct;
    direct.make(Presentation::formSection);
    direct.show();
    direct.model->clearIntentPreferenceCategory(VoiceWorkflowIntentCategory::note);
    EXPECT_EQ(direct.operations.clearedAtOnce, QList<VoiceWorkflowIntentCategory> { VoiceWorkflowIntentCategory::note });
}

TEST(StarterPackSettingsSaveCoordinator, OnlyTheRegisteredOwnerChangesOrEndsTheRegistration)
{
    StarterPackSettingsSaveCoordinator coordinator;
    const QUuid owner = QUuid::createUuid();
    const QUuid stranger = QUuid::createUuid();
    coordinator.setHasConnectorChanges(true, owner);
    EXPECT_FALSE(coordinator.hasConnectorChanges()) << "nobody is registered";
    EXPECT_FALSE(testing::resultOf(coordinator.save()));

    int saves = 0;
    coordinator.registerOwner(owner, [&]() -> QCoro::Task<bool> {
        ++saves;
        co_return true;
    });
    coordinator.setHasConnectorChanges(true, stranger);
    EXPECT_FALSE(coordinator.hasConnectorChanges());
    coordinator.setHasConnectorChanges(true, owner);
    coordinator.setBusy(true);
    EXPECT_TRUE(coordinator.hasConnectorChanges());
    EXPECT_TRUE(testing::resultOf(coordinator.save()));
    EXPECT_EQ(saves, 1);

    coordinator.unregister(stranger);
    EXPECT_EQ(coordinator.ownerID(), owner) << "a stale owner leaves the registration intact";
    coordinator.unregister(owner);
    EXPECT_FALSE(coordinator.ownerID());
    EXPECT_FALSE(coordinator.hasConnectorChanges());
    EXPECT_FALSE(coordinator.isBusy());
    EXPECT_FALSE(coordinator.hasSaveHandler());
}

}  // namespace
}  // namespace venkal
