// The connection settings view, shown, over the application state against the desktop's own
// programs: the task lists and calendars of a calendar service of the test's own, and the notes
// of a real Gnote on the test desktop's bus. A card press stages the program as connected; the
// one save asks the program for access before anything is stored, and stores nothing when it
// cannot be reached. The calendar tests each run in their own process: GLib keeps the session
// bus the process first used.

#include "connector-errors/mcp_client_manager_error.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_script_executor.h"
#include "connectors/apple-notes/notes_script_runner.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/mcp_connection_test_entry.h"
#include "platform/linux/gnote_note_store.h"
#include "tests/connectors/settings/mcp_settings_hub_fixture.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/services/private_dbus_bus.h"
#include "tests/support/services/private_evolution_data_server.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using Preset = MCPSettingsConnectorPreset;
using testing::PrivateEvolutionDataServer;
using testing::resultOf;
using testing::SettingsOverHub;
using testing::ShownSettingsOverHub;

QString icsText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(MCPSettingsDesktopAppsOwnProcess, TaskListsAndCalendarsConnectFromTheirCardsOnceTheCalendarServiceGrantsAccess)
{
    PrivateEvolutionDataServer calendars;
    ASSERT_TRUE(calendars.isRunning()) << calendars.errorText().toStdString();
    SettingsOverHub hub;
    ShownSettingsOverHub shown(hub);
    ASSERT_TRUE(shown.started());
    EXPECT_FALSE(shown.coordinator.hasConnectorChanges());

    // Each card stages its program as connected; the local panel says how it connects.
    for (const Preset preset : { Preset::appleReminders, Preset::appleCalendar }) {
        SCOPED_TRACE(mcp_settings_preset::id(preset).toStdString());
        ASSERT_TRUE(shown.pressCard(preset, "localConnectionPanel"));
        EXPECT_TRUE(shown.model->appCard(preset).isConnected) << "staged as connected";
    }
    EXPECT_TRUE(shown.coordinator.hasConnectorChanges());
    EXPECT_TRUE(hub.saved().isEmpty());

    ASSERT_TRUE(shown.save()) << hub.status().toStdString();
    for (const Kind kind : { Kind::appleReminders, Kind::appleCalendar }) {
        SCOPED_TRACE(rawValue(kind).toStdString());
        const std::optional<VoiceWorkflowConnectorConfig> saved = hub.savedOfKind(kind);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->isEnabled);
        EXPECT_TRUE(saved->validatedAt) << "access was asked for before it was saved";
        EXPECT_EQ(saved->displayName, voiceWorkflowTitle(kind, InterfaceLanguage::english));
    }
    EXPECT_EQ(hub.saved().size(), 2);
    EXPECT_TRUE(shown.model->appCard(Preset::appleReminders).isConnected);
    EXPECT_TRUE(shown.model->appCard(Preset::appleCalendar).isConnected);
    EXPECT_FALSE(shown.coordinator.hasConnectorChanges());

    // The saved connections reach the service: each test writes a marked entry and removes it.
    const QString marked = MCPConnectionTestEntry::taggedTitle(InterfaceLanguage::english);
    const struct {
        Kind kind;
        PrivateEvolutionDataServer::SourceKind source;
    } written[] = { { Kind::appleReminders, PrivateEvolutionDataServer::SourceKind::taskList },
        { Kind::appleCalendar, PrivateEvolutionDataServer::SourceKind::calendar } };
    for (const auto& entry : written) {
        SCOPED_TRACE(rawValue(entry.kind).toStdString());
        ASSERT_TRUE(resultOf(hub.state->testVoiceWorkflowConnector(hub.savedOfKind(entry.kind)->id))) << hub.status().toStdString();
        const QString file = PrivateEvolutionDataServer::icsFile(QStringLiteral("system"), entry.source);
        ASSERT_TRUE(QFile::exists(file)) << "the service wrote its file";
        // The service writes its file a moment after the change.
        EXPECT_TRUE(testing::waitUntil([&] { return !icsText(file).contains(marked); }, "the marked entry removed"));
    }
}

TEST(MCPSettingsDesktopAppsOwnProcess, WithoutTheCalendarServiceATaskListIsNotConnectedAndTheViewSaysWhy)
{
    PrivateEvolutionDataServer noService({}, false);
    ASSERT_TRUE(noService.isRunning()) << noService.errorText().toStdString();
    SettingsOverHub hub;
    ShownSettingsOverHub shown(hub);
    ASSERT_TRUE(shown.started());
    ASSERT_TRUE(shown.pressCard(Preset::appleReminders, "localConnectionPanel"));
    EXPECT_FALSE(shown.save());
    EXPECT_TRUE(hub.saved().isEmpty());
    // Told as the refused access it is.
    EXPECT_EQ(shown.statusShown(),
        MCPClientManagerError::plain(MCPClientManagerError::Case::localRemindersPermissionDenied).message(InterfaceLanguage::english));
    EXPECT_TRUE(shown.coordinator.hasConnectorChanges()) << "the staged connection stays for another try";
}

// Notes through the application state's executor, pointed at the Gnote of a given bus.
void useNotesOn(AppState& state, const QString& busAddress, const QString& notesFolder)
{
    auto store = std::make_shared<GnoteNoteStore>(
        [busAddress] {
            // Connections are shared by name: one name for each bus.
            return QDBusConnection::connectToBus(busAddress, QStringLiteral("connection-settings-notes ") + busAddress);
        },
        QStringList { notesFolder });
    state.mcpClientManager().setAppleNotesAutomation(
        std::make_shared<SystemAppleNotesAutomation>(std::make_shared<SystemAppleNotesScriptExecutor>(desktopNotesScriptRunner(store))));
}

TEST(MCPSettingsNotesOverGnote, NotesConnectFromTheirCardOnlyWhileGnoteAnswers)
{
    testing::TestDesktop::Options options;
    options.windowManager = false;
    options.accessibility = false;
    options.notes = true;
    testing::TestDesktop desktop(options);
    if (!desktop.isRunning())
        GTEST_SKIP() << desktop.errorText().toStdString();
    testing::PrivateDbusBus withoutNotes;
    ASSERT_TRUE(withoutNotes.isRunning());
    SettingsOverHub hub;
    ShownSettingsOverHub shown(hub);
    ASSERT_TRUE(shown.started());
    ASSERT_TRUE(shown.pressCard(Preset::appleNotes, "localConnectionPanel"));

    // No Gnote on the bus: nothing is stored, the view says why, the draft stays.
    useNotesOn(*hub.state, withoutNotes.address(), QString());
    EXPECT_FALSE(shown.save());
    EXPECT_TRUE(hub.saved().isEmpty());
    EXPECT_EQ(shown.statusShown(),
        MCPClientManagerError::plain(MCPClientManagerError::Case::localNotesAutomationDenied).message(InterfaceLanguage::english));
    EXPECT_TRUE(shown.coordinator.hasConnectorChanges());

    // Gnote answers: the same draft is saved, and its test leaves one marked note in Gnote.
    useNotesOn(*hub.state, desktop.dbusAddress(), desktop.environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/gnote"));
    ASSERT_TRUE(shown.save()) << hub.status().toStdString();
    const std::optional<VoiceWorkflowConnectorConfig> saved = hub.savedOfKind(Kind::appleNotes);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isEnabled);
    EXPECT_TRUE(saved->validatedAt);
    EXPECT_TRUE(shown.model->appCard(Preset::appleNotes).isConnected);
    ASSERT_TRUE(resultOf(hub.state->testVoiceWorkflowConnector(saved->id))) << hub.status().toStdString();
    QDBusConnection bus = QDBusConnection::connectToBus(desktop.dbusAddress(), QStringLiteral("connection-settings-notes-check"));
    QDBusMessage find = QDBusMessage::createMethodCall(GnoteNoteStore::serviceName(), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
        QStringLiteral("org.gnome.Gnote.RemoteControl"), QStringLiteral("FindNote"));
    find.setArguments({ MCPConnectionTestEntry::taggedTitle(InterfaceLanguage::english) });
    const QDBusMessage reply = bus.call(find, QDBus::Block, 5000);
    EXPECT_FALSE(reply.arguments().value(0).toString().isEmpty()) << "the marked note is in Gnote";
    QDBusConnection::disconnectFromBus(QStringLiteral("connection-settings-notes-check"));
}

} // namespace
} // namespace venkal
