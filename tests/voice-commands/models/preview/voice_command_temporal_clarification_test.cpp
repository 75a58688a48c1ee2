#include "voice-commands/models/preview/voice_command_temporal_clarification.h"

#include "tests/voice-commands/models/voice_command_test_json.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Clock = VoiceCommandTemporalClarification::Clock;
using voice_command_test::failure;
using voice_command_test::jsonValue;

Clock clock(int hour, int minute, const char* zone = "Asia/Shanghai")
{
    return { hour, minute, QString::fromLatin1(zone), {} };
}

// The instants `fields` gives, name=text joined with spaces, or "none".
QString instants(const VoiceCommandTemporalClarification& clarification, const QString& date)
{
    const auto fields = clarification.fields(date);
    if (!fields)
        return QStringLiteral("none");
    QStringList parts;
    for (auto entry = fields->constBegin(); entry != fields->constEnd(); ++entry)
        parts.append(entry.key() + QLatin1Char('=') + std::get<VoiceCommandFieldValue::Instant>(entry.value().value).value);
    return parts.join(QLatin1Char(' '));
}

TEST(VoiceCommandTemporalClarification, FieldsComposeTheChosenDateInEachClocksZone)
{
    const auto start = [](Clock k, std::optional<qint64> duration = std::nullopt) {
        VoiceCommandTemporalClarification c;
        c.start = k;
        c.durationSeconds = duration;
        return c;
    };
    VoiceCommandTemporalClarification startEnd;
    startEnd.start = clock(22, 0);
    startEnd.end = clock(1, 0);
    VoiceCommandTemporalClarification same;
    same.start = clock(9, 0);
    same.end = clock(9, 0);
    VoiceCommandTemporalClarification endWithZeroDuration;
    endWithZeroDuration.start = clock(9, 0);
    endWithZeroDuration.end = clock(10, 0);
    endWithZeroDuration.durationSeconds = 0;
    VoiceCommandTemporalClarification zones;
    zones.start = clock(9, 0, "Asia/Shanghai");
    zones.end = clock(3, 0, "UTC");
    VoiceCommandTemporalClarification dueOnly;
    dueOnly.due = clock(17, 45, "Europe/Berlin");
    const struct {
        const char* name;
        VoiceCommandTemporalClarification clarification;
        const char* date;
        const char* expected;
    } cases[] = {
        { "start with a duration", start(clock(9, 30), 3600), "2025-03-14", "end=2025-03-14T10:30:00+08:00 start=2025-03-14T09:30:00+08:00" },
        { "UTC ends in Z", start(clock(9, 30, "UTC")), "2025-03-14", "start=2025-03-14T09:30:00Z" },
        { "nine characters", start(clock(9, 30)), "2025-3-14", "none" },
        { "slashes", start(clock(9, 30)), "2025/03/14", "none" },
        { "30 February", start(clock(9, 30)), "2025-02-30", "none" },
        { "month 13", start(clock(9, 30)), "2025-13-01", "none" },
        { "leap day", start(clock(9, 30, "UTC")), "2024-02-29", "start=2024-02-29T09:30:00Z" },
        { "leading dash", start(clock(9, 30, "UTC")), "-2025-3-14", "start=2025-03-14T09:30:00Z" },
        { "plus signs", start(clock(9, 30, "UTC")), "2025-+3-+4", "start=2025-03-04T09:30:00Z" },
        { "letters", start(clock(9, 30, "UTC")), "2025-03-1x", "none" },
        { "hour 24", start(clock(24, 0)), "2025-03-14", "none" },
        { "hour -1", start(clock(-1, 0)), "2025-03-14", "none" },
        { "minute 60", start(clock(9, 60)), "2025-03-14", "none" },
        { "minute -1", start(clock(9, -1)), "2025-03-14", "none" },
        { "unknown zone", start(clock(9, 0, "Mars/Base")), "2025-03-14", "none" },
        { "skipped by the spring change", start(clock(2, 30, "America/New_York")), "2025-03-09", "none" },
        { "repeated by the autumn change", start(clock(1, 30, "America/New_York")), "2025-11-02", "none" },
        { "after the spring change", start(clock(3, 30, "America/New_York")), "2025-03-09", "start=2025-03-09T03:30:00-04:00" },
        { "duration across the change is elapsed time", start(clock(1, 30, "America/New_York"), 3600), "2025-03-09",
            "end=2025-03-09T03:30:00-04:00 start=2025-03-09T01:30:00-05:00" },
        { "end before start on one date", startEnd, "2025-03-14", "none" },
        { "end equal to start", same, "2025-03-14", "none" },
        { "zero duration", start(clock(9, 0, "UTC"), 0), "2025-03-14", "none" },
        { "longest duration", start(clock(9, 0, "UTC"), 2678400), "2025-03-14", "end=2025-04-14T09:00:00Z start=2025-03-14T09:00:00Z" },
        { "duration one second too long", start(clock(9, 0, "UTC"), 2678401), "2025-03-14", "none" },
        { "an end clock makes the duration ignored", endWithZeroDuration, "2025-03-14",
            "end=2025-03-14T10:00:00+08:00 start=2025-03-14T09:00:00+08:00" },
        { "zones compared as instants", zones, "2025-03-14", "end=2025-03-14T03:00:00Z start=2025-03-14T09:00:00+08:00" },
        { "due alone", dueOnly, "2025-07-01", "due=2025-07-01T17:45:00+02:00" },
        { "no clock", VoiceCommandTemporalClarification {}, "2025-03-14", "none" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(instants(c.clarification, QString::fromLatin1(c.date)), QString::fromLatin1(c.expected)) << c.name;
}

TEST(VoiceCommandTemporalClarification, OptionalClocksAreLeftOutAndTheRoundTripIsEqual)
{
    const QByteArray json = R"({"start":{"hour":9,"minute":30,"timezone":"Asia/Shanghai","source_refs":[{"segment_ids":["s"],"quote":"9:30","role":"time"}]},"due":null,"reference_now":"2025-03-13T20:00:00+08:00","date_choices":["2025-03-14","2025-03-15"]})";
    const auto decoded = VoiceCommandTemporalClarification::decode(jsonValue(json), {});
    ASSERT_TRUE(decoded) << failure(decoded).toStdString();
    EXPECT_FALSE(decoded->due);
    const QByteArray encoded = decoded->encode().toJson();
    EXPECT_EQ(encoded, R"({"start":{"hour":9,"minute":30,"timezone":"Asia/Shanghai","source_refs":[{"segment_ids":["s"],"quote":"9:30","role":"time"}]},"reference_now":"2025-03-13T20:00:00+08:00","date_choices":["2025-03-14","2025-03-15"]})");
    const auto again = VoiceCommandTemporalClarification::decode(jsonValue(encoded), {});
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *decoded);
    EXPECT_EQ(failure(VoiceCommandTemporalClarification::decode(jsonValue(R"({"reference_now":"x"})"), QStringLiteral("t"))),
        "t.date_choices: No value associated with this key");
    EXPECT_EQ(failure(VoiceCommandTemporalClarification::decode(
                  jsonValue(R"({"end":{"hour":9,"minute":0,"timezone":"UTC"},"reference_now":"x","date_choices":[]})"), QStringLiteral("t"))),
        "t.end.source_refs: No value associated with this key");
}

} // namespace
} // namespace venkal
