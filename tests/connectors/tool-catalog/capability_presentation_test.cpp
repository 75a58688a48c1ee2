// The capability presentation of a voice-command preview: one entry per enabled connector in
// order, availability by kind, Flomo's single target, the preferred transport, target labels.

#include "app/workflows/connected_app_id.h"
#include "app/workflows/connected_app_transport_kind.h"
#include "connectors/apple-notes/notes_script_runner.h"
#include "connectors/executor/connector_capability_presentation.h"
#include "tests/connectors/tool-catalog/catalog_fixture.h"
#include "tests/support/desktop/desktop_default_application.h"
#include "tests/support/runner/test_wait.h"
#include "voice-commands/models/capability/voice_command_outcome_availability.h"

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using Availability = VoiceCommandCapabilityAvailability;
using Transport = ConnectedAppTransportKind;
using testing::FakeMCPServer;

class CapabilityPresentation : public testing::ConnectorCatalogTest {
protected:
    FakeMCPServer remoteServer { server, "/remote" };

    VoiceCommandCapabilityPresentation present(const QList<VoiceWorkflowConnectorConfig>& connectors,
        QMap<ConnectedAppID, Transport> preferences = {}, InterfaceLanguage language = InterfaceLanguage::english)
    {
        return run(manager.voiceCommandPreviewCapabilityPresentation(connectors, preferences, language));
    }
};

// Gnote's unfiled notes carry a name of the program's making: the destination says it in the
// person's language, as Gnote's own notebook list does; a notebook keeps the name Gnote holds,
// and the app's name stays as it is.
TEST_F(CapabilityPresentation, GnotesUnfiledNotesAreNamedInTheInterfaceLanguageAndANotebookAsGnoteHoldsIt)
{
    const VoiceWorkflowConnectorConfig notesConnector = saved(Kind::appleNotes);
    const struct {
        InterfaceLanguage language;
        const char* label;
    } cases[] = {
        { InterfaceLanguage::english, "Unfiled Notes \u00B7 Gnote" },
        { InterfaceLanguage::spanish, "Sin archivar \u00B7 Gnote" },
        { InterfaceLanguage::german, "Nicht zugeordnet \u00B7 Gnote" },
        { InterfaceLanguage::french, "Non class\u00E9es \u00B7 Gnote" },
        { InterfaceLanguage::portuguese, "N\u00E3o arquivadas \u00B7 Gnote" },
        { InterfaceLanguage::chinese, "\u672A\u586B\u5199 \u00B7 Gnote" },
        { InterfaceLanguage::japanese, "\u672A\u6574\u7406 \u00B7 Gnote" },
        { InterfaceLanguage::korean, "\uBD84\uB958\uD558\uC9C0 \uC54A\uC740 \uCABD\uC9C0 \u00B7 Gnote" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.label);
        const VoiceCommandCapabilityPresentation presented = present({ notesConnector }, {}, each.language);
        ASSERT_EQ(presented.targetLabels.size(), 1);
        EXPECT_EQ(presented.targetLabels.first(), QString::fromUtf8(each.label));
    }

    notes->destination.folderID = DesktopNotesIdentifiers::notebookFolderID(QStringLiteral("Unfiled Notes"));
    notes->destination.folderName = QStringLiteral("Unfiled Notes");
    const VoiceCommandCapabilityPresentation notebook = present({ notesConnector }, {}, InterfaceLanguage::german);
    ASSERT_EQ(notebook.targetLabels.size(), 1);
    EXPECT_EQ(notebook.targetLabels.first(), QStringLiteral("Unfiled Notes \u00B7 Gnote"));
}

TEST_F(CapabilityPresentation, EachEnabledConnectorIsPresentedInOrderWithItsTargetsAndReadiness)
{
    remoteServer.addTool(creatableTool("create_page"), noResult);
    VoiceWorkflowConnectorConfig flomo = saved(Kind::flomoMCP);
    credentials->secrets.insert(flomo.id, server.url(QStringLiteral("/iwh/hook/")).toString());
    VoiceWorkflowConnectorConfig unresolvedFlomo = saved(Kind::flomoMCP);
    const VoiceWorkflowConnectorConfig remote = saved(Kind::remoteMCP, remoteServer.endpoint().toString());
    const VoiceWorkflowConnectorConfig mailConnector = saved(Kind::appleMail);
    const VoiceWorkflowConnectorConfig notesConnector = saved(Kind::appleNotes);
    const VoiceWorkflowConnectorConfig reminders = saved(Kind::appleReminders);
    const VoiceWorkflowConnectorConfig calendar = saved(Kind::appleCalendar);
    const VoiceWorkflowConnectorConfig obsidian = saved(Kind::obsidianVault, vault.path());
    const VoiceWorkflowConnectorConfig gmail = saved(Kind::gmailAPI);
    VoiceWorkflowConnectorConfig disabled = saved(Kind::todoistAPI);
    disabled.isEnabled = false;

    const VoiceCommandCapabilityPresentation presented = present(
        { remote, flomo, unresolvedFlomo, mailConnector, disabled, notesConnector, reminders, calendar, obsidian, gmail });
    const QList<VoiceCommandCapabilityConnection>& entries = presented.snapshot.connections;
    EXPECT_EQ(presented.snapshot.contract, QString::fromLatin1(VoiceCommandCapabilitySnapshot::contractName));
    ASSERT_EQ(entries.size(), 9);
    struct Expected {
        const VoiceWorkflowConnectorConfig& connector;
        Transport transport;
        Availability availability;
        qsizetype tokens;
        bool hasDefault;
    };
    const Expected expected[] = {
        { remote, Transport::mcp, Availability::ready, 0, false },
        { flomo, Transport::webhook, Availability::ready, 1, true },
        { unresolvedFlomo, Transport::mcp, Availability::reconnectRequired, 0, false },
        { mailConnector, Transport::nativeAPI, Availability::ready, 1, true },
        { notesConnector, Transport::nativeAPI, Availability::ready, 1, true },
        { reminders, Transport::nativeAPI, Availability::ready, 1, true },
        { calendar, Transport::nativeAPI, Availability::ready, 2, true },
        { obsidian, Transport::localFile, Availability::ready, 1, true },
        { gmail, Transport::oauthAPI, Availability::temporarilyUnavailable, 0, false },
    };
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const VoiceCommandCapabilityConnection& entry = entries[index];
        const Expected& want = expected[index];
        SCOPED_TRACE(index);
        EXPECT_EQ(entry.connectorInstanceID, want.connector.id.toString(QUuid::WithoutBraces).toLower());
        EXPECT_EQ(entry.connectorKind, want.connector.kind);
        EXPECT_EQ(entry.transportKind, want.transport);
        EXPECT_EQ(entry.availability, want.availability);
        EXPECT_EQ(entry.targetTokens.size(), want.tokens);
        EXPECT_EQ(entry.defaultTargetToken.has_value(), want.hasDefault);
        EXPECT_TRUE(entry.enabled);
        EXPECT_EQ(entry.destinationRevision, MCPClientManager::destinationRevision(want.connector));
        QStringList sorted = entry.targetTokens;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(entry.targetTokens, sorted);
    }
    EXPECT_EQ(entries[1].targetTokens, QStringList { "flomo.default" });
    EXPECT_EQ(entries[1].defaultTargetToken, QStringLiteral("flomo.default"));
    // No reviewed profile takes a remote tool, so no manifest is kept.
    EXPECT_TRUE(entries[0].operationManifests.isEmpty());

    // Labels: the display label and the trimmed detail.
    EXPECT_EQ(presented.targetLabels.value(*entries[3].defaultTargetToken), QStringLiteral("Home \u00B7 me@home.test"));
    EXPECT_EQ(presented.targetLabels.value(*entries[4].defaultTargetToken), QStringLiteral("Unfiled Notes \u00B7 Gnote"));
    EXPECT_EQ(presented.targetLabels.value(*entries[5].defaultTargetToken), QStringLiteral("Inbox"));
    EXPECT_EQ(presented.targetLabels.value(*entries[6].defaultTargetToken), QStringLiteral("Personal \u00B7 Home"));

    // Nothing enabled: nothing presented.
    const VoiceCommandCapabilityPresentation none = present({ disabled });
    EXPECT_TRUE(none.snapshot.connections.isEmpty());
    EXPECT_TRUE(none.targetLabels.isEmpty());
}

TEST_F(CapabilityPresentation, ADeviceWithoutTargetsOrPermissionIsPresentedAsWhatItNeeds)
{
    // The server cannot list its tools at all: still presented, without anything offered.
    remoteServer.setFailsToolsList(true);
    const VoiceWorkflowConnectorConfig remote = saved(Kind::remoteMCP, remoteServer.endpoint().toString());
    const VoiceWorkflowConnectorConfig mailConnector = saved(Kind::appleMail);
    const VoiceWorkflowConnectorConfig notesConnector = saved(Kind::appleNotes);
    const VoiceWorkflowConnectorConfig reminders = saved(Kind::appleReminders);
    const VoiceWorkflowConnectorConfig calendar = saved(Kind::appleCalendar);
    mail->accounts.clear();
    notes->destinationFailure = ConnectorFailure(ConnectorCancelled {});
    calendars.setAccessGranted(false);
    const QList<VoiceCommandCapabilityConnection> entries
        = present({ remote, mailConnector, notesConnector, reminders, calendar }).snapshot.connections;
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0].availability, Availability::reconnectRequired);
    EXPECT_EQ(entries[1].availability, Availability::reconnectRequired);
    EXPECT_EQ(entries[2].availability, Availability::permissionRequired);
    // The task list is offered without a list: permission, not readiness.
    EXPECT_EQ(entries[3].availability, Availability::permissionRequired);
    EXPECT_EQ(entries[4].availability, Availability::permissionRequired);
    for (const VoiceCommandCapabilityConnection& entry : entries) {
        EXPECT_TRUE(entry.targetTokens.isEmpty());
        EXPECT_FALSE(entry.defaultTargetToken);
    }
}

// A Things connector saved before stays in the settings, but the planner is offered it ready only
// while the desktop has an application for its addresses, asked again at each presentation: one
// installed while the program runs counts from the next voice command on.
TEST_F(CapabilityPresentation, ASavedThingsConnectorIsReadyOnlyWhileTheDesktopCanOpenItsAddressesOwnProcess)
{
    testing::hideSystemApplications();
    const VoiceWorkflowConnectorConfig things = saved(Kind::thingsURLScheme);
    const auto thingsEntry = [&] {
        const QList<VoiceCommandCapabilityConnection> entries = present({ things }).snapshot.connections;
        EXPECT_EQ(entries.size(), 1);
        return entries.value(0);
    };
    const VoiceCommandCapabilityConnection without = thingsEntry();
    EXPECT_EQ(without.connectorKind, Kind::thingsURLScheme);
    EXPECT_EQ(without.availability, Availability::temporarilyUnavailable);
    EXPECT_FALSE(without.isPreferredTransport);
    EXPECT_TRUE(catalog({ things }).isEmpty()) << "no tool of an application the desktop cannot open";

    testing::registerDefaultApplication(QStringLiteral("x-scheme-handler/things"), QStringLiteral("venkal-test-things.desktop"), "true %u");
    ASSERT_TRUE(testing::waitUntil([&] { return thingsEntry().availability == Availability::ready; },
        "the application registered while the program runs seen by the next presentation"));
    EXPECT_TRUE(thingsEntry().isPreferredTransport);
    const QList<VoiceWorkflowToolDescriptor> offered = catalog({ things });
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first().toolName, QStringLiteral("things.add_todo"));
}

TEST(CapabilityPresentationRules, AvailabilityFollowsTheKindsTable)
{
    struct Row {
        Kind kind;
        Availability withTargets;
        Availability withoutTargets;
        Availability withoutDescriptor;
    };
    const Row rows[] = {
        { Kind::appleCalendar, Availability::ready, Availability::chooseTarget, Availability::permissionRequired },
        { Kind::appleMail, Availability::ready, Availability::chooseTarget, Availability::reconnectRequired },
        { Kind::appleReminders, Availability::ready, Availability::permissionRequired, Availability::permissionRequired },
        { Kind::appleNotes, Availability::ready, Availability::ready, Availability::permissionRequired },
        { Kind::flomoMCP, Availability::ready, Availability::ready, Availability::reconnectRequired },
        { Kind::obsidianVault, Availability::ready, Availability::ready, Availability::temporarilyUnavailable },
        { Kind::thingsURLScheme, Availability::ready, Availability::ready, Availability::temporarilyUnavailable },
        { Kind::todoistAPI, Availability::ready, Availability::ready, Availability::reconnectRequired },
        { Kind::notionAPI, Availability::ready, Availability::ready, Availability::reconnectRequired },
        { Kind::gmailAPI, Availability::ready, Availability::ready, Availability::temporarilyUnavailable },
        { Kind::googleCalendarAPI, Availability::ready, Availability::ready, Availability::temporarilyUnavailable },
        { Kind::remoteMCP, Availability::ready, Availability::ready, Availability::reconnectRequired },
    };
    for (const Row& row : rows) {
        VoiceWorkflowConnectorConfig connector;
        connector.kind = row.kind;
        SCOPED_TRACE(int(row.kind));
        EXPECT_EQ(MCPClientManager::previewAvailability(connector, true, true), row.withTargets);
        EXPECT_EQ(MCPClientManager::previewAvailability(connector, true, false), row.withoutTargets);
        EXPECT_EQ(MCPClientManager::previewAvailability(connector, false, false), row.withoutDescriptor);
        EXPECT_EQ(MCPClientManager::previewAvailability(connector, false, true), row.withoutDescriptor);
    }
}

TEST(CapabilityPresentationRules, TheFirstReadyEntryOfThePickedTransportIsPreferred)
{
    const auto entry = [](const char* id, ConnectedAppID app, Transport transport, Availability availability) {
        VoiceCommandCapabilityConnection made;
        made.connectorInstanceID = QString::fromLatin1(id);
        made.appID = app;
        made.transportKind = transport;
        made.availability = availability;
        return made;
    };
    const QList<VoiceCommandCapabilityConnection> entries {
        entry("a", ConnectedAppID::flomo, Transport::webhook, Availability::ready),
        entry("b", ConnectedAppID::flomo, Transport::mcp, Availability::ready),
        entry("c", ConnectedAppID::flomo, Transport::mcp, Availability::ready),
        entry("d", ConnectedAppID::appleNotes, Transport::nativeAPI, Availability::permissionRequired),
        entry("e", ConnectedAppID::todoist, Transport::oauthAPI, Availability::ready),
    };
    const auto preferredIDs = [&](const QMap<ConnectedAppID, Transport>& explicitChoice) {
        QStringList ids;
        const QList<VoiceCommandCapabilityConnection> applied = MCPClientManager::applyingPreferredTransports(entries, explicitChoice);
        for (qsizetype index = 0; index < applied.size(); ++index) {
            EXPECT_EQ(applied[index].connectorInstanceID, entries[index].connectorInstanceID);
            if (applied[index].isPreferredTransport)
                ids.append(applied[index].connectorInstanceID);
        }
        return ids;
    };
    EXPECT_EQ(preferredIDs({}), (QStringList { "b", "e" }));
    EXPECT_EQ(preferredIDs({ { ConnectedAppID::flomo, Transport::webhook } }), (QStringList { "a", "e" }));
    // A choice nothing ready offers is passed over; an application with nothing ready has no preference.
    EXPECT_EQ(preferredIDs({ { ConnectedAppID::flomo, Transport::localFile }, { ConnectedAppID::appleNotes, Transport::nativeAPI } }),
        (QStringList { "b", "e" }));
}

} // namespace
} // namespace venkal
