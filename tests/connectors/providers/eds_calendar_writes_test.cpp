// The task and event writes on a real Evolution Data Server of the test's own, confirmed by a
// second client and by the backend's files. Each test runs in its own process: GLib keeps the
// session bus it first connected to.

#include "app/actions/content_action_records.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/connected_app_receipt_classifier.h"
#include "connectors/executor/connector_capability_presentation.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/mcp_connection_test_entry.h"
#include "connectors/providers/calendars/calendar_store_session.h"
#include "platform/linux/desktop_stores.h"
#include "tests/support/desktop/stop_process_when.h"
#include "tests/support/services/eds_task_list_reader.h"
#include "tests/support/services/private_evolution_data_server.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <type_traits>
#include <thread>

#include <csignal>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Server = testing::PrivateEvolutionDataServer;

CalendarStoreFactory edsStores()
{
    return &makeDesktopCalendarStore;
}

VoiceWorkflowConnectorConfig connectorOf(VoiceWorkflowConnectorKind kind)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::fromString(QStringLiteral("{0a0b0c0d-1111-4222-8333-944455556666}"));
    connector.kind = kind;
    return connector;
}

VoiceWorkflowCandidate candidateWith(QString tool, QMap<QString, QString> arguments)
{
    VoiceWorkflowCandidate candidate;
    candidate.toolName = std::move(tool);
    candidate.arguments = std::move(arguments);
    return candidate;
}

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The iCalendar text with its folded lines joined.
QString unfolded(const QString& text)
{
    QString joined = text;
    joined.remove(QStringLiteral("\r\n "));
    joined.remove(QStringLiteral("\n "));
    return joined;
}

MCPClientManager::AuthorizeWrite allowed()
{
    return [] { return std::optional<ConnectorFailure>(); };
}

class EdsCalendarWritesOwnProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        if (testing::testWaitDeadline() < std::chrono::seconds(45))
            qputenv("VENKAL_TEST_WAIT_SECONDS", "45");
    }
};

TEST_F(EdsCalendarWritesOwnProcess, ADateOnlyTaskLandsInTheDefaultListAndReadsBack)
{
    Server server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    auto write = manager.dispatchAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders),
        candidateWith(QStringLiteral("apple_reminders.create_reminder"),
            { { QStringLiteral("title"), QStringLiteral("Buy milk") }, { QStringLiteral("notes"), QStringLiteral("two litres") },
                { QStringLiteral("due"), QStringLiteral("2026-03-05") }, { QStringLiteral("priority"), QStringLiteral("5") } }),
        QStringLiteral("Venkal"), std::nullopt, std::nullopt, allowed());
    const auto outcome = testing::resultOf(write);
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    ASSERT_TRUE(outcome->createdEvidence);
    EXPECT_EQ(outcome->createdEvidence->targetContainerID, QStringLiteral("system-task-list"));
    const QString uid = outcome->createdEvidence->objectID;

    // The backend's file holds it as a VTODO with its fields and a date-only due.
    const QString ics = Server::icsFile(QStringLiteral("system-task-list"), Server::SourceKind::taskList);
    ASSERT_TRUE(testing::waitUntil([&] { return unfolded(fileText(ics)).contains(uid); }, "the task in tasks.ics"));
    const QString text = unfolded(fileText(ics));
    EXPECT_TRUE(text.contains(QStringLiteral("BEGIN:VTODO")));
    EXPECT_TRUE(text.contains(QStringLiteral("DUE;VALUE=DATE:20260305")));
    EXPECT_TRUE(text.contains(QStringLiteral("SUMMARY:Buy milk")));
    EXPECT_TRUE(text.contains(QStringLiteral("DESCRIPTION:two litres")));
    EXPECT_TRUE(text.contains(QStringLiteral("PRIORITY:5")));
}

TEST_F(EdsCalendarWritesOwnProcess, AnEventCarriesItsZoneAndAlarm)
{
    Server server({ { QStringLiteral("work-calendar"), QStringLiteral("Work"), Server::SourceKind::calendar } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    const VoiceWorkflowConnectorConfig connector = connectorOf(VoiceWorkflowConnectorKind::appleCalendar);
    // One store per process here: the token is the one the planner was handed.
    const QString token = VoiceCommandCalendarContract::targetToken(connector.id.toString(QUuid::WithoutBraces), QStringLiteral("work-calendar"));
    auto write = manager.dispatchAppleCalendar(connector,
        candidateWith(QStringLiteral("apple_calendar.create_event"),
            { { QStringLiteral("title"), QStringLiteral("Dentist") }, { QStringLiteral("location"), QStringLiteral("Main St 1") },
                { QStringLiteral("calendar_target_token"), token },
                { QStringLiteral("start_date"), QStringLiteral("2026-03-05T09:00:00Z") },
                { QStringLiteral("end_date"), QStringLiteral("2026-03-05T10:30:00Z") },
                { QStringLiteral("time_zone"), QStringLiteral("Asia/Tokyo") }, { QStringLiteral("alert_minutes"), QStringLiteral("15") } }),
        std::nullopt, QStringLiteral("Venkal"), allowed());
    const auto outcome = testing::resultOf(write);
    ASSERT_TRUE(outcome) << (outcome ? std::string() : outcome.error().description().toStdString());
    const QString uid = outcome->createdEvidence->objectID;
    EXPECT_EQ(outcome->createdEvidence->targetContainerID, QStringLiteral("work-calendar"));

    const QString ics = Server::icsFile(QStringLiteral("work-calendar"), Server::SourceKind::calendar);
    ASSERT_TRUE(testing::waitUntil([&] { return unfolded(fileText(ics)).contains(uid); }, "the event in calendar.ics"));
    const QString text = unfolded(fileText(ics));
    EXPECT_TRUE(text.contains(QStringLiteral("BEGIN:VTIMEZONE")));
    EXPECT_TRUE(text.contains(QStringLiteral("Asia/Tokyo")));
    EXPECT_TRUE(text.contains(QStringLiteral("DTSTART;TZID=")));
    EXPECT_TRUE(text.contains(QStringLiteral("TRIGGER:-PT15M")));
    // 09:00 UTC is 18:00 in Tokyo.
    EXPECT_TRUE(text.contains(QStringLiteral("Asia/Tokyo:20260305T180000")));
    EXPECT_TRUE(text.contains(QStringLiteral("LOCATION:Main St 1")));
}

// A time given without an offset is the event's clock time in its own zone, not this machine's
// (Berlin here): the calendar application finds the event at ten in New York, on the day New
// York's clocks go forward and Berlin's do not.
TEST_F(EdsCalendarWritesOwnProcess, AnEventsTimeWithoutAnOffsetIsItsClockTimeInItsOwnZone)
{
    Server server({ { QStringLiteral("work-calendar"), QStringLiteral("Work"), Server::SourceKind::calendar } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    const VoiceWorkflowConnectorConfig connector = connectorOf(VoiceWorkflowConnectorKind::appleCalendar);
    const QString token = VoiceCommandCalendarContract::targetToken(connector.id.toString(QUuid::WithoutBraces), QStringLiteral("work-calendar"));
    auto write = manager.dispatchAppleCalendar(connector,
        candidateWith(QStringLiteral("apple_calendar.create_event"),
            { { QStringLiteral("title"), QStringLiteral("Stand-up") }, { QStringLiteral("calendar_target_token"), token },
                { QStringLiteral("start_date"), QStringLiteral("2027-03-14T10:00") },
                { QStringLiteral("end_date"), QStringLiteral("2027-03-14 10:30:00") },
                { QStringLiteral("time_zone"), QStringLiteral("America/New_York") } }),
        std::nullopt, QStringLiteral("Venkal"), allowed());
    const auto outcome = testing::resultOf(write);
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    EXPECT_EQ(outcome->outcome, MCPDispatchResult::Outcome::createdVerified);

    testing::EdsTaskListReader reader(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    const auto events = reader.events(QStringLiteral("work-calendar"));
    ASSERT_TRUE(events) << reader.error().toStdString();
    ASSERT_EQ(events->size(), 1);
    EXPECT_EQ(events->first().summary, QStringLiteral("Stand-up"));
    EXPECT_TRUE(events->first().startZone.endsWith(QStringLiteral("America/New_York"))) << events->first().startZone.toStdString();
    EXPECT_EQ(events->first().startText, QStringLiteral("20270314T100000"));
    EXPECT_EQ(events->first().start.toUTC(), QDateTime(QDate(2027, 3, 14), QTime(14, 0), QTimeZone::utc()));
}

// A reminder's due given with the item's zone is kept on that zone's clock with its TZID: the task
// application finds it at ten in New York whatever this machine's zone (Berlin here), and the
// write is verified on that reading. Without a zone it floats, as a task list's due may.
TEST_F(EdsCalendarWritesOwnProcess, AReminderDueKeepsTheItemsZone)
{
    Server server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    const auto remind = [&](const QString& title, QMap<QString, QString> arguments) {
        arguments.insert(QStringLiteral("title"), title);
        auto write = manager.dispatchAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders),
            candidateWith(QStringLiteral("apple_reminders.create_reminder"), arguments), QStringLiteral("Venkal"), std::nullopt,
            std::nullopt, allowed());
        return testing::resultOf(write);
    };
    const auto zoned = remind(QStringLiteral("Call New York"),
        { { QStringLiteral("due_datetime"), QStringLiteral("2027-03-14T10:00") }, { QStringLiteral("time_zone"), QStringLiteral("America/New_York") } });
    ASSERT_TRUE(zoned) << zoned.error().description().toStdString();
    EXPECT_EQ(zoned->outcome, MCPDispatchResult::Outcome::createdVerified);
    const auto floating = remind(QStringLiteral("Water plants"), { { QStringLiteral("due_datetime"), QStringLiteral("2027-03-14T10:00") } });
    ASSERT_TRUE(floating) << floating.error().description().toStdString();
    EXPECT_EQ(floating->outcome, MCPDispatchResult::Outcome::createdVerified);

    testing::EdsTaskListReader reader(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    const auto tasks = reader.tasks(QStringLiteral("system-task-list"));
    ASSERT_TRUE(tasks) << reader.error().toStdString();
    const auto task = [&](const QString& summary) {
        const auto found = std::find_if(tasks->cbegin(), tasks->cend(), [&](const auto& t) { return t.summary == summary; });
        return found == tasks->cend() ? testing::EdsTaskListReader::Task {} : *found;
    };
    const auto call = task(QStringLiteral("Call New York"));
    EXPECT_EQ(call.dueText, QStringLiteral("20270314T100000"));
    EXPECT_TRUE(call.dueZone.endsWith(QStringLiteral("America/New_York"))) << call.dueZone.toStdString();
    EXPECT_EQ(call.due.toUTC(), QDateTime(QDate(2027, 3, 14), QTime(14, 0), QTimeZone::utc()));
    const auto water = task(QStringLiteral("Water plants"));
    EXPECT_EQ(water.dueText, QStringLiteral("20270314T100000"));
    EXPECT_TRUE(water.dueZone.isEmpty()) << water.dueZone.toStdString();
}

// The store keeps an event's time as written only within its years (its reader drops a start past
// 3000 and its zones stop following their rules past 2582): an event on the last kept year is
// stored and verified, one past it is refused before anything is written, naming the date. Text
// with control characters, which iCalendar forbids, is stored without them and verified so.
TEST_F(EdsCalendarWritesOwnProcess, AnEventIsStoredAsWrittenWithinTheStoresYearsAndRefusedOutsideThem)
{
    Server server({ { QStringLiteral("work-calendar"), QStringLiteral("Work"), Server::SourceKind::calendar } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    const VoiceWorkflowConnectorConfig connector = connectorOf(VoiceWorkflowConnectorKind::appleCalendar);
    const QString token = VoiceCommandCalendarContract::targetToken(connector.id.toString(QUuid::WithoutBraces), QStringLiteral("work-calendar"));
    const QString ics = Server::icsFile(QStringLiteral("work-calendar"), Server::SourceKind::calendar);
    const auto event = [&](const QString& title, const QString& year) {
        return candidateWith(QStringLiteral("apple_calendar.create_event"),
            { { QStringLiteral("title"), title }, { QStringLiteral("location"), QStringLiteral("Room\u0001 4\u001b[2J") },
                { QStringLiteral("calendar_target_token"), token },
                { QStringLiteral("start_date"), year + QStringLiteral("-06-01T07:00:00Z") },
                { QStringLiteral("end_date"), year + QStringLiteral("-06-01T08:00:00Z") },
                { QStringLiteral("time_zone"), QStringLiteral("Europe/Berlin") } });
    };

    auto kept = manager.dispatchAppleCalendar(connector, event(QStringLiteral("Far\u0002 off\u000bplan"), QStringLiteral("2582")),
        std::nullopt, QStringLiteral("Venkal"), allowed());
    const auto stored = testing::resultOf(kept);
    ASSERT_TRUE(stored) << stored.error().description().toStdString();
    EXPECT_EQ(stored->outcome, MCPDispatchResult::Outcome::createdVerified);
    const QString uid = stored->createdEvidence->objectID;
    ASSERT_TRUE(testing::waitUntil([&] { return unfolded(fileText(ics)).contains(uid); }, "the event in calendar.ics"));
    const QString text = unfolded(fileText(ics));
    EXPECT_TRUE(text.contains(QStringLiteral("Europe/Berlin:25820601T090000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SUMMARY:Far off plan"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("LOCATION:Room 4[2J"))) << text.toStdString();
    for (const QChar c : text)
        EXPECT_FALSE(c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t') << "control character " << int(c.unicode());

    for (const char* year : { "2583", "3000", "5000", "9999" }) {
        auto late = manager.dispatchAppleCalendar(connector, event(QStringLiteral("Too late %1").arg(QLatin1String(year)), QLatin1String(year)),
            std::nullopt, QStringLiteral("Venkal"), allowed());
        const auto refused = testing::resultOf(late);
        ASSERT_FALSE(refused) << year;
        EXPECT_EQ(refused.error().as<MCPClientManagerError>()->message(InterfaceLanguage::english),
            QStringLiteral("Nothing was written: the calendar cannot keep an item on %1-06-01. Choose another date, then try again.")
                .arg(QLatin1String(year)));
        EXPECT_FALSE(fileText(ics).contains(QStringLiteral("Too late"))) << year;
    }
}

TEST_F(EdsCalendarWritesOwnProcess, CalendarsOfOneTitleAndAccountAreNumbered)
{
    Server server({ { QStringLiteral("cal-a"), QStringLiteral("Team"), Server::SourceKind::calendar },
        { QStringLiteral("cal-b"), QStringLiteral("team"), Server::SourceKind::calendar } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    auto listing = manager.writableAppleCalendarTargets(QStringLiteral("inst"));
    const auto targets = testing::resultOf(listing);
    ASSERT_TRUE(targets) << (targets ? std::string() : targets.error().description().toStdString());
    QStringList named;
    for (const auto& t : *targets) {
        if (t.calendarIdentifier.startsWith(QLatin1String("cal-")))
            named.append(t.calendarIdentifier + QLatin1Char('=') + t.sourceName);
    }
    EXPECT_EQ(named, (QStringList { QString::fromUtf8("cal-a=On This Computer · 1"), QString::fromUtf8("cal-b=On This Computer · 2") }));
}

TEST_F(EdsCalendarWritesOwnProcess, ANamedListIsChosenAndATimedDueFloats)
{
    Server server({ { QStringLiteral("errands-a"), QStringLiteral("Errands"), Server::SourceKind::taskList },
        { QStringLiteral("errands-b"), QStringLiteral("errands"), Server::SourceKind::taskList } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    auto write = manager.dispatchAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders),
        candidateWith(QStringLiteral("apple_reminders.create_reminder"),
            { { QStringLiteral("title"), QStringLiteral("Post office") }, { QStringLiteral("list"), QStringLiteral("errands") },
                { QStringLiteral("due"), QStringLiteral("2026-03-05 17:45") } }),
        QStringLiteral("Venkal"), std::nullopt, std::nullopt, allowed());
    const auto outcome = testing::resultOf(write);
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    // Both titles equal the name ignoring case: the store's first (by title, then identifier).
    EXPECT_EQ(outcome->createdEvidence->targetContainerID, QStringLiteral("errands-a"));
    const QString ics = Server::icsFile(QStringLiteral("errands-a"), Server::SourceKind::taskList);
    ASSERT_TRUE(testing::waitUntil([&] { return unfolded(fileText(ics)).contains(outcome->createdEvidence->objectID); }, "the task"));
    // A due time floats: no zone, no UTC mark.
    EXPECT_TRUE(unfolded(fileText(ics)).contains(QStringLiteral("DUE:20260305T174500\r\n"))
        || unfolded(fileText(ics)).contains(QStringLiteral("DUE:20260305T174500\n")));
}

// The one item of the file whose UID is `uid`, from its BEGIN line to its END line.
QString itemWithUid(const QString& text, const QString& uid)
{
    const qsizetype at = text.indexOf(QStringLiteral("UID:") + uid);
    if (at < 0)
        return {};
    const qsizetype from = text.lastIndexOf(QStringLiteral("BEGIN:VTODO"), at);
    const qsizetype to = text.indexOf(QStringLiteral("END:VTODO"), at);
    return from < 0 || to < 0 ? QString() : text.mid(from, to - from);
}

// The person's zone is Berlin here. A due instant, whatever offset it came with, is in the file as
// the clock time of that zone with no zone of its own, which the desktop's task list reads in the
// person's zone: the same instant. A time with no offset and a bare date stay as written.
TEST_F(EdsCalendarWritesOwnProcess, ADueInstantIsInTheFileAsThePersonsClockTimeOfTheSameInstant)
{
    Server server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    const struct {
        const char* due;
        const char* line;
    } rows[] = {
        { "2027-02-01T10:00:00+01:00", "DUE:20270201T100000" },
        { "2027-02-01T10:00:00+09:00", "DUE:20270201T020000" },
        { "2027-02-01T10:00:00-05:00", "DUE:20270201T160000" },
        { "2027-02-01T10:00:00Z", "DUE:20270201T110000" },
        { "2027-02-03T10:00:00", "DUE:20270203T100000" },
        { "2027-02-04", "DUE;VALUE=DATE:20270204" },
    };
    const QString ics = Server::icsFile(QStringLiteral("system-task-list"), Server::SourceKind::taskList);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.due);
        auto write = manager.dispatchAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders),
            candidateWith(QStringLiteral("apple_reminders.create_reminder"),
                { { QStringLiteral("title"), QStringLiteral("Due %1").arg(QLatin1String(row.due)) },
                    { QStringLiteral("due_datetime"), QLatin1String(row.due) } }),
            QStringLiteral("Venkal"), std::nullopt, std::nullopt, allowed());
        const auto outcome = testing::resultOf(write);
        ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
        EXPECT_EQ(outcome->outcome, MCPDispatchResult::Outcome::createdVerified);
        const QString uid = outcome->createdEvidence->objectID;
        ASSERT_TRUE(testing::waitUntil([&] { return !itemWithUid(unfolded(fileText(ics)), uid).isEmpty(); }, "the task in tasks.ics"));
        const QString item = itemWithUid(unfolded(fileText(ics)), uid);
        QString due;
        for (const QString& line : item.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("DUE")))
                due = line.trimmed();
        }
        EXPECT_EQ(due, QLatin1String(row.line)) << item.toStdString();
    }
}

// The desktop's store, each call handed on; a test's store changes the one call it is about.
class HandedOnStore : public CalendarStore {
public:
    explicit HandedOnStore(std::shared_ptr<CalendarStore> store) : m_store(std::move(store)) { }

    bool hasFullAccess(CalendarEntityType type) override { return m_store->hasFullAccess(type); }
    CalendarAccessAnswer requestFullAccess(CalendarEntityType type) override { return m_store->requestFullAccess(type); }
    std::optional<CalendarInfo> defaultCalendar(CalendarEntityType type) override { return m_store->defaultCalendar(type); }
    QList<CalendarInfo> calendars(CalendarEntityType type) override { return m_store->calendars(type); }
    Result<QString, CalendarStoreError> saveReminder(const CalendarReminder& reminder) override { return m_store->saveReminder(reminder); }
    Result<QString, CalendarStoreError> saveEvent(const CalendarEvent& event) override { return m_store->saveEvent(event); }
    std::optional<CalendarReminder> reminder(const QString& identifier) override { return m_store->reminder(identifier); }
    std::optional<CalendarEvent> event(const QString& identifier) override { return m_store->event(identifier); }
    bool leftUnanswered() const override { return m_store->leftUnanswered(); }
    Result<bool, CalendarStoreError> removeReminder(const QString& identifier) override { return m_store->removeReminder(identifier); }
    Result<bool, CalendarStoreError> removeEvent(const QString& identifier) override { return m_store->removeEvent(identifier); }

private:
    std::shared_ptr<CalendarStore> m_store;
};

// The desktop's store, except that it saves every task due a day later than it was handed: a
// backend that keeps another due date than the one written.
class DueShiftingStore final : public HandedOnStore {
public:
    using HandedOnStore::HandedOnStore;
    Result<QString, CalendarStoreError> saveReminder(const CalendarReminder& reminder) override
    {
        CalendarReminder shifted = reminder;
        if (shifted.due)
            ++shifted.due->day;
        return HandedOnStore::saveReminder(shifted);
    }
};

TEST_F(EdsCalendarWritesOwnProcess, ATaskTheStoreKeepsWithAnotherDueIsAnUnknownOutcome)
{
    Server server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, [] { return std::make_shared<DueShiftingStore>(makeDesktopCalendarStore()); });
    auto write = manager.dispatchAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders),
        candidateWith(QStringLiteral("apple_reminders.create_reminder"),
            { { QStringLiteral("title"), QStringLiteral("Buy milk") }, { QStringLiteral("due"), QStringLiteral("2026-03-05") } }),
        QStringLiteral("Venkal"), std::nullopt, std::nullopt, allowed());
    const auto outcome = testing::resultOf(write);
    ASSERT_FALSE(outcome);
    const auto* error = outcome.error().as<MCPClientManagerError>();
    ASSERT_NE(error, nullptr) << outcome.error().description().toStdString();
    EXPECT_EQ(error->errorCase(), MCPClientManagerError::Case::outcomeUnknownWithReference);
    const QString uid = error->text();
    ASSERT_FALSE(uid.isEmpty());

    // The task is there, under its reference, with the day the store kept.
    const QString ics = Server::icsFile(QStringLiteral("system-task-list"), Server::SourceKind::taskList);
    ASSERT_TRUE(testing::waitUntil([&] { return unfolded(fileText(ics)).contains(uid); }, "the task in tasks.ics"));
    EXPECT_TRUE(unfolded(fileText(ics)).contains(QStringLiteral("DUE;VALUE=DATE:20260306")));
}

// The calendar service ended while the registry still lists the calendars: nothing is written,
// and the person is told the calendars cannot be reached, as a failure before the write that may
// be tried again, never as a refusal of the app or an unreadable answer.
TEST_F(EdsCalendarWritesOwnProcess, WithoutTheCalendarServiceBothWritesFailBeforeTheWriteInWords)
{
    Server server({ { QStringLiteral("work-calendar"), QStringLiteral("Work"), Server::SourceKind::calendar } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    server.stopCalendarFactory();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    auto remind = manager.dispatchAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders),
        candidateWith(QStringLiteral("apple_reminders.create_reminder"), { { QStringLiteral("title"), QStringLiteral("x") } }),
        QStringLiteral("Venkal"), std::nullopt, std::nullopt, allowed());
    const VoiceWorkflowConnectorConfig calendar = connectorOf(VoiceWorkflowConnectorKind::appleCalendar);
    auto schedule = manager.dispatchAppleCalendar(calendar,
        candidateWith(QStringLiteral("apple_calendar.create_event"),
            { { QStringLiteral("title"), QStringLiteral("y") },
                { QStringLiteral("calendar_target_token"),
                    VoiceCommandCalendarContract::targetToken(calendar.id.toString(QUuid::WithoutBraces), QStringLiteral("work-calendar")) },
                { QStringLiteral("start_date"), QStringLiteral("2026-03-05T09:00:00Z") },
                { QStringLiteral("end_date"), QStringLiteral("2026-03-05T10:00:00Z") }, { QStringLiteral("time_zone"), QStringLiteral("UTC") } }),
        std::nullopt, QStringLiteral("Venkal"), allowed());
    const struct {
        MCPClientManager::Outcome<MCPDispatchResult> outcome;
        MCPClientManagerError::Case reason;
    } writes[] = { { testing::resultOf(remind), MCPClientManagerError::Case::localRemindersPermissionDenied },
        { testing::resultOf(schedule), MCPClientManagerError::Case::localCalendarPermissionDenied } };
    for (const auto& write : writes) {
        ASSERT_FALSE(write.outcome);
        const auto* error = write.outcome.error().as<MCPClientManagerError>();
        ASSERT_NE(error, nullptr) << write.outcome.error().description().toStdString();
        EXPECT_EQ(error->errorCase(), MCPClientManagerError::Case::preflightFailure) << error->errorDescription().toStdString();
        ASSERT_NE(error->wrapped(), nullptr);
        ASSERT_NE(error->wrapped()->as<MCPClientManagerError>(), nullptr);
        EXPECT_EQ(error->wrapped()->as<MCPClientManagerError>()->errorCase(), write.reason);
        EXPECT_EQ(ConnectedAppReceiptClassifier::classify(write.outcome.error(), true).terminal, ConnectedAppDispatchTerminal::failedBeforeWrite);
    }
}

// One of the calendar service's processes frozen (SIGSTOP), as a hung service is: both writes are
// told, within the store's bound and not the library's minutes, that the service did not answer
// in time, as a failure before the write that may be tried again; once it wakes, nothing of them
// was written, and the retry writes each item once.
void frozenServiceIsToldAsSilentInTimeAndWritesNothingWhenItWakes(pid_t frozen)
{
    ASSERT_GT(frozen, 0);
    struct Thaw {
        pid_t pid;
        ~Thaw() { ::kill(pid, SIGCONT); }
    } thaw { frozen };
    ASSERT_EQ(::kill(frozen, SIGSTOP), 0);

    MCPClientManager manager(nullptr, nullptr, edsStores());
    const VoiceWorkflowConnectorConfig calendar = connectorOf(VoiceWorkflowConnectorKind::appleCalendar);
    const auto reminder = candidateWith(QStringLiteral("apple_reminders.create_reminder"), { { QStringLiteral("title"), QStringLiteral("Frozen task") } });
    const auto event = candidateWith(QStringLiteral("apple_calendar.create_event"),
        { { QStringLiteral("title"), QStringLiteral("Frozen event") },
            { QStringLiteral("calendar_target_token"),
                VoiceCommandCalendarContract::targetToken(calendar.id.toString(QUuid::WithoutBraces), QStringLiteral("work-calendar")) },
            { QStringLiteral("start_date"), QStringLiteral("2026-03-05T09:00:00Z") },
            { QStringLiteral("end_date"), QStringLiteral("2026-03-05T10:00:00Z") }, { QStringLiteral("time_zone"), QStringLiteral("UTC") } });
    const auto remind = [&] {
        auto write = manager.dispatchAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders), reminder,
            QStringLiteral("Venkal"), std::nullopt, std::nullopt, allowed());
        return testing::resultOf(write);
    };
    const auto schedule = [&] {
        auto write = manager.dispatchAppleCalendar(calendar, event, std::nullopt, QStringLiteral("Venkal"), allowed());
        return testing::resultOf(write);
    };
    for (const auto& write : { std::function(remind), std::function(schedule) }) {
        QElapsedTimer clock;
        clock.start();
        const MCPClientManager::Outcome<MCPDispatchResult> outcome = write();
        // One unanswered request costs the library 25 s; the operation makes several.
        EXPECT_LT(clock.elapsed(), 25000);
        ASSERT_FALSE(outcome);
        const auto* error = outcome.error().as<MCPClientManagerError>();
        ASSERT_NE(error, nullptr) << outcome.error().description().toStdString();
        EXPECT_EQ(error->errorCase(), MCPClientManagerError::Case::preflightFailure) << error->errorDescription().toStdString();
        EXPECT_EQ(error->message(InterfaceLanguage::english),
            QStringLiteral("Evolution Data Server did not answer in time. Check that it is running and responding, then try again."));
        EXPECT_EQ(error->refusalReason(), QStringLiteral("calendar_service_did_not_answer"));
        EXPECT_EQ(ConnectedAppReceiptClassifier::classify(outcome.error(), true).terminal, ConnectedAppDispatchTerminal::failedBeforeWrite);
    }
    // The connection test of each is told the same, in as little time.
    const auto probeTasks = [&] {
        return testing::resultOf(manager.runTestAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders), InterfaceLanguage::english));
    };
    const auto probeEvents = [&] { return testing::resultOf(manager.runTestAppleCalendar(calendar, InterfaceLanguage::english)); };
    for (const auto& probe : { std::function(probeTasks), std::function(probeEvents) }) {
        QElapsedTimer clock;
        clock.start();
        const MCPClientManager::Outcome<MCPConnectionTestResult> outcome = probe();
        EXPECT_LT(clock.elapsed(), 25000);
        ASSERT_FALSE(outcome);
        const auto* error = outcome.error().as<MCPClientManagerError>();
        ASSERT_NE(error, nullptr) << outcome.error().description().toStdString();
        EXPECT_EQ(error->message(InterfaceLanguage::english),
            QStringLiteral("Evolution Data Server did not answer in time. Check that it is running and responding, then try again."));
    }
    // The check made before a plan is offered tells it the same, for the task list as for the
    // calendars: not as a task list out of reach, nor as one that can be written.
    for (const VoiceWorkflowConnectorKind kind : { VoiceWorkflowConnectorKind::appleReminders, VoiceWorkflowConnectorKind::appleCalendar }) {
        SCOPED_TRACE(int(kind));
        QElapsedTimer clock;
        clock.start();
        auto checking = manager.checkConnectionReadOnly(connectorOf(kind), std::nullopt);
        const MCPClientManager::Outcome<Done> checked = testing::resultOf(checking);
        EXPECT_LT(clock.elapsed(), 25000);
        ASSERT_FALSE(checked);
        const auto* error = checked.error().as<MCPClientManagerError>();
        ASSERT_NE(error, nullptr) << checked.error().description().toStdString();
        EXPECT_EQ(error->message(InterfaceLanguage::english),
            QStringLiteral("Evolution Data Server did not answer in time. Check that it is running and responding, then try again."));
    }

    ASSERT_EQ(::kill(frozen, SIGCONT), 0);
    const auto retriedTask = remind();
    ASSERT_TRUE(retriedTask) << retriedTask.error().description().toStdString();
    const auto retriedEvent = schedule();
    ASSERT_TRUE(retriedEvent) << retriedEvent.error().description().toStdString();
    testing::EdsTaskListReader reader(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    const auto tasks = reader.tasks(QStringLiteral("system-task-list"));
    ASSERT_TRUE(tasks) << reader.error().toStdString();
    EXPECT_EQ(std::count_if(tasks->cbegin(), tasks->cend(), [](const auto& task) { return task.summary == QStringLiteral("Frozen task"); }), 1);
    const auto events = reader.eventSummaries(QStringLiteral("work-calendar"));
    ASSERT_TRUE(events) << reader.error().toStdString();
    EXPECT_EQ(events->count(QStringLiteral("Frozen event")), 1);
}

TEST_F(EdsCalendarWritesOwnProcess, AFrozenCalendarServiceIsToldAsSilentInTimeAndWritesNothingWhenItWakes)
{
    Server server({ { QStringLiteral("work-calendar"), QStringLiteral("Work"), Server::SourceKind::calendar } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    frozenServiceIsToldAsSilentInTimeAndWritesNothingWhenItWakes(pid_t(server.calendarFactoryProcessId()));
}

// The source registry frozen before this process first asks it for the calendars.
TEST_F(EdsCalendarWritesOwnProcess, AFrozenSourceRegistryIsToldAsSilentInTimeAndWritesNothingWhenItWakes)
{
    Server server({ { QStringLiteral("work-calendar"), QStringLiteral("Work"), Server::SourceKind::calendar } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    frozenServiceIsToldAsSilentInTimeAndWritesNothingWhenItWakes(pid_t(server.sourceRegistryProcessId()));
}

// The desktop's store, whose calendar service freezes (SIGSTOP of its backends) the moment a task
// is saved: the save is sent, and no answer comes.
class FreezingAtSaveStore final : public HandedOnStore {
public:
    FreezingAtSaveStore(std::shared_ptr<CalendarStore> store, pid_t factory, QList<pid_t>& frozen)
        : HandedOnStore(std::move(store)), m_factory(factory), m_frozen(frozen) { }
    Result<QString, CalendarStoreError> saveReminder(const CalendarReminder& reminder) override
    {
        m_frozen = testing::childProcessesOf(m_factory) << m_factory;
        for (const pid_t pid : m_frozen)
            ::kill(pid, SIGSTOP);
        return HandedOnStore::saveReminder(reminder);
    }

private:
    pid_t m_factory;
    QList<pid_t>& m_frozen;
};

// A save sent to a service that then gives no answer is not told as refused, nor as failed before
// the write: the service may still carry it out, so whether it was written is unknown, in time.
// Once the service wakes the task is there, once: an unknown outcome was the honest answer.
TEST_F(EdsCalendarWritesOwnProcess, ASaveTheServiceLeavesUnansweredIsAnUnknownOutcomeInTime)
{
    Server server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    QList<pid_t> frozen;
    const auto thaw = qScopeGuard([&] {
        for (const pid_t pid : frozen)
            ::kill(pid, SIGCONT);
    });
    const pid_t factory = pid_t(server.calendarFactoryProcessId());
    MCPClientManager manager(
        nullptr, nullptr, [&] { return std::make_shared<FreezingAtSaveStore>(makeDesktopCalendarStore(), factory, frozen); });
    QElapsedTimer clock;
    clock.start();
    auto write = manager.dispatchAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders),
        candidateWith(QStringLiteral("apple_reminders.create_reminder"), { { QStringLiteral("title"), QStringLiteral("Sent unanswered") } }),
        QStringLiteral("Venkal"), std::nullopt, std::nullopt, allowed());
    const auto outcome = testing::resultOf(write);
    EXPECT_LT(clock.elapsed(), 25000);
    ASSERT_FALSE(outcome);
    const auto* error = outcome.error().as<MCPClientManagerError>();
    ASSERT_NE(error, nullptr) << outcome.error().description().toStdString();
    EXPECT_EQ(error->errorCase(), MCPClientManagerError::Case::sentRequestUnanswered) << error->errorDescription().toStdString();
    EXPECT_TRUE(error->message(InterfaceLanguage::english).contains(QStringLiteral("before trying again")))
        << error->message(InterfaceLanguage::english).toStdString();
    EXPECT_EQ(ConnectedAppReceiptClassifier::classify(outcome.error(), true).terminal, ConnectedAppDispatchTerminal::outcomeUnknown);

    for (const pid_t pid : frozen)
        ::kill(pid, SIGCONT);
    frozen.clear();
    testing::EdsTaskListReader reader(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    const auto count = [&] {
        const auto tasks = reader.tasks(QStringLiteral("system-task-list"));
        return tasks ? std::count_if(tasks->cbegin(), tasks->cend(), [](const auto& task) { return task.summary == QStringLiteral("Sent unanswered"); })
                     : -1;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return count() >= 1; }, "the task, carried out once the service woke")) << reader.error().toStdString();
    EXPECT_EQ(count(), 1);
}

TEST_F(EdsCalendarWritesOwnProcess, NoRegistryOnTheBusIsARefusal)
{
    Server server({}, false);
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    auto write = manager.dispatchAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders),
        candidateWith(QStringLiteral("apple_reminders.create_reminder"), { { QStringLiteral("title"), QStringLiteral("x") } }),
        QStringLiteral("Venkal"), std::nullopt, std::nullopt, [] {
            ADD_FAILURE() << "no write may be authorised without the store";
            return std::optional<ConnectorFailure>();
        });
    const auto outcome = testing::resultOf(write);
    ASSERT_FALSE(outcome);
    const auto* error = outcome.error().as<MCPClientManagerError>();
    ASSERT_NE(error, nullptr) << outcome.error().description().toStdString();
    EXPECT_EQ(error->errorCase(), MCPClientManagerError::Case::localRemindersPermissionDenied);
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

// The program opens a store for every operation: the third one in a process still finds the
// calendars and writes.
TEST_F(EdsCalendarWritesOwnProcess, OperationsOneAfterAnotherEachFindTheCalendars)
{
    Server server({ { QStringLiteral("errands"), QStringLiteral("Errands"), Server::SourceKind::taskList } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    auto listing = manager.writableAppleCalendarTargets(QStringLiteral("inst"));
    const auto targets = testing::resultOf(listing);
    ASSERT_TRUE(targets);
    EXPECT_FALSE(targets->isEmpty());
    for (const char* title : { "first", "second" }) {
        auto write = manager.dispatchAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders),
            candidateWith(QStringLiteral("apple_reminders.create_reminder"),
                { { QStringLiteral("title"), QString::fromLatin1(title) }, { QStringLiteral("list"), QStringLiteral("Errands") } }),
            QStringLiteral("Venkal"), std::nullopt, std::nullopt, allowed());
        const auto outcome = testing::resultOf(write);
        ASSERT_TRUE(outcome) << title << ": " << (outcome ? std::string() : outcome.error().description().toStdString());
        EXPECT_EQ(outcome->createdEvidence->targetContainerID, QStringLiteral("errands"));
    }
}

// Every operation opens a fresh store. Each used to make a registry of its own, and one made
// after another in the process now and then never received its sources: the store then waited
// two seconds and, at the third such registry, listed nothing. Stores now share the process's
// registry, one caller at a time, from whichever worker thread they run on.
TEST_F(EdsCalendarWritesOwnProcess, StoresOneAfterAnotherAndFromSeveralThreadsEachListTheSources)
{
    Server server({ { QStringLiteral("errands"), QStringLiteral("Errands"), Server::SourceKind::taskList } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    const auto listsErrands = [] {
        const std::shared_ptr<CalendarStore> store = makeDesktopCalendarStore();
        if (!store || !store->requestFullAccess(CalendarEntityType::reminder).granted)
            return false;
        const QList<CalendarInfo> lists = store->calendars(CalendarEntityType::reminder);
        return std::any_of(lists.begin(), lists.end(), [](const CalendarInfo& list) {
            return list.identifier == QLatin1String("errands") && list.allowsContentModifications;
        });
    };
    for (int round = 0; round < 12; ++round)
        EXPECT_TRUE(listsErrands()) << "store " << round;
    std::atomic<int> listed { 0 };
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker)
        workers.emplace_back([&] {
            for (int round = 0; round < 3; ++round)
                listed += listsErrands() ? 1 : 0;
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(listed.load(), 12);
}

// A voice-command preview waits for the presentation of every connector. With a registry made
// per operation, a presentation of the task lists now and then waited the two seconds a registry
// without its sources waits (680 ms on average, 9 ms with the shared registry).
TEST_F(EdsCalendarWritesOwnProcess, PresentationsOneAfterAnotherNeverWaitForTheRegistrysSources)
{
    Server server({ { QStringLiteral("errands"), QStringLiteral("Errands"), Server::SourceKind::taskList } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    VoiceWorkflowConnectorConfig reminders = connectorOf(VoiceWorkflowConnectorKind::appleReminders);
    reminders.updatedAt = QDateTime::currentDateTimeUtc();
    for (int round = 0; round < 10; ++round) {
        QElapsedTimer took;
        took.start();
        const VoiceCommandCapabilityPresentation presented
            = testing::resultOf(manager.voiceCommandPreviewCapabilityPresentation({ reminders }, {}, InterfaceLanguage::english));
        const qint64 milliseconds = took.elapsed();
        ASSERT_EQ(presented.snapshot.connections.size(), 1);
        EXPECT_EQ(presented.snapshot.connections.first().availability, VoiceCommandCapabilityAvailability::ready) << "round " << round;
        EXPECT_LT(milliseconds, 1500) << "round " << round;
    }
}

// The calendar service stopped (SIGSTOP of the factory and its backends, as a hung service is)
// the moment before one request of the store goes out: the store's test hook runs then, on the
// store's thread. Every request the store makes is kept, in order.
struct StopBeforeCalendarRequest {
    std::mutex lock;
    QByteArray step;
    pid_t factory = 0;
    QList<QByteArray> requests;
    qsizetype stoppedAt = -1;
    QList<pid_t> stopped;
};

StopBeforeCalendarRequest& stopBeforeCalendarRequest()
{
    static StopBeforeCalendarRequest stop;
    return stop;
}

void stopTheCalendarServiceAtItsStep(const char* request)
{
    StopBeforeCalendarRequest& stop = stopBeforeCalendarRequest();
    std::lock_guard guard(stop.lock);
    stop.requests.append(QByteArray(request));
    if (stop.stoppedAt >= 0 || stop.step != request)
        return;
    stop.stoppedAt = stop.requests.size() - 1;
    stop.stopped = testing::childProcessesOf(stop.factory) << stop.factory;
    for (const pid_t pid : std::as_const(stop.stopped))
        ::kill(pid, SIGSTOP);
}

// The hook set for one test; the service woken and the hook taken away at its end.
class CalendarServiceStoppedAtStep {
public:
    CalendarServiceStoppedAtStep(pid_t factory, const char* step)
    {
        StopBeforeCalendarRequest& stop = stopBeforeCalendarRequest();
        std::lock_guard guard(stop.lock);
        stop.step = step;
        stop.factory = factory;
        stop.requests.clear();
        stop.stoppedAt = -1;
        stop.stopped.clear();
        m_stores = DesktopStores::shared();
        if (m_stores)
            m_stores->setBeforeCalendarRequestForTesting(&stopTheCalendarServiceAtItsStep);
    }
    ~CalendarServiceStoppedAtStep()
    {
        if (m_stores)
            m_stores->setBeforeCalendarRequestForTesting(nullptr);
        wake();
    }
    CalendarServiceStoppedAtStep(const CalendarServiceStoppedAtStep&) = delete;
    CalendarServiceStoppedAtStep& operator=(const CalendarServiceStoppedAtStep&) = delete;

    bool hooked() const { return m_stores != nullptr; }
    bool stopped() const
    {
        StopBeforeCalendarRequest& stop = stopBeforeCalendarRequest();
        std::lock_guard guard(stop.lock);
        return stop.stoppedAt >= 0;
    }
    // The requests made from the stopped one on (it first).
    QList<QByteArray> requestsFromTheStop() const
    {
        StopBeforeCalendarRequest& stop = stopBeforeCalendarRequest();
        std::lock_guard guard(stop.lock);
        return stop.stoppedAt < 0 ? QList<QByteArray>() : stop.requests.mid(stop.stoppedAt);
    }
    void wake()
    {
        StopBeforeCalendarRequest& stop = stopBeforeCalendarRequest();
        std::lock_guard guard(stop.lock);
        for (const pid_t pid : std::as_const(stop.stopped))
            ::kill(pid, SIGCONT);
        stop.stopped.clear();
    }

private:
    const DesktopStores* m_stores = nullptr;
};

// One bounded request waited out takes the store's bound (8 s); a second one would take 16 s.
constexpr qint64 kTwoBoundsMilliseconds = 16000;

// What the person is told of an operation: the connection test's result, or the words of its
// failure and how the receipt classes it.
struct ToldOfOperation {
    QString told;
    std::optional<ConnectedAppDispatchTerminal> terminal;
};

template <class Value>
ToldOfOperation toldOf(const MCPClientManager::Outcome<Value>& outcome)
{
    if (outcome) {
        if constexpr (std::is_same_v<Value, MCPConnectionTestResult>) {
            const QString unanswered = outcome->removalUnansweredBy ? QStringLiteral(", its removal unanswered by ") + *outcome->removalUnansweredBy
                                                                    : QString();
            return { rawValue(outcome->kind) + unanswered, std::nullopt };
        }
        else
            return { QStringLiteral("createdVerified"), std::nullopt };
    }
    const auto* error = outcome.error().template as<MCPClientManagerError>();
    return { error ? error->message(InterfaceLanguage::english) : outcome.error().description(),
        ConnectedAppReceiptClassifier::classify(outcome.error(), true).terminal };
}

const QString kSilentBeforeTheWrite
    = QStringLiteral("Evolution Data Server did not answer in time. Check that it is running and responding, then try again.");

struct FrozenStepRow {
    // "task list test" (the connection test's entry written, read and removed), "zoned event",
    // "zoned task" (a write whose time keeps its zone, read back with it).
    const char* operation;
    const char* step;
    QString told;
    std::optional<ConnectedAppDispatchTerminal> terminal;
    // Items of the operation's title in the store once the service woke and did what it was sent.
    int keptOnceAwake;
};

void PrintTo(const FrozenStepRow& row, std::ostream* out)
{
    *out << row.operation << " stopped at " << row.step;
}

class EdsCalendarStoppedAtEachStepOwnProcess : public EdsCalendarWritesOwnProcess, public ::testing::WithParamInterface<FrozenStepRow> { };

// The service stops just before one request of an operation: the operation ends within one bound
// of the store (never the library's 25 s a request, nor a second bound), asks the silent service
// nothing more, tells the person what is known (nothing written and to try again; whether it was
// written is unknown; the entry left behind), and once the service wakes the store holds what it
// was sent, once: nothing written twice, nothing lost.
TEST_P(EdsCalendarStoppedAtEachStepOwnProcess, TellsWhatIsKnownWithinOneBoundAndKeepsWhatWasSentOnce)
{
    const FrozenStepRow& row = GetParam();
    Server server({ { QStringLiteral("work-calendar"), QStringLiteral("Work"), Server::SourceKind::calendar } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    MCPClientManager manager(nullptr, nullptr, edsStores());
    const QByteArray operation(row.operation);
    const bool connectionTest = operation == "task list test";
    const bool event = operation == "zoned event";
    const QString title = connectionTest ? MCPConnectionTestEntry::taggedTitle(InterfaceLanguage::english)
                                         : QStringLiteral("Stopped at %1").arg(QLatin1String(row.step));
    const VoiceWorkflowConnectorConfig calendar = connectorOf(VoiceWorkflowConnectorKind::appleCalendar);

    CalendarServiceStoppedAtStep stop(pid_t(server.calendarFactoryProcessId()), row.step);
    ASSERT_TRUE(stop.hooked());
    QElapsedTimer clock;
    clock.start();
    ToldOfOperation told;
    if (connectionTest) {
        told = toldOf(testing::resultOf(manager.runTestAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders), InterfaceLanguage::english)));
    } else if (event) {
        told = toldOf(testing::resultOf(manager.dispatchAppleCalendar(calendar,
            candidateWith(QStringLiteral("apple_calendar.create_event"),
                { { QStringLiteral("title"), title },
                    { QStringLiteral("calendar_target_token"),
                        VoiceCommandCalendarContract::targetToken(calendar.id.toString(QUuid::WithoutBraces), QStringLiteral("work-calendar")) },
                    { QStringLiteral("start_date"), QStringLiteral("2027-03-14T10:00") }, { QStringLiteral("end_date"), QStringLiteral("2027-03-14T10:30") },
                    { QStringLiteral("time_zone"), QStringLiteral("America/New_York") } }),
            std::nullopt, QStringLiteral("Venkal"), allowed())));
    } else {
        told = toldOf(testing::resultOf(manager.dispatchAppleReminder(connectorOf(VoiceWorkflowConnectorKind::appleReminders),
            candidateWith(QStringLiteral("apple_reminders.create_reminder"),
                { { QStringLiteral("title"), title }, { QStringLiteral("due_datetime"), QStringLiteral("2027-03-14T10:00") },
                    { QStringLiteral("time_zone"), QStringLiteral("America/New_York") } }),
            QStringLiteral("Venkal"), std::nullopt, std::nullopt, allowed())));
    }
    const qint64 took = clock.elapsed();
    ASSERT_TRUE(stop.stopped()) << "the operation never made the request " << row.step;
    EXPECT_LT(took, kTwoBoundsMilliseconds);
    EXPECT_EQ(stop.requestsFromTheStop(), QList<QByteArray> { QByteArray(row.step) });
    EXPECT_EQ(told.told, row.told) << told.told.toStdString();
    EXPECT_EQ(told.terminal, row.terminal);

    stop.wake();
    testing::EdsTaskListReader reader(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    const auto kept = [&]() -> qsizetype {
        if (event) {
            const auto events = reader.eventSummaries(QStringLiteral("work-calendar"));
            return events ? events->count(title) : -1;
        }
        const auto tasks = reader.tasks(QStringLiteral("system-task-list"));
        return tasks ? std::count_if(tasks->cbegin(), tasks->cend(), [&](const auto& task) { return task.summary == title; }) : -1;
    };
    // What was sent is carried out once the service wakes. That nothing more was sent is the
    // list of requests above: no write follows the one left unanswered.
    ASSERT_TRUE(testing::waitUntil([&] { return kept() == row.keptOnceAwake; }, "the store holding what it was sent"))
        << kept() << " " << reader.error().toStdString();
    // And stays so at a second read.
    EXPECT_EQ(kept(), row.keptOnceAwake);
}

// A request sent and left unanswered may still be carried out: the person is told to look before
// trying again, not only to try again (that may make a second item).
const QString kSentUnanswered = QStringLiteral("Evolution Data Server did not answer in time, so Venkal cannot tell whether it was "
                                               "saved. Check Evolution Data Server before trying again, to avoid a duplicate.");
const QString kReadBackUnanswered = kSentUnanswered;

INSTANTIATE_TEST_SUITE_P(Steps, EdsCalendarStoppedAtEachStepOwnProcess,
    ::testing::Values(
        FrozenStepRow { "task list test", "connect", kSilentBeforeTheWrite, ConnectedAppDispatchTerminal::failedBeforeWrite, 0 },
        FrozenStepRow { "task list test", "create", kSentUnanswered, ConnectedAppDispatchTerminal::outcomeUnknown, 1 },
        FrozenStepRow { "task list test", "read", QStringLiteral("createdLeftBehind"), std::nullopt, 1 },
        // The removal was sent: the service may carry it out, so the entry may or may not be there.
        FrozenStepRow { "task list test", "remove", QStringLiteral("createdLeftBehind, its removal unanswered by Evolution Data Server"),
            std::nullopt, 0 },
        FrozenStepRow { "zoned event", "connect", kSilentBeforeTheWrite, ConnectedAppDispatchTerminal::failedBeforeWrite, 0 },
        FrozenStepRow { "zoned event", "add zone", kSilentBeforeTheWrite, ConnectedAppDispatchTerminal::failedBeforeWrite, 0 },
        FrozenStepRow { "zoned event", "create", kSentUnanswered, ConnectedAppDispatchTerminal::outcomeUnknown, 1 },
        FrozenStepRow { "zoned event", "read", kReadBackUnanswered, ConnectedAppDispatchTerminal::outcomeUnknown, 1 },
        // A zone of the library's database is answered by the client itself: the service is not asked.
        FrozenStepRow { "zoned event", "read zone", QStringLiteral("createdVerified"), std::nullopt, 1 },
        FrozenStepRow { "zoned task", "add zone", kSilentBeforeTheWrite, ConnectedAppDispatchTerminal::failedBeforeWrite, 0 },
        FrozenStepRow { "zoned task", "create", kSentUnanswered, ConnectedAppDispatchTerminal::outcomeUnknown, 1 },
        FrozenStepRow { "zoned task", "read", kReadBackUnanswered, ConnectedAppDispatchTerminal::outcomeUnknown, 1 },
        FrozenStepRow { "zoned task", "read zone", QStringLiteral("createdVerified"), std::nullopt, 1 }),
    [](const ::testing::TestParamInfo<FrozenStepRow>& info) {
        QString name = QLatin1String(info.param.operation) + QLatin1Char(' ') + QLatin1String(info.param.step);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

// A zone read the service leaves unanswered leaves the store silent for the rest of the
// operation: a removal that follows the read asks nothing of the service and is told as not
// answered, nothing sent, within the one bound already waited. (A zone of the library's own
// database is never asked of the service: the event here, put in the calendar's file before the
// service starts, keeps its times in a zone only the calendar defines.)
TEST_F(EdsCalendarWritesOwnProcess, AZoneReadLeftUnansweredLeavesTheStoreSilentForWhatFollows)
{
    const QString ics = Server::icsFile(QStringLiteral("work-calendar"), Server::SourceKind::calendar);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ics).absolutePath()));
    QFile file(ics);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Venkal tests//EN\r\n"
               "BEGIN:VTIMEZONE\r\nTZID:Office time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
               "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nTZNAME:OT\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
               "BEGIN:VEVENT\r\nUID:office-time-event\r\nDTSTAMP:20270101T000000Z\r\n"
               "DTSTART;TZID=Office time:20270314T100000\r\nDTEND;TZID=Office time:20270314T103000\r\n"
               "SUMMARY:In office time\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    file.close();
    Server server({ { QStringLiteral("work-calendar"), QStringLiteral("Work"), Server::SourceKind::calendar } });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    const std::shared_ptr<CalendarStore> store = makeDesktopCalendarStore();
    ASSERT_TRUE(store->requestFullAccess(CalendarEntityType::event).granted);

    CalendarServiceStoppedAtStep stop(pid_t(server.calendarFactoryProcessId()), "read zone");
    QElapsedTimer clock;
    clock.start();
    const std::optional<CalendarEvent> read = store->event(QStringLiteral("office-time-event"));
    const Result<bool, CalendarStoreError> removed = store->removeEvent(QStringLiteral("office-time-event"));
    const qint64 took = clock.elapsed();
    ASSERT_TRUE(stop.stopped());
    EXPECT_LT(took, kTwoBoundsMilliseconds);
    EXPECT_EQ(stop.requestsFromTheStop(), QList<QByteArray> { QByteArrayLiteral("read zone") });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, QStringLiteral("In office time"));
    EXPECT_FALSE(read->timeZone) << read->timeZone->toStdString();
    ASSERT_FALSE(removed);
    EXPECT_TRUE(removed.error().timedOut);
    EXPECT_TRUE(removed.error().notReached);

    stop.wake();
    testing::EdsTaskListReader reader(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    const auto events = reader.eventSummaries(QStringLiteral("work-calendar"));
    ASSERT_TRUE(events) << reader.error().toStdString();
    EXPECT_EQ(events->count(QStringLiteral("In office time")), 1);
}

} // namespace
} // namespace venkal

// GLib and the calendar client keep their type system's and their sources' one-time blocks for
// the life of the process, on purpose; the leak check at the exit of these tests' own processes
// would report them (GLib is built without frame pointers, so only its allocator is named).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libedataserver-1.2.so\nleak:libecal-2.0.so\n";
}
