#pragma once

#include "app/storage/json_decoding.h"
#include "voice-workflows/plan/voice_workflow_field_clarification.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace venkal {

// The readers of typed or spoken dates and clock times of calendar answers, in eight languages,
// on the device. Pure functions of their arguments; the tables and patterns are constant.
// Answers are compared in Unicode normal form C.
namespace voice_workflow_clock {

struct Clock {
    int hour = 0;
    int minute = 0;
    bool operator==(const Clock&) const = default;
};

template <class T> using Answer = Result<T, VoiceWorkflowFieldClarificationError>;

// The captures of the first match (0 the whole match, then each group, empty for a group that
// took no part), or none. Patterns are compiled once, with Unicode properties.
std::optional<QStringList> firstRegexMatch(const QString& pattern, const QString& text);
// A decimal integer (optional sign, ASCII digits), or Chinese numerals up to 99.
std::optional<int> spokenClockNumber(const QString& text);
// A bare hour 1 to 12 moved into the named period of the day, or none for an unknown name.
std::optional<int> hourConstrainedBy(int hour, const QString& period);
// The hour and minute of a clock answer: Chinese, Japanese and Korean period words, a.m./p.m.,
// a 24-hour colon clock, the 時/시, h and Uhr marks, bare numbers. A bare hour 1 to 12 needs the
// period; without one, ambiguousTime.
Answer<Clock> parseExplicitClock(const QString& text, const std::optional<QString>& timePeriod);

struct RelativeDay {
    QString token;
    int days = 0;
    QString remainder;
};
// The relative-day word that opens the text ("tomorrow", "明天", "demain"...) and what follows it.
std::optional<RelativeDay> relativeDatePrefix(const QString& text);
// An explicit date with a clock, or a relative day with a clock, as one instant in the zone.
Answer<QDateTime> parseExplicitLocalDateTime(const QString& text, const QTimeZone& zone, const QDateTime& now, bool requireFutureStart);

// The one instant at which the wall-clock time occurs in the zone: an impossible date, and a
// time that a daylight-saving change skips or repeats, give none. The offsets the zone uses
// within 36 hours either side are tried, and exactly one must agree.
std::optional<QDateTime> strictLocalResolution(const QTimeZone& zone, int year, int month, int day, int hour, int minute);

// An instant as an RFC 3339 date-time in the zone: whole seconds, the zone's offset with a
// colon, "Z" at a zero offset.
QString rfc3339DateTime(const QDateTime& instant, const QTimeZone& zone);

// A decimal integer: an optional sign, then ASCII digits only; nothing else, no trimming.
std::optional<qint64> decimalInteger(const QString& text);

} // namespace voice_workflow_clock

} // namespace venkal
