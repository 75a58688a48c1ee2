// The connection tests of the task lists, the calendar and the notes over in-memory stores.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/mcp_connection_test_entry.h"
#include "platform/fake/in_memory_calendar_store.h"
#include "tests/connectors/support/scripted_desktop_automations.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;

class LocalConnectionTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        calendars.addCalendar(CalendarEntityType::reminder, { QStringLiteral("inbox"), QStringLiteral("Inbox"), true, std::nullopt });
        calendars.setDefaultCalendar(CalendarEntityType::reminder, QStringLiteral("inbox"));
        calendars.addCalendar(CalendarEntityType::event, { QStringLiteral("personal"), QStringLiteral("Personal"), true, std::nullopt });
        calendars.setDefaultCalendar(CalendarEntityType::event, QStringLiteral("personal"));
        connector.id = QUuid::createUuid();
        connector.displayName = QStringLiteral("My tasks");
    }

    InMemoryCalendarStore calendars;
    MCPClientManager manager { nullptr, nullptr, calendars.factory() };
    VoiceWorkflowConnectorConfig connector;
};

TEST_F(LocalConnectionTests, TheTagIsTheSameInEveryLanguage)
{
    EXPECT_EQ(MCPConnectionTestEntry::tag(), QString::fromUtf8("[Venkal 连接测试 · 可删除]"));
    EXPECT_EQ(MCPConnectionTestEntry::taggedTitle(InterfaceLanguage::german),
        QString::fromUtf8("Venkal-Verbindungstest [Venkal 连接测试 · 可删除]"));
}

TEST_F(LocalConnectionTests, AReminderIsWrittenAndRemovedOrLeftBehindMarked)
{
    const auto cleaned = resultOf(manager.runTestAppleReminder(connector, InterfaceLanguage::french));
    ASSERT_TRUE(cleaned.hasValue()) << cleaned.error().description().toStdString();
    EXPECT_EQ(cleaned->kind, MCPConnectionTestKind::createdAndCleaned);
    EXPECT_EQ(cleaned->connectorName, QStringLiteral("My tasks"));
    EXPECT_EQ(cleaned->entryLabel, MCPConnectionTestEntry::taggedTitle(InterfaceLanguage::french));
    EXPECT_FALSE(cleaned->toolCount.has_value());
    EXPECT_TRUE(calendars.reminders().isEmpty());

    calendars.setRemoveFails(true);
    const auto left = resultOf(manager.runTestAppleReminder(connector, InterfaceLanguage::english));
    ASSERT_TRUE(left.hasValue());
    EXPECT_EQ(left->kind, MCPConnectionTestKind::createdLeftBehind);
    ASSERT_EQ(calendars.reminders().size(), 1);
    EXPECT_EQ(calendars.reminders().at(0).title, MCPConnectionTestEntry::taggedTitle(InterfaceLanguage::english));
    EXPECT_EQ(calendars.reminders().at(0).notes, MCPConnectionTestEntry::body(InterfaceLanguage::english));
    EXPECT_EQ(calendars.reminders().at(0).calendarIdentifier, QStringLiteral("inbox"));
}

TEST_F(LocalConnectionTests, WithoutADefaultListNothingIsCreated)
{
    calendars.setDefaultCalendar(CalendarEntityType::reminder, std::nullopt);
    const auto result = resultOf(manager.runTestAppleReminder(connector, InterfaceLanguage::english));
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().as<MCPClientManagerError>()->text(), QStringLiteral("No default reminders list."));
    EXPECT_TRUE(calendars.reminders().isEmpty());

    calendars.setAccessGranted(false);
    const auto refused = resultOf(manager.runTestAppleCalendar(connector, InterfaceLanguage::english));
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(refused.error().as<MCPClientManagerError>()->errorCase(), MCPClientManagerError::Case::localCalendarPermissionDenied);
}

TEST_F(LocalConnectionTests, TheEventStartsADayAheadAndLastsFifteenMinutes)
{
    calendars.setRemoveFails(true);
    const QDateTime before = QDateTime::currentDateTime();
    const auto result = resultOf(manager.runTestAppleCalendar(connector, InterfaceLanguage::korean));
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result->kind, MCPConnectionTestKind::createdLeftBehind);
    ASSERT_EQ(calendars.events().size(), 1);
    const CalendarEvent event = calendars.events().at(0);
    EXPECT_GE(event.start, before.addSecs(86'400));
    EXPECT_LE(event.start, after.addSecs(86'400));
    EXPECT_EQ(event.start.secsTo(event.end), 900);
    EXPECT_EQ(event.title, MCPConnectionTestEntry::taggedTitle(InterfaceLanguage::korean));
    EXPECT_EQ(event.calendarIdentifier, QStringLiteral("personal"));

    calendars.setRemoveFails(false);
    const auto cleaned = resultOf(manager.runTestAppleCalendar(connector, InterfaceLanguage::korean));
    ASSERT_TRUE(cleaned.hasValue());
    EXPECT_EQ(cleaned->kind, MCPConnectionTestKind::createdAndCleaned);
    EXPECT_EQ(calendars.events().size(), 1);
}

using testing::ScriptedNotesAutomation;

TEST_F(LocalConnectionTests, TheNoteStaysAndItsReadBackIsChecked)
{
    auto notes = std::make_shared<ScriptedNotesAutomation>();
    manager.setAppleNotesAutomation(notes);
    const auto result = resultOf(manager.runTestAppleNotes(connector, InterfaceLanguage::japanese));
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result->kind, MCPConnectionTestKind::createdLeftBehind);
    EXPECT_EQ(result->entryLabel, MCPConnectionTestEntry::taggedTitle(InterfaceLanguage::japanese));
    ASSERT_TRUE(notes->written.has_value());
    EXPECT_EQ(notes->written->content(), MCPConnectionTestEntry::body(InterfaceLanguage::japanese));

    notes->reportedFolder = QStringLiteral("gnote-notebook:Other");
    const auto moved = resultOf(manager.runTestAppleNotes(connector, InterfaceLanguage::english));
    ASSERT_FALSE(moved.hasValue());
    EXPECT_EQ(moved.error().as<MCPClientManagerError>()->text(), QStringLiteral("Apple Notes connection-test readback failed."));

    notes->createFailure = ConnectorFailure(AppleNotesOutcomeUnknownError { QStringLiteral("note://2"), QStringLiteral("exact_readback_did_not_settle") });
    const auto unknown = resultOf(manager.runTestAppleNotes(connector, InterfaceLanguage::english));
    ASSERT_FALSE(unknown.hasValue());
    EXPECT_EQ(unknown.error().as<AppleNotesOutcomeUnknownError>()->noteID, QStringLiteral("note://2"));
}

} // namespace
} // namespace venkal
