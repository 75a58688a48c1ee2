// One task (reminder) or one event, created in the calendar store and proved by reading it back.

#include "connectors/executor/mcp_client_manager.h"

#include "app/actions/content_action_records.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/providers/calendars/calendar_service_failure.h"
#include "connectors/providers/calendars/calendar_store_session.h"
#include "platform/system/files/plain_stored_text.h"
#include "platform/system/time/time_zone_names.h"
#include "voice-commands/models/calendar/voice_workflow_date_parser.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace venkal {

namespace {

using Error = MCPClientManagerError;

ConnectorFailure invalidResponse(const char* detail)
{
    return Error::invalidResponse(QString::fromLatin1(detail));
}

// iCalendar's TEXT values may hold no control characters: readers of the calendar other than
// the store drop such a property or the whole item.
std::optional<QString> cleanedText(const std::optional<QString>& text)
{
    return text ? std::optional(PlainStoredText::storedBody(*text)) : std::nullopt;
}

// A title of nothing visible once cleaned (zero-width characters only, an authoritative blank)
// is the writer's default: an item listed as a blank line can be neither found nor told apart.
QString storedTitleOr(const QString& title, const QString& defaultTitle)
{
    const QString stored = PlainStoredText::storedTitle(title);
    return stored.isEmpty() ? PlainStoredText::storedTitle(defaultTitle) : stored;
}

// The store keeps whole seconds.
QDateTime toWholeSeconds(const QDateTime& instant)
{
    return QDateTime::fromSecsSinceEpoch(instant.toSecsSinceEpoch(), QTimeZone::utc());
}

// An all-day event floats: it keeps its dates, as local midnights, and no zone.
void makeAllDay(CalendarEvent& event, const QTimeZone& zone)
{
    event.isAllDay = true;
    event.start = QDateTime(event.start.toTimeZone(zone).date(), QTime(0, 0), Qt::LocalTime);
    event.end = QDateTime(event.end.toTimeZone(zone).date(), QTime(0, 0), Qt::LocalTime);
    if (event.end <= event.start)
        event.end = event.start.addDays(1);
    event.timeZone.reset();
}

// The first date of the item the store cannot keep, refused in words before any write. The
// dates are the item's own, in its own zone: a time just after midnight on the store's first
// day is that day, wherever UTC puts it. Written out by hand, as Qt writes no ISO date past 9999.
std::optional<ConnectorFailure> dateOutOfRange(const QList<QDate>& dates)
{
    for (const QDate& date : dates) {
        if (date.isValid() && !CalendarStore::keepsYear(date.year()))
            return ConnectorFailure(Error::preflightFailure(ConnectorFailure(Error::refusedBeforeWrite(Error::Refusal::dateOutOfRange,
                QStringLiteral("%1-%2-%3")
                    .arg(date.year(), 4, 10, QLatin1Char('0'))
                    .arg(date.month(), 2, 10, QLatin1Char('0'))
                    .arg(date.day(), 2, 10, QLatin1Char('0'))))));
    }
    return std::nullopt;
}

// The reminder's due as the planner gave it, under any of the names planners use for it.
std::optional<QString> dueArgument(const VoiceWorkflowCandidate& candidate)
{
    return MCPClientManager::firstArgument(candidate.arguments,
        { QStringLiteral("due_datetime"), QStringLiteral("dueDateTime"), QStringLiteral("due_date"), QStringLiteral("dueDate"),
            QStringLiteral("due"), QStringLiteral("due_at"), QStringLiteral("dueAt"), QStringLiteral("due_time"),
            QStringLiteral("dueTime") });
}

// The due as the task list keeps it: with the item's zone, its clock time there and the zone;
// without one, floating on this machine's clock, which the list shows. A time without an offset
// is the item's clock time in its own zone; an hour that zone skips is no time at all, so the due
// is refused as unclear instead of moved.
std::optional<CalendarDateComponents> dueComponents(const VoiceWorkflowCandidate& candidate)
{
    const std::optional<QString> given = dueArgument(candidate);
    const std::optional<QString> zoneName
        = MCPClientManager::firstArgument(candidate.arguments, { QStringLiteral("time_zone"), QStringLiteral("timeZone"), QStringLiteral("timezone") });
    const std::optional<QTimeZone> zone = zoneName ? timeZoneNamed(zoneName->trimmed()) : std::nullopt;
    if (!given || !zone)
        return MCPClientManager::parseDateComponents(given);
    // On the item's own clock, with its zone: the task list shows the due there, wherever this
    // machine is now or later.
    if (const std::optional<QDateTime> instant = VoiceWorkflowDateParser::dateTimeIn(given, *zone)) {
        const QDateTime there = instant->toTimeZone(*zone);
        return CalendarDateComponents { there.date().year(), there.date().month(), there.date().day(), there.time().hour(),
            there.time().minute(), QString::fromUtf8(zone->id()) };
    }
    if (VoiceWorkflowDateParser::dateTime(given))
        return std::nullopt;
    return MCPClientManager::parseDateComponents(given);
}

QDate dateIn(const QDateTime& instant, const std::optional<QString>& zone)
{
    if (instant.timeSpec() == Qt::LocalTime || !zone)
        return instant.date();
    const std::optional<QTimeZone> own = timeZoneNamed(*zone);
    return own ? instant.toTimeZone(*own).date() : instant.date();
}

// The calendars could not be reached: nothing was written, so it fails before the write and may
// be tried again, in the words that say where to look: a service that is there but did not
// answer in time is not told as one that is not running.
ConnectorFailure notReached(CalendarEntityType type, bool timedOut)
{
    if (timedOut)
        return ConnectorFailure(Error::preflightFailure(ConnectorFailure(Error::appDidNotAnswer(Error::calendarServiceName()))));
    return ConnectorFailure(Error::preflightFailure(ConnectorFailure(Error::plain(
        type == CalendarEntityType::reminder ? Error::Case::localRemindersPermissionDenied : Error::Case::localCalendarPermissionDenied))));
}


std::optional<ConnectorFailure> authorize(
    const MCPClientManager::AuthorizeWrite& authorizeWrite, const std::shared_ptr<MCPDispatchWritePhase>& writePhase)
{
    if (authorizeWrite) {
        if (std::optional<ConnectorFailure> refused = authorizeWrite())
            return refused;
    }
    if (writePhase)
        writePhase->markAuthorizationGranted();
    return std::nullopt;
}

// The item was saved under `reference`, and its read-back left unanswered: whether it reads as
// written is unknown, and the person is told the service did not answer (not that it answered
// something unreadable) and to look before trying again.
ConnectorFailure unansweredReadback(const QString& reference)
{
    return ConnectorFailure(
        Error::outcomeUnknownWithReference(reference, ConnectorFailure(Error::sentRequestUnanswered(Error::calendarServiceName()))));
}

} // namespace

std::optional<ConnectorFailure> calendarServiceFailure(const CalendarStoreError& error, CalendarEntityType type)
{
    if (error.notReached)
        return notReached(type, error.timedOut);
    // A write the service left unanswered: the request went out and may still be carried out
    // when the service wakes, so whether it was written is unknown.
    if (error.timedOut)
        return ConnectorFailure(Error::sentRequestUnanswered(Error::calendarServiceName()));
    return std::nullopt;
}

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::dispatchAppleReminder(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate, QString defaultArtifactTitle,
    std::optional<QString> lockedTargetContainerID, std::optional<CalendarDateComponents> frozenDueDateComponents,
    AuthorizeWrite authorizeWrite, std::shared_ptr<MCPDispatchWritePhase> writePhase) const
{
    // Copied before the first suspension: the caller's arguments may be temporaries.
    const QString destinationName = connector.effectiveDisplayName();
    const VoiceWorkflowCandidate item = candidate;
    auto access = accessibleCalendarStore(CalendarEntityType::reminder);
    const Outcome<std::shared_ptr<CalendarStore>> accessible = co_await access;
    if (!accessible)
        co_return Unexpected { accessible.error() };
    const std::shared_ptr<CalendarStore> store = *accessible;

    CalendarStoreSession session(store);
    auto choose = session.run<Outcome<CalendarInfo>>([item, lockedTargetContainerID](CalendarStore& s) -> Outcome<CalendarInfo> {
        if (lockedTargetContainerID) {
            const QList<CalendarInfo> lists = s.calendars(CalendarEntityType::reminder);
            const auto found = std::find_if(lists.cbegin(), lists.cend(),
                [&](const CalendarInfo& list) { return list.identifier == *lockedTargetContainerID; });
            // Deleted, or made read-only, since it was confirmed; one the service did not answer
            // for is told as not reached when saved.
            if (found == lists.cend() || (found->reached && !found->allowsContentModifications))
                return Unexpected { ConnectorFailure(Error::taskListNotAvailable()) };
            return *found;
        }
        if (std::optional<CalendarInfo> list = reminderCalendar(item, s))
            return *list;
        // The default list the preview showed was deleted, and none took its place.
        return Unexpected { ConnectorFailure(Error::taskListNotAvailable()) };
    });
    const Outcome<CalendarInfo> list = co_await choose;
    if (!list)
        co_return Unexpected { list.error() };

    const CalendarReminder reminder = prepareAppleReminder(list->identifier, item, defaultArtifactTitle, frozenDueDateComponents);
    const ConnectedAppReminderReadback expected = ConnectedAppReminderReadback::of(reminder);
    // A due given but not a date (the 30th of February, an hour 25, a word) would be saved as no
    // due at all and answered as done: refused before the write, as an event's unclear time is.
    const std::optional<QString> givenDue = dueArgument(item);
    if (!reminder.due && givenDue && !givenDue->trimmed().isEmpty())
        co_return Unexpected { ConnectorFailure(Error::preflightFailure(ConnectorFailure(Error::refusedBeforeWrite(Error::Refusal::dueDateUnclear)))) };
    if (reminder.due) {
        if (std::optional<ConnectorFailure> refused = dateOutOfRange({ QDate(reminder.due->year, reminder.due->month, reminder.due->day) }))
            co_return Unexpected { std::move(*refused) };
    }

    if (std::optional<ConnectorFailure> refused = authorize(authorizeWrite, writePhase))
        co_return Unexpected { std::move(*refused) };

    auto save = session.run<Result<QString, CalendarStoreError>>([reminder](CalendarStore& s) { return s.saveReminder(reminder); });
    const Result<QString, CalendarStoreError> saved = co_await save;
    if (std::optional<ConnectorFailure> silent = saved ? std::nullopt : calendarServiceFailure(saved.error(), CalendarEntityType::reminder))
        co_return Unexpected { std::move(*silent) };
    // The store refused: nothing was created. Its own text stays in diagnostics.
    if (!saved)
        co_return Unexpected { ConnectorFailure(MCPExplicitProviderFailure {}) };
    const QString reference = saved.value();
    auto fetch = session.run<std::pair<std::optional<CalendarReminder>, bool>>(
        [reference](CalendarStore& s) { return std::pair(s.reminder(reference), s.leftUnanswered()); });
    const auto [stored, unanswered] = co_await fetch;
    if (!stored && unanswered)
        co_return Unexpected { unansweredReadback(reference) };
    const std::optional<ConnectedAppReminderReadback> observed
        = stored ? std::optional(ConnectedAppReminderReadback::of(*stored)) : std::nullopt;
    Outcome<MCPDispatchCreatedEvidence> evidence = reminderReadbackEvidence(expected, observed, reference);
    if (!evidence)
        co_return Unexpected { evidence.error() };
    co_return MCPDispatchResult { destinationName, item.toolName, stored->title, evidence.value(),
        MCPDispatchResult::Outcome::createdVerified };
}

CalendarReminder MCPClientManager::prepareAppleReminder(const QString& listIdentifier, const VoiceWorkflowCandidate& candidate,
    const QString& defaultArtifactTitle, const std::optional<CalendarDateComponents>& frozenDueDateComponents)
{
    CalendarReminder reminder;
    reminder.calendarIdentifier = listIdentifier;
    const VoiceWorkflowTaskPayload payload = VoiceWorkflowContentSanitizer::taskPayload(candidate, QString(), defaultArtifactTitle);
    reminder.title = storedTitleOr(payload.title, defaultArtifactTitle);
    reminder.notes = cleanedText(payload.notes);
    reminder.due = dueComponents(candidate);
    if (frozenDueDateComponents)
        reminder.due = frozenDueDateComponents;
    if (const auto priority = firstIntArgument(candidate.arguments, { QStringLiteral("priority"), QStringLiteral("importance") }))
        reminder.priority = std::clamp(*priority, 0, 9);
    return reminder;
}

MCPClientManager::Outcome<CalendarEvent> MCPClientManager::prepareAppleCalendarEvent(CalendarStore& store,
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate,
    const std::optional<ContentActionPreparedReview>& reviewedContentAction, const QString& defaultArtifactTitle)
{
    CalendarEvent event;
    if (reviewedContentAction) {
        const std::optional<CalendarInfo> calendar = store.defaultCalendar(CalendarEntityType::event);
        if (!calendar)
            return Unexpected { invalidResponse("No default calendar.") };
        const auto& review = *reviewedContentAction;
        if (review.connectorKind != VoiceWorkflowConnectorKind::appleCalendar || !review.calendarEvent
            || !review.calendarEvent->isValid())
            return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(QStringLiteral("content_action_calendar_review"))) };
        const ContentActionCalendarEventPayload& payload = *review.calendarEvent;
        const QTimeZone zone(payload.timeZoneIdentifier.toUtf8());
        event.calendarIdentifier = calendar->identifier;
        event.title = storedTitleOr(payload.title, defaultArtifactTitle);
        event.notes = cleanedText(payload.notes);
        event.location = cleanedText(payload.location);
        event.start = toWholeSeconds(payload.startDate);
        event.end = toWholeSeconds(payload.endDate);
        event.timeZone = QString::fromUtf8(zone.id());
        if (payload.isAllDay)
            makeAllDay(event, zone);
        return event;
    }

    QList<CalendarInfo> writable;
    for (const CalendarInfo& calendar : store.calendars(CalendarEntityType::event)) {
        // One the service did not answer for may be the one asked for: it is refused as not
        // reached once chosen, never as a calendar that cannot be written.
        if (calendar.allowsContentModifications || !calendar.reached)
            writable.append(calendar);
    }
    const std::optional<CalendarInfo> fallback = store.defaultCalendar(CalendarEntityType::event);
    const QList<VoiceCommandCalendarTarget> targets = appleCalendarTargets(writable,
        fallback ? std::optional(fallback->identifier) : std::nullopt, connector.id.toString(QUuid::WithoutBraces).toLower());
    const VoiceCommandCalendarContract::Prepared prepared = VoiceCommandCalendarContract::prepare(candidate.arguments, targets);
    if (const auto* refused = std::get_if<VoiceCommandCalendarContractError>(&prepared)) {
        if (*refused == VoiceCommandCalendarContractError::targetMissingOrAmbiguous)
            return Unexpected { ConnectorFailure(Error::calendarNotAvailable()) };
        // A time in a year too far for the time parser is a date the store cannot keep: refused
        // by name, as every such date is, not as a missing time.
        for (const QStringList& keys : { QStringList { QStringLiteral("start_date"), QStringLiteral("startDate"), QStringLiteral("start") },
                 QStringList { QStringLiteral("end_date"), QStringLiteral("endDate"), QStringLiteral("end") } }) {
            const std::optional<CalendarDateComponents> day = parseDateComponents(firstArgument(candidate.arguments, keys));
            if (day && !CalendarStore::keepsYear(day->year)) {
                if (std::optional<ConnectorFailure> outside = dateOutOfRange({ QDate(day->year, day->month, day->day) }))
                    return Unexpected { std::move(*outside) };
            }
        }
        // The times are clear but the zone they are in is not: said so, not as an unclear time.
        if (*refused == VoiceCommandCalendarContractError::timeZoneMissingOrInvalid)
            return Unexpected { ConnectorFailure(
                Error::preflightFailure(ConnectorFailure(Error::refusedBeforeWrite(Error::Refusal::timeZoneUnknown)))) };
        return Unexpected { ConnectorFailure(Error::plain(Error::Case::calendarTimeMissingOrAmbiguous)) };
    }
    const auto& write = std::get<VoiceCommandCalendarWrite>(prepared);
    const auto calendar = std::find_if(writable.cbegin(), writable.cend(),
        [&](const CalendarInfo& info) { return info.identifier == write.calendarIdentifier; });
    if (calendar == writable.cend())
        return Unexpected { ConnectorFailure(Error::calendarNotAvailable()) };
    if (!calendar->reached)
        return Unexpected { notReached(CalendarEntityType::event, calendar->timedOut) };
    const VoiceWorkflowEventPayload payload = VoiceWorkflowContentSanitizer::eventPayload(candidate, QString(), defaultArtifactTitle);
    event.calendarIdentifier = calendar->identifier;
    event.title = storedTitleOr(payload.title, defaultArtifactTitle);
    event.notes = cleanedText(payload.notes);
    event.location = cleanedText(
        firstArgument(candidate.arguments, { QStringLiteral("location"), QStringLiteral("place"), QStringLiteral("where") }));
    event.start = toWholeSeconds(write.startDate);
    event.end = toWholeSeconds(write.endDate);
    event.timeZone = QString::fromUtf8(write.timeZone.id());
    if (write.alertMinutes) {
        CalendarAlarm alarm;
        alarm.relativeOffsetSeconds = -double(*write.alertMinutes) * 60.0;
        event.alarms.append(alarm);
    }
    return event;
}

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::dispatchAppleCalendar(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate,
    std::optional<ContentActionPreparedReview> reviewedContentAction, QString defaultArtifactTitle,
    AuthorizeWrite authorizeWrite, std::shared_ptr<MCPDispatchWritePhase> writePhase) const
{
    const VoiceWorkflowConnectorConfig target = connector;
    const VoiceWorkflowCandidate item = candidate;
    auto access = accessibleCalendarStore(CalendarEntityType::event);
    const Outcome<std::shared_ptr<CalendarStore>> accessible = co_await access;
    if (!accessible)
        co_return Unexpected { accessible.error() };
    const std::shared_ptr<CalendarStore> store = *accessible;

    CalendarStoreSession session(store);
    auto prepare = session.run<Outcome<CalendarEvent>>([target, item, reviewedContentAction, defaultArtifactTitle](CalendarStore& s) {
        return prepareAppleCalendarEvent(s, target, item, reviewedContentAction, defaultArtifactTitle);
    });
    const Outcome<CalendarEvent> event = co_await prepare;
    if (!event)
        co_return Unexpected { event.error() };
    const ConnectedAppCalendarReadback expected = ConnectedAppCalendarReadback::of(event.value());
    if (std::optional<ConnectorFailure> refused
        = dateOutOfRange({ dateIn(event->start, event->timeZone), dateIn(event->end, event->timeZone) }))
        co_return Unexpected { std::move(*refused) };

    if (std::optional<ConnectorFailure> refused = authorize(authorizeWrite, writePhase))
        co_return Unexpected { std::move(*refused) };

    auto save = session.run<Result<QString, CalendarStoreError>>([prepared = event.value()](CalendarStore& s) { return s.saveEvent(prepared); });
    const Result<QString, CalendarStoreError> saved = co_await save;
    if (std::optional<ConnectorFailure> silent = saved ? std::nullopt : calendarServiceFailure(saved.error(), CalendarEntityType::event))
        co_return Unexpected { std::move(*silent) };
    if (!saved)
        co_return Unexpected { ConnectorFailure(MCPExplicitProviderFailure {}) };
    const QString reference = saved.value();
    if (reference.isEmpty())
        co_return Unexpected { invalidResponse("Calendar event evidence unavailable after creation.") };
    auto fetch = session.run<std::pair<std::optional<CalendarEvent>, bool>>(
        [reference](CalendarStore& s) { return std::pair(s.event(reference), s.leftUnanswered()); });
    const auto [stored, unanswered] = co_await fetch;
    if (!stored && unanswered)
        co_return Unexpected { unansweredReadback(reference) };
    const std::optional<ConnectedAppCalendarReadback> observed
        = stored ? std::optional(ConnectedAppCalendarReadback::of(*stored)) : std::nullopt;
    Outcome<MCPDispatchCreatedEvidence> evidence = calendarReadbackEvidence(expected, observed, reference);
    if (!evidence)
        co_return Unexpected { evidence.error() };
    co_return MCPDispatchResult { target.effectiveDisplayName(), item.toolName, stored->title, evidence.value(),
        MCPDispatchResult::Outcome::createdVerified };
}

} // namespace venkal
