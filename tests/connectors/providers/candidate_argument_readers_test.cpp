// The argument readers, the shared date parser and the calendar target contract.

#include "connectors/executor/mcp_client_manager.h"
#include "voice-commands/models/calendar/voice_workflow_date_parser.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using M = MCPClientManager;

// The user's zone for the local forms: fixed, so a test's meaning does not move with the machine.
class LocalZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = qgetenv("TZ");
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", m_saved);
        tzset();
    }
    QByteArray m_saved;
};

TEST(CandidateArguments, FirstArgumentKeepsKeyOrderAndSkipsBlanks)
{
    const QMap<QString, QString> arguments { { QStringLiteral("list"), QStringLiteral("   ") },
        { QStringLiteral("group"), QStringLiteral(" Work \n") }, { QStringLiteral("project"), QStringLiteral("Other") } };
    EXPECT_EQ(M::firstArgument(arguments, { QStringLiteral("list"), QStringLiteral("group"), QStringLiteral("project") }),
        QStringLiteral("Work"));
    EXPECT_EQ(M::firstArgument(arguments, { QStringLiteral("list"), QStringLiteral("missing") }), std::nullopt);
}

TEST(CandidateArguments, FirstIntArgument)
{
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        { "5分钟", 5 }, { "15 min.", 15 }, { "+7", 7 }, { " -3 ", -3 }, { "1.5", std::nullopt }, { "abc", std::nullopt },
        { "99999999999", std::nullopt }, { "5 5", std::nullopt }, { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(M::firstIntArgument({ { QStringLiteral("priority"), QString::fromUtf8(c.text) } }, { QStringLiteral("priority") }),
            c.expected);
    }
    // Only the first non-blank key is read.
    EXPECT_EQ(M::firstIntArgument({ { QStringLiteral("priority"), QStringLiteral("abc") }, { QStringLiteral("importance"), QStringLiteral("5") } },
                  { QStringLiteral("priority"), QStringLiteral("importance") }),
        std::nullopt);
}

TEST(CandidateArguments, ListValuesAndTags)
{
    EXPECT_EQ(M::normalizedListValues(std::nullopt), QStringList());
    EXPECT_EQ(M::normalizedListValues(QStringLiteral("a, b c，d、e\nf  a")),
        (QStringList { "a", "b", "c", "d", "e", "f", "a" }));
    EXPECT_EQ(M::normalizedTagNames(QString::fromUtf8("a,b、c\n#d e")), (QStringList { "a", "b", "c", "d", "e" }));
    EXPECT_EQ(M::normalizedTagNames(QStringLiteral("1 2 3 4 5 6 7 8")), (QStringList { "1", "2", "3", "4", "5", "6" }));
    EXPECT_EQ(M::normalizedTagNames(QString::fromUtf8("# ＃ ##")), std::nullopt);
    EXPECT_EQ(M::normalizedInlineTags(QString::fromUtf8("#work ＃home x")), QStringLiteral("#work #home #x"));
    EXPECT_EQ(M::normalizedInlineTags(QStringLiteral(" ")), std::nullopt);
}

TEST_F(LocalZone, DateTimeParserIsStrictRFC3339ThenFourLocalForms)
{
    const QDateTime utc0930(QDate(2026, 3, 5), QTime(9, 30), QTimeZone::utc());
    const QDateTime local0930(QDate(2026, 3, 5), QTime(9, 30), Qt::LocalTime);
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        { "2026-03-05T09:30:00Z", utc0930 },
        { "2026-03-05T17:30:00+08:00", utc0930 },
        { "2026-03-05T09:30", local0930 },
        { "2026-03-05T09:30:00", local0930 },
        { "2026-03-05 09:30", local0930 },
        { " 2026-03-05 09:30:00 ", local0930 },
        { "2026-03-05", std::nullopt },
        { "  ", std::nullopt },
        // What a lenient reader would take: fractions by default, a lower-case t, one-digit
        // fields, a zone without a colon, a week date.
        { "2026-03-05T09:30:00.250Z", std::nullopt },
        { "2026-03-05t09:30:00Z", std::nullopt },
        { "2026-3-5 9:30", std::nullopt },
        { "2026-03-05T09:30:00+0800", std::nullopt },
        { "2026-W10-4T09:30:00Z", std::nullopt },
        // ISO 8601's other extended forms with an offset: minutes without seconds, whole hours.
        { "2026-03-05T09:30Z", utc0930 },
        { "2026-03-05T11:30+02:00", utc0930 },
        { "2026-03-05T04:30-05:00", utc0930 },
        { "2026-03-05T17:30:00+08", utc0930 },
        { "2026-03-05T12:00+02:30", QDateTime(QDate(2026, 3, 5), QTime(9, 30), QTimeZone::utc()) },
        { "2026-03-05T09:30+0200", std::nullopt },
        { "2026-03-05T09:30+24:00", std::nullopt },
        { "2026-03-05T24:00Z", std::nullopt },
        { "2026-02-30T09:30Z", std::nullopt },
        { "2026-02-30T09:30:00Z", std::nullopt },
        { "tomorrow at nine", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> parsed = VoiceWorkflowDateParser::dateTime(QString::fromUtf8(c.text));
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch());
        }
    }
    EXPECT_EQ(VoiceWorkflowDateParser::dateTime(QStringLiteral("2026-03-05T09:30:00.250Z"), RFC3339Fractions::allowed)
                  ->toMSecsSinceEpoch(),
        utc0930.toMSecsSinceEpoch() + 250);
}

TEST_F(LocalZone, ParseDateAndItsComponents)
{
    EXPECT_EQ(M::parseDate(QStringLiteral("2026-03-05")), QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(M::parseDate(QStringLiteral("2026-03-05 14:20")), QDateTime(QDate(2026, 3, 5), QTime(14, 20), Qt::LocalTime));
    EXPECT_EQ(M::parseDate(QStringLiteral("next friday")), std::nullopt);
    EXPECT_EQ(M::parseDateComponents(QStringLiteral(" 2026-03-05 ")), (CalendarDateComponents { 2026, 3, 5, std::nullopt, std::nullopt }));
    EXPECT_EQ(M::parseDateComponents(QStringLiteral("2026-03-05 09:30")), (CalendarDateComponents { 2026, 3, 5, 9, 30 }));
    // An instant with a zone gives the local date and time; seconds are dropped.
    EXPECT_EQ(M::parseDateComponents(QStringLiteral("2026-03-05T23:30:59Z")), (CalendarDateComponents { 2026, 3, 6, 7, 30 }));
    EXPECT_EQ(M::parseDateComponents(QStringLiteral("soon")), std::nullopt);
}

VoiceCommandCalendarTarget target(const QString& instance, const QString& calendar, const QString& title)
{
    return { VoiceCommandCalendarContract::targetToken(instance, calendar), calendar, title, QStringLiteral("Home"), false };
}

TEST(VoiceCommandCalendarContract, TokenIsStablePerInstanceAndCalendar)
{
    const QString token = VoiceCommandCalendarContract::targetToken(QStringLiteral("ABC-1"), QStringLiteral("cal"));
    EXPECT_TRUE(token.startsWith(QStringLiteral("calendar_target_")));
    EXPECT_EQ(token.size(), 48);
    EXPECT_EQ(token, VoiceCommandCalendarContract::targetToken(QStringLiteral("abc-1"), QStringLiteral("cal")));
    EXPECT_NE(token, VoiceCommandCalendarContract::targetToken(QStringLiteral("abc-1"), QStringLiteral("Cal")));
    EXPECT_NE(token, VoiceCommandCalendarContract::targetToken(QStringLiteral("abc-2"), QStringLiteral("cal")));
    // SHA-256 of "abc-1", U+001F, "cal": its first 16 bytes.
    EXPECT_EQ(token.mid(16), QString::fromLatin1(QCryptographicHash::hash(QByteArray("abc-1\x1f" "cal"), QCryptographicHash::Sha256).left(16).toHex()));
}

TEST(VoiceCommandCalendarContract, PrepareRefusesAtTheFirstBrokenRule)
{
    using Error = VoiceCommandCalendarContractError;
    const VoiceCommandCalendarTarget work = target(QStringLiteral("i"), QStringLiteral("work"), QStringLiteral("Work"));
    const QMap<QString, QString> good { { QStringLiteral("calendar_target_token"), QStringLiteral("  ") + work.targetToken + QStringLiteral(" ") },
        { QStringLiteral("start"), QStringLiteral("2026-03-05T09:00:00Z") }, { QStringLiteral("endDate"), QStringLiteral("2026-03-05T10:00:00Z") },
        { QStringLiteral("timezone"), QStringLiteral("Europe/Berlin") }, { QStringLiteral("alertMinutes"), QStringLiteral("15") } };
    const auto prepared = VoiceCommandCalendarContract::prepare(good, { work });
    ASSERT_TRUE(std::holds_alternative<VoiceCommandCalendarWrite>(prepared));
    const auto& write = std::get<VoiceCommandCalendarWrite>(prepared);
    EXPECT_EQ(write.calendarIdentifier, QStringLiteral("work"));
    EXPECT_EQ(write.calendarName, QStringLiteral("Work"));
    EXPECT_EQ(write.timeZone.id(), QByteArray("Europe/Berlin"));
    EXPECT_EQ(write.alertMinutes, 15);

    const auto with = [&](const char* key, const char* value) {
        QMap<QString, QString> arguments = good;
        arguments.insert(QString::fromLatin1(key), QString::fromUtf8(value));
        return VoiceCommandCalendarContract::prepare(arguments, { work });
    };
    const auto refusal = [](const VoiceCommandCalendarContract::Prepared& p) {
        return std::holds_alternative<Error>(p) ? std::optional(std::get<Error>(p)) : std::nullopt;
    };
    EXPECT_EQ(refusal(VoiceCommandCalendarContract::prepare(good, { work, work })), Error::targetMissingOrAmbiguous);
    EXPECT_EQ(refusal(VoiceCommandCalendarContract::prepare(good, { target(QStringLiteral("other"), QStringLiteral("work"), QStringLiteral("Work")) })),
        Error::targetMissingOrAmbiguous);
    EXPECT_EQ(refusal(with("start", "tomorrow")), Error::startMissingOrInvalid);
    EXPECT_EQ(refusal(with("endDate", "2026-03-05T09:00:00Z")), Error::endMissingOrInvalid);
    EXPECT_EQ(refusal(with("timezone", "Mars/Olympus")), Error::timeZoneMissingOrInvalid);
    EXPECT_EQ(refusal(with("timezone", "UTC+08:00")), Error::timeZoneMissingOrInvalid);
    // Names of the database that Qt's list of places leaves out: a machine set to Etc/UTC
    // answers with its own zone.
    for (const char* zone : { "Etc/UTC", "Etc/GMT+5" }) {
        const auto p = with("timezone", zone);
        ASSERT_TRUE(std::holds_alternative<VoiceCommandCalendarWrite>(p)) << zone;
        EXPECT_EQ(std::get<VoiceCommandCalendarWrite>(p).timeZone.id(), QByteArray(zone));
    }
    for (const char* minutes : { "0", "-5", "15 minutes" }) {
        const auto p = with("alertMinutes", minutes);
        ASSERT_TRUE(std::holds_alternative<VoiceCommandCalendarWrite>(p)) << minutes;
        EXPECT_EQ(std::get<VoiceCommandCalendarWrite>(p).alertMinutes, std::nullopt) << minutes;
    }
}

// A time given without an offset is the event's clock time in the event's own zone, whatever
// this machine's zone is: the machine here is in New York, whose clocks change two weeks before
// Berlin's, and whose skipped hour is an ordinary hour in Berlin (and the other way round).
class MachineInNewYork : public LocalZone {
protected:
    void SetUp() override
    {
        LocalZone::SetUp();
        qputenv("TZ", "America/New_York");
        tzset();
    }
};

TEST_F(MachineInNewYork, AnEventsTimeWithoutAnOffsetIsReadInTheEventsZone)
{
    const VoiceCommandCalendarTarget work = target(QStringLiteral("i"), QStringLiteral("work"), QStringLiteral("Work"));
    const auto utc = [](int month, int day, int hour, int minute) {
        return std::optional(QDateTime(QDate(2027, month, day), QTime(hour, minute), QTimeZone::utc()));
    };
    const struct {
        const char* zone;
        const char* start;
        std::optional<QDateTime> expected;
    } cases[] = {
        { "Europe/Berlin", "2027-03-27T10:00", utc(3, 27, 9, 0) },
        // Berlin's clocks go forward that night; New York's went two weeks before.
        { "Europe/Berlin", "2027-03-28T10:00:00", utc(3, 28, 8, 0) },
        { "Europe/Berlin", "2027-03-28 01:59", utc(3, 28, 0, 59) },
        // An hour Berlin's clocks skip is no time there, though New York has it.
        { "Europe/Berlin", "2027-03-28T02:30", std::nullopt },
        // The hour New York's clocks skip is an ordinary hour in Berlin.
        { "Europe/Berlin", "2027-03-14T02:30", utc(3, 14, 1, 30) },
        { "Asia/Tokyo", "2027-03-28 10:00:00", utc(3, 28, 1, 0) },
        { "America/New_York", "2027-03-14T10:00", utc(3, 14, 14, 0) },
        // An offset given is kept, whatever the zone.
        { "Asia/Tokyo", "2027-03-28T10:00:00+02:00", utc(3, 28, 8, 0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.start);
        const QString start = QString::fromUtf8(c.start);
        const QDateTime end = (c.expected ? *c.expected : QDateTime(QDate(2027, 3, 28), QTime(12, 0), QTimeZone::utc())).addSecs(3600);
        const QMap<QString, QString> arguments { { QStringLiteral("calendar_target_token"), work.targetToken },
            { QStringLiteral("start_date"), start }, { QStringLiteral("end_date"), end.toString(Qt::ISODate) },
            { QStringLiteral("time_zone"), QString::fromUtf8(c.zone) } };
        const auto prepared = VoiceCommandCalendarContract::prepare(arguments, { work });
        if (!c.expected) {
            ASSERT_TRUE(std::holds_alternative<VoiceCommandCalendarContractError>(prepared));
            EXPECT_EQ(std::get<VoiceCommandCalendarContractError>(prepared), VoiceCommandCalendarContractError::startMissingOrInvalid);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<VoiceCommandCalendarWrite>(prepared));
        EXPECT_EQ(std::get<VoiceCommandCalendarWrite>(prepared).startDate.toUTC(), *c.expected);
    }
    // The parser alone, without a zone, still reads the machine's clock.
    EXPECT_EQ(VoiceWorkflowDateParser::dateTime(QStringLiteral("2027-03-28T10:00"))->toUTC(), *utc(3, 28, 14, 0));
}

// A reminder's due without an offset is the item's clock time in its own zone, kept on that
// zone's clock with the zone, so the task list shows it there wherever this machine (New York's)
// is; without a zone of the item's it floats on this machine's clock.
TEST_F(MachineInNewYork, AReminderDueWithoutAnOffsetIsReadInTheItemsZone)
{
    const auto at = [](int month, int day, std::optional<int> hour = std::nullopt, std::optional<int> minute = std::nullopt,
                        const char* zone = nullptr) {
        return std::optional(CalendarDateComponents { 2027, month, day, hour, minute,
            zone ? std::optional(QString::fromLatin1(zone)) : std::nullopt });
    };
    const struct {
        const char* zone; // nullptr: none given
        const char* due;
        std::optional<CalendarDateComponents> expected;
    } cases[] = {
        { "Asia/Tokyo", "2027-03-14T23:30", at(3, 14, 23, 30, "Asia/Tokyo") },
        { "Europe/Berlin", "2027-03-27 10:00:00", at(3, 27, 10, 0, "Europe/Berlin") },
        // The hour New York's clocks skip is an ordinary hour in Berlin.
        { "Europe/Berlin", "2027-03-14T02:30", at(3, 14, 2, 30, "Europe/Berlin") },
        // An hour Berlin's clocks skip is no time there, though New York has it.
        { "Europe/Berlin", "2027-03-28T02:30", std::nullopt },
        // An offset given keeps its instant, on the item's clock.
        { "Asia/Tokyo", "2027-03-14T23:30:00-05:00", at(3, 15, 13, 30, "Asia/Tokyo") },
        { "Asia/Tokyo", "2027-03-14", at(3, 14) },
        { nullptr, "2027-03-14T10:00", at(3, 14, 10, 0) },
        { "Mars/Olympus", "2027-03-14T10:00", at(3, 14, 10, 0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone ? c.zone : "-") + " " + c.due);
        VoiceWorkflowCandidate candidate;
        candidate.toolName = QStringLiteral("apple_reminders.create_reminder");
        candidate.arguments = { { QStringLiteral("title"), QStringLiteral("Pay") }, { QStringLiteral("due_datetime"), QString::fromUtf8(c.due) } };
        if (c.zone)
            candidate.arguments.insert(QStringLiteral("time_zone"), QString::fromUtf8(c.zone));
        EXPECT_EQ(M::prepareAppleReminder(QStringLiteral("list"), candidate, QStringLiteral("Venkal"), std::nullopt).due, c.expected);
    }
}

TEST(AppleCalendarTargets, SortedByCodePointsAndNumberedWithinAGroup)
{
    const QList<CalendarInfo> calendars {
        { QStringLiteral("b-id"), QStringLiteral("work"), true, QStringLiteral("Home") },
        { QStringLiteral("a-id"), QStringLiteral("Work"), true, QStringLiteral("home") },
        { QStringLiteral("c-id"), QStringLiteral("Work"), true, QStringLiteral("Office") },
        { QStringLiteral("blank"), QStringLiteral("   "), true, QStringLiteral("Home") },
        // Ä composed and decomposed sort alike, after "Z" by code points (a locale would put it
        // with A).
        { QStringLiteral("e-id"), QString::fromUtf8("A\u0308rzte"), true, QStringLiteral("Home") },
        { QStringLiteral("z-id"), QStringLiteral("Zoo"), true, std::nullopt },
    };
    const QList<VoiceCommandCalendarTarget> targets = MCPClientManager::appleCalendarTargets(calendars, QStringLiteral("c-id"), QStringLiteral("inst"));
    QStringList order;
    for (const auto& t : targets)
        order.append(t.calendarIdentifier + QLatin1Char('=') + t.sourceName);
    EXPECT_EQ(order, (QStringList { QString::fromUtf8("a-id=home · 1"), QString::fromUtf8("b-id=Home · 2"), "c-id=Office", "z-id=",
                         "e-id=Home" }));
    EXPECT_TRUE(targets[2].isOfficialDefault);
    EXPECT_FALSE(targets[0].isOfficialDefault);
    EXPECT_EQ(targets[1].displayName, QStringLiteral("work"));
    EXPECT_EQ(targets[0].targetToken, VoiceCommandCalendarContract::targetToken(QStringLiteral("inst"), QStringLiteral("a-id")));
}

} // namespace
} // namespace venkal
