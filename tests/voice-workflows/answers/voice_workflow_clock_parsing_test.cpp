// The spoken clock and date-time readers, as tables in named zones.

#include "voice-workflows/answers/voice_workflow_clock_parsing.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

namespace clock = voice_workflow_clock;
using Error = VoiceWorkflowFieldClarificationError;

QString shown(const clock::Answer<clock::Clock>& answer)
{
    if (!answer)
        return answer.error() == Error::invalidTime ? QStringLiteral("invalidTime")
            : answer.error() == Error::ambiguousTime ? QStringLiteral("ambiguousTime") : QStringLiteral("other");
    return QStringLiteral("%1:%2").arg(answer->hour, 2, 10, QLatin1Char('0')).arg(answer->minute, 2, 10, QLatin1Char('0'));
}

TEST(VoiceWorkflowClockParsing, SpokenClocksInEightLanguages)
{
    struct Case {
        const char* answer;
        const char* period;
        const char* expected;
    };
    const Case cases[] = {
        { "下午三点半", nullptr, "15:30" }, { "晚上8点", nullptr, "20:00" }, { "晚上十二点", nullptr, "12:00" },
        { "凌晨十二点", nullptr, "00:00" }, { "凌晨3点", nullptr, "03:00" }, { "上午12点", nullptr, "12:00" },
        { "中午一点", nullptr, "13:00" }, { "中午十一点", nullptr, "11:00" }, { "3pm", nullptr, "15:00" },
        { "3:30 P.M.", nullptr, "15:30" }, { "12am", nullptr, "00:00" }, { "12pm", nullptr, "12:00" },
        { "13pm", nullptr, "invalidTime" }, { "3:75pm", nullptr, "invalidTime" }, { "午後3時半", nullptr, "15:30" },
        { "오후 3시 30분", nullptr, "15:30" }, { "午前12時", nullptr, "00:00" }, { "午後13時", nullptr, "invalidTime" },
        { "15:30", nullptr, "15:30" }, { "3:30", "afternoon", "03:30" }, { "24:00", nullptr, "ambiguousTime" },
        { "15時", nullptr, "15:00" }, { "3時", nullptr, "ambiguousTime" }, { "3時", "afternoon", "15:00" },
        { "3時半", "evening", "15:30" }, { "15h30", nullptr, "15:30" }, { "15 Uhr", nullptr, "15:00" },
        { "9h", "evening", "21:00" }, { "0h", nullptr, "00:00" }, { "十五点", nullptr, "15:00" },
        { "三点", nullptr, "ambiguousTime" }, { "三点", "afternoon", "15:00" }, { "0点", nullptr, "ambiguousTime" },
        { "二十五点", nullptr, "ambiguousTime" }, { "3点75", nullptr, "invalidTime" }, { "12", "night", "00:00" },
        { "9", "night", "09:00" }, { "11", "noon", "11:00" }, { "1", "noon", "13:00" }, { "3", "dusk", "ambiguousTime" },
        { "noon", nullptr, "invalidTime" }, { "\xef\xbc\x91\xef\xbc\x95", nullptr, "invalidTime" }, { "", nullptr, "invalidTime" },
        { " \n ", nullptr, "invalidTime" },
    };
    for (const Case& c : cases) {
        const std::optional<QString> period = c.period ? std::optional<QString>(QString::fromLatin1(c.period)) : std::nullopt;
        EXPECT_EQ(shown(clock::parseExplicitClock(QString::fromUtf8(c.answer), period)), QString::fromLatin1(c.expected)) << c.answer;
    }
    EXPECT_EQ(clock::spokenClockNumber(QStringLiteral("九十九")), 99);
    EXPECT_EQ(clock::spokenClockNumber(QStringLiteral("零八")), 8);
    EXPECT_EQ(clock::spokenClockNumber(QStringLiteral("十x")), std::nullopt);
}

struct DateTimeCase {
    const char* answer;
    const char* zone;
    const char* now; // local wall-clock time in the zone
    bool requireFuture;
    const char* expected; // local wall-clock time, or the error
};

QString resolved(const DateTimeCase& c)
{
    const QTimeZone zone(c.zone);
    const QDateTime now(QDateTime::fromString(QString::fromLatin1(c.now), Qt::ISODate).date(),
        QDateTime::fromString(QString::fromLatin1(c.now), Qt::ISODate).time(), zone);
    const auto answer = clock::parseExplicitLocalDateTime(QString::fromUtf8(c.answer), zone, now, c.requireFuture);
    if (!answer) {
        switch (answer.error()) {
        case Error::invalidTime: return QStringLiteral("invalidTime");
        case Error::ambiguousTime: return QStringLiteral("ambiguousTime");
        case Error::emptyValue: return QStringLiteral("emptyValue");
        default: return QStringLiteral("other");
        }
    }
    return answer->toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

TEST(VoiceWorkflowClockParsing, DateTimesResolveStrictlyInTheirZone)
{
    const char* berlin = "Europe/Berlin";
    const char* newYork = "America/New_York";
    const char* lordHowe = "Australia/Lord_Howe";
    const char* morning = "2026-03-04T10:00:00";
    const DateTimeCase cases[] = {
        { "2026-03-06 15:00", berlin, morning, false, "2026-03-06 15:00" },
        { "2026/03/06T15:00", berlin, morning, false, "2026-03-06 15:00" },
        { "2026.3.6 15:00", newYork, morning, false, "2026-03-06 15:00" },
        { "2026年3月6日下午3点", berlin, morning, false, "2026-03-06 15:00" },
        { "2026-03-06", berlin, morning, false, "invalidTime" },
        { "2026-04-31 15:00", berlin, morning, false, "invalidTime" },
        { "2026-13-01 15:00", berlin, morning, false, "invalidTime" },
        { "明天下午三点半", berlin, morning, false, "2026-03-05 15:30" },
        { "明天的下午3点", berlin, morning, false, "2026-03-05 15:00" },
        { "tomorrow at 3pm", berlin, morning, false, "2026-03-05 15:00" },
        { "tomorrow@3pm", berlin, morning, false, "2026-03-05 15:00" },
        { "Tomorrow 15:00", newYork, morning, false, "2026-03-05 15:00" },
        { "mañana a las 5pm", berlin, morning, false, "2026-03-05 17:00" },
        { "demain à 15h", berlin, morning, false, "2026-03-05 15:00" },
        { "amanhã às 15h", berlin, morning, false, "2026-03-05 15:00" },
        { "übermorgen um 15 Uhr", berlin, morning, false, "2026-03-06 15:00" },
        { "the day after tomorrow at 3pm", berlin, morning, false, "2026-03-06 15:00" },
        { "übermorgen um 9 Uhr", berlin, morning, false, "ambiguousTime" },
        { "今晚8点", berlin, morning, false, "2026-03-04 20:00" },
        { "明早8点", berlin, morning, false, "2026-03-05 08:00" },
        { "明早上午9点", berlin, morning, false, "2026-03-05 09:00" },
        { "내일 오후 3시", berlin, morning, false, "2026-03-05 15:00" },
        { "今天3点", berlin, morning, false, "ambiguousTime" },
        { "明天", berlin, morning, false, "invalidTime" },
        { "tomorrowland 3pm", berlin, morning, false, "invalidTime" },
        { "  ", berlin, morning, false, "emptyValue" },
        { "today 9am", berlin, morning, true, "invalidTime" },
        { "today 9am", berlin, morning, false, "2026-03-04 09:00" },
        // Daylight-saving changes: a skipped or repeated wall-clock time is refused.
        { "2026-03-29 02:30", berlin, morning, false, "invalidTime" },
        { "2026-10-25 02:30", berlin, morning, false, "invalidTime" },
        { "2026-10-25 03:30", berlin, morning, false, "2026-10-25 03:30" },
        { "2026-03-08 02:30", newYork, morning, false, "invalidTime" },
        { "2026-11-01 01:30", newYork, morning, false, "invalidTime" },
        { "2026-11-01 00:59", newYork, morning, false, "2026-11-01 00:59" },
        { "2026-10-04 02:15", lordHowe, morning, false, "invalidTime" },
        { "2026-04-05 01:45", lordHowe, morning, false, "invalidTime" },
        { "2026-04-05 02:00", lordHowe, morning, false, "2026-04-05 02:00" },
        // A relative day across the spring-forward night is still the next calendar day.
        { "tomorrow 10:00", berlin, "2026-03-28T23:30:00", false, "2026-03-29 10:00" },
    };
    for (const DateTimeCase& c : cases)
        EXPECT_EQ(resolved(c), QString::fromLatin1(c.expected)) << c.answer << " in " << c.zone;
}

TEST(VoiceWorkflowClockParsing, DateTimesAreWrittenWithTheZonesOffset)
{
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone lordHowe("Australia/Lord_Howe");
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(1772802000, Qt::UTC); // 2026-03-06 13:00 UTC
    EXPECT_EQ(clock::rfc3339DateTime(instant, berlin), QStringLiteral("2026-03-06T14:00:00+01:00"));
    EXPECT_EQ(clock::rfc3339DateTime(instant, QTimeZone("UTC")), QStringLiteral("2026-03-06T13:00:00Z"));
    EXPECT_EQ(clock::rfc3339DateTime(instant, lordHowe), QStringLiteral("2026-03-07T00:00:00+11:00"));
    EXPECT_EQ(clock::rfc3339DateTime(instant, QTimeZone("America/New_York")), QStringLiteral("2026-03-06T08:00:00-05:00"));
}

} // namespace
} // namespace venkal
