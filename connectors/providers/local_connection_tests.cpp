// The connection tests of the applications on this computer: one marked entry written and
// proved, then removed where the application allows it. The Obsidian test lives with the vault's
// notes.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/mcp_connection_test_entry.h"
#include "connectors/providers/calendars/calendar_service_failure.h"
#include "connectors/providers/calendars/calendar_store_session.h"
#include "platform/calendar/calendar_store.h"

namespace venkal {

namespace {

using TestOutcome = MCPClientManager::Outcome<MCPConnectionTestResult>;

ConnectorFailure testInvalidResponse(const char* message)
{
    return MCPClientManagerError::invalidResponse(QString::fromUtf8(message));
}

// The entry's removal: done, or not, and when not, whether it was sent and left unanswered (the
// calendar service may still remove it) rather than refused or never sent.
struct Removal {
    bool removed = false;
    bool unanswered = false;

    static Removal of(const Result<bool, CalendarStoreError>& answer)
    {
        if (answer.hasValue())
            return { answer.value(), false };
        return { false, answer.error().timedOut && !answer.error().notReached };
    }
};

MCPConnectionTestResult entryResult(Removal removal, QString connectorName, std::optional<QString> label)
{
    MCPConnectionTestResult result { removal.removed ? MCPConnectionTestKind::createdAndCleaned : MCPConnectionTestKind::createdLeftBehind,
        std::move(connectorName), std::move(label), std::nullopt };
    if (!removal.removed && removal.unanswered)
        result.removalUnansweredBy = MCPClientManagerError::calendarServiceName();
    return result;
}

} // namespace

QCoro::Task<TestOutcome> MCPClientManager::runTestAppleReminder(
    const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const
{
    const QString connectorName = connector.effectiveDisplayName();
    auto access = accessibleCalendarStore(CalendarEntityType::reminder);
    const Outcome<std::shared_ptr<CalendarStore>> accessible = co_await access;
    if (!accessible)
        co_return Unexpected { accessible.error() };
    const std::shared_ptr<CalendarStore> store = *accessible;

    CalendarReminder reminder;
    reminder.title = MCPConnectionTestEntry::taggedTitle(language);
    reminder.notes = MCPConnectionTestEntry::body(language);
    CalendarStoreSession session(store);
    struct Saved {
        Result<QString, CalendarStoreError> identifier;
        std::optional<QString> title;
        Removal removal;
    };
    auto write = session.run<Outcome<Saved>>([reminder](CalendarStore& s) mutable -> Outcome<Saved> {
        const std::optional<CalendarInfo> list = s.defaultCalendar(CalendarEntityType::reminder);
        if (!list)
            return Unexpected { testInvalidResponse("No default reminders list.") };
        reminder.calendarIdentifier = list->identifier;
        Saved saved { s.saveReminder(reminder), std::nullopt, {} };
        // A service that is not there or does not answer is told so, as on a write's road.
        if (!saved.identifier)
            return Unexpected { calendarServiceFailure(saved.identifier.error(), CalendarEntityType::reminder)
                    .value_or(ConnectorFailure(ConnectorStoreFailure { saved.identifier.error().description })) };
        if (const std::optional<CalendarReminder> stored = s.reminder(saved.identifier.value()))
            saved.title = stored->title;
        saved.removal = Removal::of(s.removeReminder(saved.identifier.value()));
        return saved;
    });
    const Outcome<Saved> saved = co_await write;
    if (!saved)
        co_return Unexpected { saved.error() };
    co_return entryResult(saved->removal, connectorName, saved->title);
}

QCoro::Task<TestOutcome> MCPClientManager::runTestAppleCalendar(
    const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const
{
    const QString connectorName = connector.effectiveDisplayName();
    auto access = accessibleCalendarStore(CalendarEntityType::event);
    const Outcome<std::shared_ptr<CalendarStore>> accessible = co_await access;
    if (!accessible)
        co_return Unexpected { accessible.error() };
    const std::shared_ptr<CalendarStore> store = *accessible;

    CalendarEvent event;
    event.title = MCPConnectionTestEntry::taggedTitle(language);
    event.notes = MCPConnectionTestEntry::body(language);
    event.start = QDateTime::currentDateTime().addSecs(86'400);
    event.end = event.start.addSecs(900);
    CalendarStoreSession session(store);
    struct Saved {
        std::optional<QString> title;
        Removal removal;
    };
    auto write = session.run<Outcome<Saved>>([event](CalendarStore& s) mutable -> Outcome<Saved> {
        const std::optional<CalendarInfo> calendar = s.defaultCalendar(CalendarEntityType::event);
        if (!calendar)
            return Unexpected { testInvalidResponse("No default calendar.") };
        event.calendarIdentifier = calendar->identifier;
        const Result<QString, CalendarStoreError> identifier = s.saveEvent(event);
        if (!identifier)
            return Unexpected { calendarServiceFailure(identifier.error(), CalendarEntityType::event)
                    .value_or(ConnectorFailure(ConnectorStoreFailure { identifier.error().description })) };
        Saved saved;
        if (const std::optional<CalendarEvent> stored = s.event(identifier.value()))
            saved.title = stored->title;
        saved.removal = Removal::of(s.removeEvent(identifier.value()));
        return saved;
    });
    const Outcome<Saved> saved = co_await write;
    if (!saved)
        co_return Unexpected { saved.error() };
    co_return entryResult(saved->removal, connectorName, saved->title);
}

QCoro::Task<TestOutcome> MCPClientManager::runTestAppleNotes(
    const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const
{
    const QString connectorName = connector.effectiveDisplayName();
    const QString title = MCPConnectionTestEntry::taggedTitle(language);
    const std::shared_ptr<AppleNotesAutomating> notes = m_appleNotes;
    if (!notes)
        co_return Unexpected { ConnectorFailure(MCPClientManagerError::plain(MCPClientManagerError::Case::localNotesAutomationDenied)) };
    auto made = AppleNotesCanonicalDocument::make(title, MCPConnectionTestEntry::body(language));
    if (!made)
        co_return Unexpected { made.error() };
    const AppleNotesCanonicalDocument document = made.value();
    auto lookup = notes->defaultDestination();
    const auto destination = co_await lookup;
    if (!destination)
        co_return Unexpected { destination.error() };
    auto create = notes->createNote(document, *destination);
    const auto note = co_await create;
    if (!note)
        co_return Unexpected { note.error() };
    if (note->noteID.isEmpty() || note->accountID != destination->accountID || note->folderID != destination->folderID
        || !document.matches(*note, note->noteID, *destination))
        co_return Unexpected { testInvalidResponse("Apple Notes connection-test readback failed.") };
    co_return MCPConnectionTestResult { MCPConnectionTestKind::createdLeftBehind, connectorName, title, std::nullopt };
}

} // namespace venkal
