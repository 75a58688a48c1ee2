// The task and event writes over the in-memory store: targets, fields, authorisation, save and
// exact read-back.

#include "app/actions/content_action_records.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/fake/in_memory_calendar_store.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using Error = MCPClientManagerError;
using Case = MCPClientManagerError::Case;

class CalendarWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedZone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        calendars.addCalendar(CalendarEntityType::reminder, { QStringLiteral("archive"), QStringLiteral("Shopping Archive"), true, QStringLiteral("Home") });
        calendars.addCalendar(CalendarEntityType::reminder, { QStringLiteral("shopping"), QStringLiteral("Shopping"), true, QStringLiteral("Home") });
        calendars.addCalendar(CalendarEntityType::reminder, { QStringLiteral("work"), QStringLiteral("Work Projects"), true, QStringLiteral("Home") });
        calendars.setDefaultCalendar(CalendarEntityType::reminder, QStringLiteral("shopping"));
        calendars.addCalendar(CalendarEntityType::event, { QStringLiteral("personal"), QStringLiteral("Personal"), true, QStringLiteral("Home") });
        calendars.addCalendar(CalendarEntityType::event, { QStringLiteral("holidays"), QStringLiteral("Holidays"), false, QStringLiteral("Web") });
        calendars.setDefaultCalendar(CalendarEntityType::event, QStringLiteral("personal"));
        connector.id = QUuid::fromString(QStringLiteral("{6F1C0E3A-1111-4222-8333-944455556666}"));
        connector.kind = VoiceWorkflowConnectorKind::appleReminders;
    }
    void TearDown() override
    {
        calendars.releaseAccessAnswers();
        qputenv("TZ", m_savedZone);
        tzset();
    }

    VoiceWorkflowCandidate candidate(QMap<QString, QString> arguments, QString tool = QStringLiteral("apple_reminders.create_reminder"))
    {
        VoiceWorkflowCandidate c;
        c.serverID = connector.id.toString(QUuid::WithoutBraces);
        c.toolName = std::move(tool);
        c.arguments = std::move(arguments);
        return c;
    }

    MCPClientManager::Outcome<MCPDispatchResult> remind(const VoiceWorkflowCandidate& c, std::optional<QString> locked = std::nullopt,
        std::optional<CalendarDateComponents> frozen = std::nullopt, MCPClientManager::AuthorizeWrite authorize = {})
    {
        if (!authorize)
            authorize = [this] { ++authorizations; return std::optional<ConnectorFailure>(); };
        auto task = manager.dispatchAppleReminder(connector, c, QStringLiteral("Venkal"), locked, frozen, authorize, phase);
        return testing::resultOf(task);
    }

    QString eventToken(const QString& calendar) const
    {
        return VoiceCommandCalendarContract::targetToken(connector.id.toString(QUuid::WithoutBraces), calendar);
    }

    MCPClientManager::Outcome<MCPDispatchResult> schedule(const VoiceWorkflowCandidate& c,
        std::optional<ContentActionPreparedReview> review = std::nullopt, MCPClientManager::AuthorizeWrite authorize = {})
    {
        if (!authorize)
            authorize = [this] { ++authorizations; return std::optional<ConnectorFailure>(); };
        auto task = manager.dispatchAppleCalendar(connector, c, review, QStringLiteral("Venkal"), authorize, phase);
        return testing::resultOf(task);
    }

    static const MCPClientManagerError* connectorError(const MCPClientManager::Outcome<MCPDispatchResult>& outcome)
    {
        return outcome ? nullptr : outcome.error().as<MCPClientManagerError>();
    }

    // A refusal before the write whose line keeps `code`, told in that code's words in every
    // language (never the unreadable answer's), its English naming `english`.
    static void expectRefusedInEveryLanguage(const MCPClientManager::Outcome<MCPDispatchResult>& refused, const char* code, const char* english)
    {
        const Error* error = connectorError(refused);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->errorCase(), Case::preflightFailure);
        EXPECT_EQ(error->refusalReason(), QString::fromLatin1(code));
        const Error unreadable = Error::invalidResponse(QStringLiteral("x"));
        for (int language = 0; language < 8; ++language) {
            const QString said = error->message(InterfaceLanguage(language));
            EXPECT_NE(said, unreadable.message(InterfaceLanguage(language))) << language;
            EXPECT_EQ(said, Error::refusalText(QString::fromLatin1(code), InterfaceLanguage(language))) << language;
        }
        EXPECT_TRUE(error->message(InterfaceLanguage::english).contains(QLatin1String(english)))
            << error->message(InterfaceLanguage::english).toStdString();
    }

    InMemoryCalendarStore calendars;
    MCPClientManager manager { nullptr, nullptr, calendars.factory() };
    VoiceWorkflowConnectorConfig connector;
    std::shared_ptr<MCPDispatchWritePhase> phase = std::make_shared<MCPDispatchWritePhase>();
    int authorizations = 0;
    QByteArray m_savedZone;
};

TEST_F(CalendarWrites, AReminderIsSavedReadBackAndProved)
{
    const auto outcome = remind(candidate({ { QStringLiteral("title"), QStringLiteral("Buy milk") },
        { QStringLiteral("notes"), QStringLiteral("two litres") }, { QStringLiteral("due"), QStringLiteral("2026-03-05") },
        { QStringLiteral("priority"), QStringLiteral(" 12 ") }, { QStringLiteral("list"), QStringLiteral("work") } }));
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    ASSERT_EQ(calendars.reminders().size(), 1);
    const CalendarReminder saved = calendars.reminders().first();
    EXPECT_EQ(saved.calendarIdentifier, QStringLiteral("work"));
    EXPECT_EQ(saved.title, QStringLiteral("Buy milk"));
    EXPECT_EQ(saved.notes, QStringLiteral("two litres"));
    EXPECT_EQ(saved.due, (CalendarDateComponents { 2026, 3, 5, std::nullopt, std::nullopt }));
    EXPECT_EQ(saved.priority, 9);
    EXPECT_EQ(outcome->destinationName, QStringLiteral("Tasks"));
    EXPECT_EQ(outcome->toolName, QStringLiteral("apple_reminders.create_reminder"));
    EXPECT_EQ(outcome->responsePreview, QStringLiteral("Buy milk"));
    EXPECT_EQ(outcome->createdEvidence, (MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID, saved.identifier, QStringLiteral("work") }));
    EXPECT_EQ(outcome->outcome, MCPDispatchResult::Outcome::createdVerified);
    EXPECT_EQ(authorizations, 1);
    EXPECT_TRUE(phase->authorizationGranted());
}

TEST_F(CalendarWrites, ListChoiceDueDatesAndPriority)
{
    // The exact title wins over an earlier list that only contains the name.
    const CalendarDateComponents tenthOfMarch { 2026, 3, 10, std::nullopt, std::nullopt };
    ASSERT_TRUE(remind(candidate({ { QStringLiteral("title"), QStringLiteral("a") }, { QStringLiteral("list_name"), QStringLiteral("shopping") },
        { QStringLiteral("dueDate"), QStringLiteral("2026-03-05 09:30") }, { QStringLiteral("priority"), QStringLiteral("-3") } }),
        std::nullopt, tenthOfMarch));
    // Without a list name, the default list; an unreadable priority leaves the default.
    ASSERT_TRUE(remind(candidate({ { QStringLiteral("title"), QStringLiteral("b") }, { QStringLiteral("importance"), QStringLiteral("abc") },
        { QStringLiteral("due_datetime"), QStringLiteral("2026-03-05T08:30:00Z") } })));
    const QList<CalendarReminder> saved = calendars.reminders();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].calendarIdentifier, QStringLiteral("shopping"));
    // Frozen components always win.
    EXPECT_EQ(saved[0].due, (CalendarDateComponents { 2026, 3, 10, std::nullopt, std::nullopt }));
    EXPECT_EQ(saved[0].priority, 0);
    EXPECT_EQ(saved[1].calendarIdentifier, QStringLiteral("shopping"));
    EXPECT_EQ(saved[1].due, (CalendarDateComponents { 2026, 3, 5, 9, 30 }));
    EXPECT_EQ(saved[1].priority, 0);
}

TEST_F(CalendarWrites, NothingIsSavedWhenAStepBeforeTheWriteFails)
{
    const auto refused = remind(candidate({ { QStringLiteral("title"), QStringLiteral("x") } }), std::nullopt, std::nullopt,
        [] { return std::optional<ConnectorFailure>(Error::plain(Case::missingConnector)); });
    ASSERT_NE(connectorError(refused), nullptr);
    EXPECT_EQ(connectorError(refused)->errorCase(), Case::missingConnector);
    EXPECT_FALSE(phase->authorizationGranted());

    // The list the preview confirmed was deleted, or made read-only, since: told in its own words.
    calendars.addCalendar(CalendarEntityType::reminder, { QStringLiteral("shared"), QStringLiteral("Shared"), false, QStringLiteral("Web") });
    for (const char* list : { "deleted-list", "shared" }) {
        SCOPED_TRACE(list);
        expectRefusedInEveryLanguage(remind(candidate({ { QStringLiteral("title"), QStringLiteral("x") } }), QString::fromLatin1(list)),
            "task_list_not_available", "task list this reminder");
    }

    calendars.setDefaultCalendar(CalendarEntityType::reminder, std::nullopt);
    const auto noDefault = remind(candidate({ { QStringLiteral("title"), QStringLiteral("x") } }));
    ASSERT_NE(connectorError(noDefault), nullptr);
    EXPECT_EQ(connectorError(noDefault)->refusalReason(), QStringLiteral("task_list_not_available"));

    calendars.setAccessGranted(false);
    const auto denied = remind(candidate({ { QStringLiteral("title"), QStringLiteral("x") } }), QStringLiteral("work"));
    ASSERT_NE(connectorError(denied), nullptr);
    EXPECT_EQ(connectorError(denied)->errorCase(), Case::localRemindersPermissionDenied);
    EXPECT_TRUE(calendars.reminders().isEmpty());
    EXPECT_EQ(authorizations, 0);
}

TEST_F(CalendarWrites, AFailedSaveIsAnExplicitProviderFailure)
{
    calendars.setSaveFails(true);
    const auto outcome = remind(candidate({ { QStringLiteral("title"), QStringLiteral("x") } }));
    ASSERT_FALSE(outcome);
    EXPECT_NE(outcome.error().as<MCPExplicitProviderFailure>(), nullptr);
    EXPECT_TRUE(phase->authorizationGranted());
}

TEST_F(CalendarWrites, ASavedItemThatReadsBackDifferentIsAnUnknownOutcomeWithItsIdentifier)
{
    calendars.setReminderReadTransform([](CalendarReminder& r) { r.completed = true; });
    const auto outcome = remind(candidate({ { QStringLiteral("title"), QStringLiteral("x") } }));
    ASSERT_NE(connectorError(outcome), nullptr);
    EXPECT_EQ(connectorError(outcome)->errorCase(), Case::outcomeUnknownWithReference);
    ASSERT_EQ(calendars.reminders().size(), 1);
    EXPECT_EQ(connectorError(outcome)->text(), calendars.reminders().first().identifier);
    const auto* cause = connectorError(outcome)->wrapped()->as<MCPClientManagerError>();
    ASSERT_NE(cause, nullptr);
    EXPECT_EQ(cause->text(), QStringLiteral("Reminder exact readback did not match."));

    calendars.setEventReadTransform([](CalendarEvent& e) { e.timeZone.reset(); });
    const auto event = schedule(candidate({ { QStringLiteral("title"), QStringLiteral("Standup") },
        { QStringLiteral("calendar_target_token"), eventToken(QStringLiteral("personal")) },
        { QStringLiteral("start_date"), QStringLiteral("2026-03-05T09:00:00Z") }, { QStringLiteral("end_date"), QStringLiteral("2026-03-05T09:15:00Z") },
        { QStringLiteral("time_zone"), QStringLiteral("Europe/Berlin") } }));
    ASSERT_NE(connectorError(event), nullptr);
    EXPECT_EQ(connectorError(event)->errorCase(), Case::outcomeUnknownWithReference);
    EXPECT_EQ(connectorError(event)->wrapped()->as<MCPClientManagerError>()->text(), QStringLiteral("Calendar exact readback did not match."));
}

TEST_F(CalendarWrites, EveryReminderFieldThatReadsBackDifferentIsAnUnknownOutcome)
{
    const struct {
        const char* name;
        std::function<void(CalendarReminder&)> change;
    } cases[] = {
        { "another title", [](CalendarReminder& r) { r.title += u'!'; } },
        { "notes dropped", [](CalendarReminder& r) { r.notes.reset(); } },
        { "another list", [](CalendarReminder& r) { r.calendarIdentifier = QStringLiteral("archive"); } },
        { "another priority", [](CalendarReminder& r) { r.priority = 1; } },
        { "due a day later", [](CalendarReminder& r) { ++r.due->day; } },
        { "due another month", [](CalendarReminder& r) { ++r.due->month; } },
        { "due another hour", [](CalendarReminder& r) { r.due->hour = 10; } },
        { "due another minute", [](CalendarReminder& r) { r.due->minute = 31; } },
        { "due time dropped", [](CalendarReminder& r) { r.due->hour.reset(); r.due->minute.reset(); } },
        { "due dropped", [](CalendarReminder& r) { r.due.reset(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calendars.setReminderReadTransform(c.change);
        const auto outcome = remind(candidate({ { QStringLiteral("title"), QStringLiteral("Call mum") },
            { QStringLiteral("notes"), QStringLiteral("about Sunday") }, { QStringLiteral("due"), QStringLiteral("2026-03-05 09:30") },
            { QStringLiteral("priority"), QStringLiteral("5") } }));
        ASSERT_NE(connectorError(outcome), nullptr);
        EXPECT_EQ(connectorError(outcome)->errorCase(), Case::outcomeUnknownWithReference);
        EXPECT_EQ(connectorError(outcome)->wrapped()->as<MCPClientManagerError>()->text(),
            QStringLiteral("Reminder exact readback did not match."));
    }
    // Read back as written, the same reminder is proved.
    calendars.setReminderReadTransform({});
    const auto proved = remind(candidate({ { QStringLiteral("title"), QStringLiteral("Call mum") },
        { QStringLiteral("notes"), QStringLiteral("about Sunday") }, { QStringLiteral("due"), QStringLiteral("2026-03-05 09:30") },
        { QStringLiteral("priority"), QStringLiteral("5") } }));
    ASSERT_TRUE(proved) << proved.error().description().toStdString();
    EXPECT_EQ(calendars.reminders().last().due, (CalendarDateComponents { 2026, 3, 5, 9, 30 }));
}

TEST_F(CalendarWrites, AnEventInTheNamedCalendarWithItsZoneAndAlarm)
{
    const auto outcome = schedule(candidate({ { QStringLiteral("summary"), QStringLiteral("Dentist") },
        { QStringLiteral("where"), QStringLiteral("Main St 1") }, { QStringLiteral("calendarTargetToken"), eventToken(QStringLiteral("personal")) },
        { QStringLiteral("start"), QStringLiteral("2026-03-05T09:00:00Z") }, { QStringLiteral("end"), QStringLiteral("2026-03-05 19:00") },
        { QStringLiteral("timeZone"), QStringLiteral("Asia/Tokyo") }, { QStringLiteral("alert_minutes"), QStringLiteral("15") } },
        QStringLiteral("apple_calendar.create_event")));
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    ASSERT_EQ(calendars.events().size(), 1);
    const CalendarEvent saved = calendars.events().first();
    EXPECT_EQ(saved.calendarIdentifier, QStringLiteral("personal"));
    EXPECT_EQ(saved.title, QStringLiteral("Dentist"));
    EXPECT_EQ(saved.location, QStringLiteral("Main St 1"));
    EXPECT_EQ(saved.start, QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc()));
    // The end without an offset is seven in the evening in Tokyo, the event's zone, not Berlin's.
    EXPECT_EQ(saved.end, QDateTime(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc()));
    EXPECT_EQ(saved.timeZone, QStringLiteral("Asia/Tokyo"));
    ASSERT_EQ(saved.alarms.size(), 1);
    EXPECT_EQ(saved.alarms.first().relativeOffsetSeconds, -900.0);
    EXPECT_EQ(outcome->createdEvidence->objectID, saved.identifier);
}

TEST_F(CalendarWrites, EventRefusals)
{
    const QMap<QString, QString> base { { QStringLiteral("title"), QStringLiteral("x") },
        { QStringLiteral("calendar_target_token"), eventToken(QStringLiteral("personal")) },
        { QStringLiteral("start_date"), QStringLiteral("2026-03-05T09:00:00Z") }, { QStringLiteral("time_zone"), QStringLiteral("Europe/Berlin") } };
    const auto noEnd = schedule(candidate(base));
    ASSERT_NE(connectorError(noEnd), nullptr);
    EXPECT_EQ(connectorError(noEnd)->errorCase(), Case::calendarTimeMissingOrAmbiguous);
    QMap<QString, QString> readOnly = base;
    readOnly.insert(QStringLiteral("end_date"), QStringLiteral("2026-03-05T10:00:00Z"));
    readOnly.insert(QStringLiteral("calendar_target_token"), eventToken(QStringLiteral("holidays")));
    const auto notWritable = schedule(candidate(readOnly));
    ASSERT_NE(connectorError(notWritable), nullptr);
    ASSERT_NE(connectorError(notWritable)->wrapped(), nullptr);
    EXPECT_EQ(connectorError(notWritable)->refusalReason(), QStringLiteral("calendar_not_available"));

    ContentActionPreparedReview review;
    review.connectorKind = VoiceWorkflowConnectorKind::appleReminders;
    review.calendarEvent = ContentActionCalendarEventPayload { QStringLiteral("Talk"), QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc()),
        QDateTime(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc()), QStringLiteral("Europe/Berlin"), std::nullopt, std::nullopt, false, {} };
    const auto wrongKind = schedule(candidate({}), review);
    ASSERT_NE(connectorError(wrongKind), nullptr);
    EXPECT_EQ(connectorError(wrongKind)->text(), QStringLiteral("content_action_calendar_review"));
    review.connectorKind = VoiceWorkflowConnectorKind::appleCalendar;
    review.calendarEvent->timeZoneIdentifier = QStringLiteral("Nowhere/City");
    const auto badZone = schedule(candidate({}), review);
    ASSERT_NE(connectorError(badZone), nullptr);
    EXPECT_EQ(connectorError(badZone)->text(), QStringLiteral("content_action_calendar_review"));
    EXPECT_TRUE(calendars.events().isEmpty());
    EXPECT_EQ(authorizations, 0);

    review.calendarEvent->timeZoneIdentifier = QStringLiteral("Europe/Berlin");
    const auto reviewed = schedule(candidate({}), review);
    ASSERT_TRUE(reviewed);
    EXPECT_EQ(calendars.events().first().calendarIdentifier, QStringLiteral("personal"));
    EXPECT_TRUE(calendars.events().first().alarms.isEmpty());
}

// A due time is kept as the clock time of the person's own zone (Berlin here) with no zone of its
// own, as the desktop's task list reads a floating time: an instant given with an offset or in UTC
// keeps its instant, read in that zone; a time with no offset and a bare date stay as written.
TEST_F(CalendarWrites, ADueInstantKeepsItsInstantAsTheClockTimeOfThePersonsZone)
{
    const struct {
        const char* due;
        CalendarDateComponents kept;
    } rows[] = {
        { "2027-02-01T10:00:00+01:00", { 2027, 2, 1, 10, 0 } },
        { "2027-02-01T10:00:00+09:00", { 2027, 2, 1, 2, 0 } },
        { "2027-02-01T10:00:00-05:00", { 2027, 2, 1, 16, 0 } },
        { "2027-02-01T10:00:00Z", { 2027, 2, 1, 11, 0 } },
        { "2027-02-01T23:30:00-05:00", { 2027, 2, 2, 5, 30 } },
        { "2027-07-01T10:00:00Z", { 2027, 7, 1, 12, 0 } },
        { "2027-02-01T10:00:00", { 2027, 2, 1, 10, 0 } },
        { "2027-02-01", { 2027, 2, 1, std::nullopt, std::nullopt } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.due);
        const auto outcome = remind(candidate({ { QStringLiteral("title"), QStringLiteral("At %1").arg(QLatin1String(row.due)) },
            { QStringLiteral("due_datetime"), QLatin1String(row.due) } }));
        ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
        EXPECT_EQ(outcome->outcome, MCPDispatchResult::Outcome::createdVerified);
        EXPECT_EQ(calendars.reminders().last().due, row.kept);
    }
}

// A calendar the event cannot go into now (removed since the preview named it, made read-only,
// or never named) is told as that, in words of every language, before anything is written and
// without asking to write; never as an unreadable answer of the connector.
TEST_F(CalendarWrites, AnEventWhoseCalendarIsGoneOrReadOnlyIsRefusedInWordsBeforeTheWrite)
{
    const struct {
        const char* what;
        std::optional<QString> token;
    } rows[] = {
        { "removed since the preview", eventToken(QStringLiteral("removed-since")) },
        { "read-only", eventToken(QStringLiteral("holidays")) },
        { "of another connection", VoiceCommandCalendarContract::targetToken(QStringLiteral("other-instance"), QStringLiteral("personal")) },
        { "none named", std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QMap<QString, QString> arguments { { QStringLiteral("title"), QStringLiteral("Standup") },
            { QStringLiteral("start_date"), QStringLiteral("2027-02-01T09:00:00+01:00") },
            { QStringLiteral("end_date"), QStringLiteral("2027-02-01T09:15:00+01:00") }, { QStringLiteral("time_zone"), QStringLiteral("Europe/Berlin") } };
        if (row.token)
            arguments.insert(QStringLiteral("calendar_target_token"), *row.token);
        expectRefusedInEveryLanguage(schedule(candidate(arguments, QStringLiteral("apple_calendar.create_event"))), "calendar_not_available",
            "no longer there");
    }
    EXPECT_TRUE(calendars.events().isEmpty());
    EXPECT_EQ(authorizations, 0);
    EXPECT_FALSE(phase->authorizationGranted());
}

// An event whose times are clear but whose zone is not (none, an offset text, a name the zone
// database does not hold) is refused for its zone, in words, before anything is written.
TEST_F(CalendarWrites, AnEventWithoutAKnownTimeZoneIsRefusedForItsZone)
{
    for (const std::optional<QString>& zone : { std::optional<QString>(), std::optional(QStringLiteral("UTC+08:00")),
             std::optional(QStringLiteral("Mars/Olympus")), std::optional(QStringLiteral("Europe/Atlantis")) }) {
        SCOPED_TRACE(zone.value_or(QStringLiteral("<none>")).toStdString());
        QMap<QString, QString> arguments { { QStringLiteral("title"), QStringLiteral("Standup") },
            { QStringLiteral("calendar_target_token"), eventToken(QStringLiteral("personal")) },
            { QStringLiteral("start_date"), QStringLiteral("2027-02-01T09:00:00+01:00") },
            { QStringLiteral("end_date"), QStringLiteral("2027-02-01T09:15:00+01:00") } };
        if (zone)
            arguments.insert(QStringLiteral("time_zone"), *zone);
        expectRefusedInEveryLanguage(schedule(candidate(arguments, QStringLiteral("apple_calendar.create_event"))), "time_zone_unknown",
            "time zone is missing or is not one the calendar knows");
    }
    EXPECT_TRUE(calendars.events().isEmpty());
    EXPECT_EQ(authorizations, 0);
}

// With no end spoken, the length the person chose ends the event; with none, nothing is made up.
TEST_F(CalendarWrites, AnEventWithoutAnEndLastsTheDurationGiven)
{
    const struct {
        const char* key;
        const char* minutes;
        std::optional<int> lasts;
    } rows[] = {
        { "duration_minutes", "45", 45 },
        { "default_duration_minutes", " 90 ", 90 },
        { "duration_minutes", "0", std::nullopt },
        { "duration_minutes", "-30", std::nullopt },
        { "duration_minutes", "half an hour", std::nullopt },
        { "duration_minutes", "50000", std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.minutes);
        const qsizetype before = calendars.events().size();
        const auto outcome = schedule(candidate({ { QStringLiteral("title"), QStringLiteral("Review") },
                                                    { QStringLiteral("calendar_target_token"), eventToken(QStringLiteral("personal")) },
                                                    { QStringLiteral("start_date"), QStringLiteral("2027-02-01T09:00:00+01:00") },
                                                    { QStringLiteral("time_zone"), QStringLiteral("Europe/Berlin") },
                                                    { QString::fromLatin1(row.key), QString::fromLatin1(row.minutes) } },
            QStringLiteral("apple_calendar.create_event")));
        if (!row.lasts) {
            ASSERT_NE(connectorError(outcome), nullptr);
            EXPECT_EQ(connectorError(outcome)->errorCase(), Case::calendarTimeMissingOrAmbiguous);
            EXPECT_EQ(calendars.events().size(), before);
            continue;
        }
        ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
        ASSERT_EQ(calendars.events().size(), before + 1);
        const QDateTime start(QDate(2027, 2, 1), QTime(8, 0), QTimeZone::utc());
        EXPECT_EQ(calendars.events().last().start, start);
        EXPECT_EQ(calendars.events().last().end, start.addSecs(*row.lasts * 60));
    }
    // An end given wins over a duration.
    const auto both = schedule(candidate({ { QStringLiteral("title"), QStringLiteral("Review") },
                                            { QStringLiteral("calendar_target_token"), eventToken(QStringLiteral("personal")) },
                                            { QStringLiteral("start_date"), QStringLiteral("2027-02-01T09:00+01:00") },
                                            { QStringLiteral("end_date"), QStringLiteral("2027-02-01T10:00+01:00") },
                                            { QStringLiteral("time_zone"), QStringLiteral("Europe/Berlin") },
                                            { QStringLiteral("duration_minutes"), QStringLiteral("15") } },
        QStringLiteral("apple_calendar.create_event")));
    ASSERT_TRUE(both) << both.error().description().toStdString();
    EXPECT_EQ(calendars.events().last().end, QDateTime(QDate(2027, 2, 1), QTime(9, 0), QTimeZone::utc()));
}

// The store keeps only some years: a date outside them is refused by name before the write,
// judged on the item's own day (a reminder's floating date, an event's day in its own zone),
// never saved without its date.
TEST_F(CalendarWrites, ADateOutsideTheStoresYearsIsRefusedByNameOnTheItemsOwnDay)
{
    const struct {
        const char* due;
        const char* refusedAs;
    } reminders[] = {
        { "10000-06-01", "10000-06-01" },
        { "10000-06-01T09:00:00Z", "10000-06-01" },
        { "2583-01-01", "2583-01-01" },
        { "1899-12-31", "1899-12-31" },
        { "1900-01-01", nullptr },
        { "2582-12-31 23:30", nullptr },
        // An instant is judged on the day it is kept on, the person's own (Berlin): the day the
        // task list shows, whatever the offset it was given with.
        { "2582-12-31T20:00:00-05:00", "2583-01-01" },
        { "2583-01-01T00:30:00+01:00", "2583-01-01" },
        { "2582-12-31T23:30:00Z", "2583-01-01" },
        { "1900-01-01T00:30:00+01:00", nullptr },
        { "1899-12-31T23:30:00Z", nullptr },
        { "1900-01-01T08:00:00+09:00", nullptr },
        { "1900-01-01T06:00:00+09:00", "1899-12-31" },
    };
    for (const auto& r : reminders) {
        const auto outcome = remind(candidate({ { QStringLiteral("title"), QStringLiteral("Due %1").arg(QLatin1String(r.due)) },
            { QStringLiteral("due"), QLatin1String(r.due) } }));
        if (!r.refusedAs) {
            EXPECT_TRUE(outcome) << r.due;
            continue;
        }
        ASSERT_FALSE(outcome) << r.due;
        const auto* refusal = connectorError(outcome) ? connectorError(outcome)->wrapped()->as<Error>() : nullptr;
        ASSERT_NE(refusal, nullptr) << r.due;
        EXPECT_EQ(refusal->errorCase(), Case::refusedBeforeWrite) << r.due;
        EXPECT_TRUE(refusal->message(InterfaceLanguage::english).contains(QLatin1String(r.refusedAs)))
            << r.due << ": " << refusal->message(InterfaceLanguage::english).toStdString();
    }
    EXPECT_EQ(calendars.reminders().size(), 5);

    const struct {
        const char* start;
        const char* end;
        const char* refusedAs;
    } events[] = {
        // Just after midnight on the first kept day in Berlin is the day before in UTC.
        { "1900-01-01T00:30:00+01:00", "1900-01-01T01:30:00+01:00", nullptr },
        // Just after midnight on the first day past them in Berlin is the last kept day in UTC.
        { "2583-01-01T00:30:00+01:00", "2583-01-01T00:50:00+01:00", "2583-01-01" },
        { "1899-12-31T23:00:00+01:00", "1900-01-01T01:00:00+01:00", "1899-12-31" },
        // Past what the time parser reads, still refused by its date.
        { "10000-06-01T09:00:00+01:00", "10000-06-01T10:00:00+01:00", "10000-06-01" },
    };
    for (const auto& e : events) {
        const auto outcome = schedule(candidate({ { QStringLiteral("title"), QStringLiteral("At %1").arg(QLatin1String(e.start)) },
            { QStringLiteral("calendar_target_token"), eventToken(QStringLiteral("personal")) },
            { QStringLiteral("start_date"), QLatin1String(e.start) }, { QStringLiteral("end_date"), QLatin1String(e.end) },
            { QStringLiteral("time_zone"), QStringLiteral("Europe/Berlin") } }, QStringLiteral("apple_calendar.create_event")));
        if (!e.refusedAs) {
            EXPECT_TRUE(outcome) << e.start << ": " << (outcome ? std::string() : outcome.error().description().toStdString());
            continue;
        }
        ASSERT_FALSE(outcome) << e.start;
        EXPECT_TRUE(outcome.error().description().contains(QLatin1String(e.refusedAs)))
            << e.start << ": " << outcome.error().description().toStdString();
    }
    EXPECT_EQ(calendars.events().size(), 1);
}

TEST_F(CalendarWrites, ADueThatIsNoDateIsRefusedInWordsNotSavedWithoutIt)
{
    const struct {
        const char* due;
        bool saved;
    } dues[] = {
        { "2027-02-30", false },
        { "2027-13-01", false },
        { "tomorrow", false },
        { "2027-01-05T10:00:00+25:00", false },
        { "2027-01-05T25:00:00", false },
        { "2027-02-30T10:00:00", false },
        { "10001-02-30", false },
        // No due at all is a reminder without one, as before.
        { "", true },
        { "  ", true },
        { "2027-02-28", true },
    };
    int saved = 0;
    for (const auto& d : dues) {
        SCOPED_TRACE(d.due);
        const auto outcome = remind(candidate({ { QStringLiteral("title"), QStringLiteral("Due %1").arg(QLatin1String(d.due)) },
            { QStringLiteral("due"), QLatin1String(d.due) } }));
        if (d.saved) {
            EXPECT_TRUE(outcome);
            ++saved;
            continue;
        }
        expectRefusedInEveryLanguage(outcome, "due_date_unclear", "due date");
        EXPECT_EQ(int(calendars.reminders().size()), saved);
    }
    EXPECT_EQ(authorizations, saved);
}

TEST_F(CalendarWrites, TargetsForPlanning)
{
    auto reminders = manager.defaultReminderListTarget(connector);
    const auto list = testing::resultOf(reminders);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->targetToken, QStringLiteral("apple_reminders.6f1c0e3a-1111-4222-8333-944455556666.shopping"));
    EXPECT_EQ(list->listName, QStringLiteral("Shopping"));
    auto events = manager.writableAppleCalendarTargets(QStringLiteral("inst"));
    const auto targets = testing::resultOf(events);
    ASSERT_TRUE(targets);
    ASSERT_EQ(targets->size(), 1);
    EXPECT_EQ(targets->first().calendarIdentifier, QStringLiteral("personal"));
    EXPECT_TRUE(targets->first().isOfficialDefault);

    calendars.setAccessGranted(false);
    auto denied = manager.defaultReminderListTarget(connector);
    const auto refused = testing::resultOf(denied);
    ASSERT_FALSE(refused);
    const auto* error = refused.error().as<MCPClientManagerError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCase(), MCPClientManagerError::Case::localRemindersPermissionDenied);
}

} // namespace
} // namespace venkal
