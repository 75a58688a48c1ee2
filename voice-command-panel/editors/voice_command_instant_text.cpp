#include "voice-command-panel/editors/voice_command_instant_text.h"

#include "account/backend/exchange/backend_value_readers.h"
#include "voice-workflows/answers/voice_workflow_clock_parsing.h"
#include "platform/system/time/time_zone_names.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace venkal::VoiceCommandInstantText {

LocalizedDateFormat localizedFormatter(InterfaceLanguage language, const QTimeZone& zone, bool includesOffset)
{
    return LocalizedDateFormat(language, includesOffset ? QStringLiteral("yMMMdjmOOOO") : QStringLiteral("yMMMdjm"), zone);
}

std::optional<QTimeZone> sourceTimeZone(const QString& iso8601)
{
    if (iso8601.endsWith(QLatin1Char('Z')))
        return QTimeZone::utc();
    if (iso8601.size() < 6)
        return std::nullopt;
    const QStringView tail = QStringView(iso8601).right(6);
    const QChar sign = tail[0];
    if ((sign != QLatin1Char('+') && sign != QLatin1Char('-')) || tail[3] != QLatin1Char(':'))
        return std::nullopt;
    const auto digits = [](QStringView two) -> std::optional<int> {
        if (two.size() != 2 || !two[0].isDigit() || !two[1].isDigit() || two[0].unicode() > '9' || two[1].unicode() > '9')
            return std::nullopt;
        return (two[0].unicode() - '0') * 10 + (two[1].unicode() - '0');
    };
    const std::optional<int> hours = digits(tail.mid(1, 2));
    const std::optional<int> minutes = digits(tail.mid(4, 2));
    if (!hours || !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    const int seconds = (sign == QLatin1Char('+') ? 1 : -1) * (*hours * 60 + *minutes) * 60;
    const QTimeZone zone(seconds);
    return zone.isValid() ? std::optional<QTimeZone>(zone) : std::nullopt;
}

std::optional<QTimeZone> namedZone(const std::optional<QString>& identifier)
{
    if (!identifier || identifier->isEmpty())
        return std::nullopt;
    return timeZoneNamed(*identifier);
}

QTimeZone resolvedTimeZone(const std::optional<QString>& identifier, const QString& iso8601)
{
    if (const std::optional<QTimeZone> named = namedZone(identifier))
        return *named;
    if (const std::optional<QTimeZone> source = sourceTimeZone(iso8601))
        return *source;
    return QTimeZone::systemTimeZone();
}

std::optional<QDateTime> readISO8601(const QString& iso8601)
{
    return firebaseDate(iso8601, RFC3339Fractions::refused);
}

QString writeISO8601(const QDateTime& instant, const QTimeZone& zone)
{
    return voice_workflow_clock::rfc3339DateTime(instant, zone);
}

namespace {

// The wall time of a date and time in `zone`; none for a day or a time that does not exist, or a
// time the zone skips.
std::optional<QDateTime> wallTime(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime at(date, time, zone);
    if (!at.isValid() || at.date() != date || at.time() != time)
        return std::nullopt;
    return at;
}

// A wall time typed as an internet date and time without its offset ("2027-01-04T09:00",
// "2027-01-04 09:00:30", "2027-1-4 9:00", a lower-case "t"), in `zone`; none for another text or
// a time the zone skips.
std::optional<QDateTime> isoWallTime(const QString& text, const QTimeZone& zone)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})[Tt ]([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return wallTime(QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()),
        QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()), zone);
}

// What of a language's dates and clock a person may type that its patterns do not read, folded
// as typed text is (lower case, no full stops): its month names in full and short, and its
// morning and evening markers with the English ones.
struct TypedWords {
    QList<QStringList> months;
    // Monday first, as QDate counts the days of the week.
    QList<QStringList> weekdays;
    QStringList morning;
    QStringList evening;
    // The time at a text's end with these markers (see typedTime): made with the words, as the
    // editor reads the text again at every keystroke.
    QRegularExpression time;
};

QString wordFolded(const QString& word)
{
    QString folded = word.toLower();
    folded.remove(QLatin1Char('.'));
    folded.remove(QLatin1Char(' '));
    return folded;
}

// A marker as typed: its letters with or without full stops and spaces between them ("a.m.",
// "a. m.", "AM").
QString markerPattern(const QStringList& markers)
{
    QStringList alternatives;
    for (const QString& marker : markers) {
        if (marker.isEmpty())
            continue;
        QStringList letters;
        for (const QChar letter : marker)
            letters << QRegularExpression::escape(QString(letter));
        alternatives << letters.join(QStringLiteral("[.\\s]*")) + QStringLiteral("\\.?");
    }
    return alternatives.join(QLatin1Char('|'));
}

// The time at a text's end: the hour, its unit or colon, the minutes and seconds, the
// markers before or after it.
QRegularExpression typedTimeForm(const QStringList& morning, const QStringList& evening)
{
    const QString marker = QStringLiteral("(?:(%1)|(%2))").arg(markerPattern(morning), markerPattern(evening));
    return QRegularExpression(QStringLiteral("(?:^|(?<=[\\s日일)]))(?:%1\\s*)?([0-9]{1,2})"
                                             "(?:\\s*(:|\\.|h|時|时|点|시|uhr)\\s*(?:([0-9]{1,2})\\s*(?:分|분)?)?"
                                             "(?:\\s*:\\s*([0-9]{2})\\s*(?:秒|초)?)?(?:\\s*(?:uhr|h))?)?\\s*(?:%2)?$")
                                  .arg(marker, marker),
        QRegularExpression::UseUnicodePropertiesOption);
}

const TypedWords& typedWords(InterfaceLanguage language)
{
    static std::array<std::optional<TypedWords>, 8> made;
    std::optional<TypedWords>& slot = made.at(size_t(language));
    if (slot)
        return *slot;
    TypedWords words;
    const QTimeZone utc = QTimeZone::utc();
    const auto format = [&](const QString& pattern, const QDateTime& at) {
        return LocalizedDateFormat::forTyping(language, pattern, utc).format(at);
    };
    for (int month = 1; month <= 12; ++month) {
        const QDateTime at(QDate(2027, month, 15), QTime(12, 0), utc);
        QStringList names;
        for (const QString& pattern : { QStringLiteral("MMMM"), QStringLiteral("MMM"), QStringLiteral("LLLL"), QStringLiteral("LLL") }) {
            const QString name = wordFolded(format(pattern, at));
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
        words.months << names;
    }
    for (int day = 4; day <= 10; ++day) {
        const QDateTime at(QDate(2027, 1, day), QTime(12, 0), utc);
        QStringList names;
        for (const QString& pattern : { QStringLiteral("EEEE"), QStringLiteral("EEE"), QStringLiteral("cccc"), QStringLiteral("ccc") }) {
            const QString name = wordFolded(format(pattern, at));
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
        // Where the locale's short weekday is a word of its own (Portuguese "segunda"), people
        // still write the wide name's first three letters ("seg.").
        if (names.size() >= 2 && names.at(1).size() > 3 && !names.contains(names.at(0).left(3)))
            names << names.at(0).left(3);
        words.weekdays << names;
    }
    words.morning = { QStringLiteral("am"), wordFolded(format(QStringLiteral("a"), QDateTime(QDate(2027, 1, 4), QTime(9, 0), utc))) };
    words.evening = { QStringLiteral("pm"), wordFolded(format(QStringLiteral("a"), QDateTime(QDate(2027, 1, 4), QTime(21, 0), utc))) };
    words.time = typedTimeForm(words.morning, words.evening);
    slot = std::move(words);
    return *slot;
}

// A time typed at the end of a text as people write it: "9:00", "9:00:30", "9:00AM", "9 a.m.",
// "9h00", "21 Uhr", "9時00分", "오전 9시", with the language's markers before or after it. The text before it,
// and the time; none when the end of the text is no time.
std::optional<std::pair<QString, QTime>> typedTime(const QString& text, const TypedWords& words)
{
    const QRegularExpressionMatch match = words.time.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const bool before = match.capturedLength(1) > 0 || match.capturedLength(2) > 0;
    const bool after = match.capturedLength(7) > 0 || match.capturedLength(8) > 0;
    if (before && after)
        return std::nullopt;
    const bool marked = before || after;
    const bool evening = match.capturedLength(2) > 0 || match.capturedLength(8) > 0;
    const QString separator = match.captured(4);
    // An hour alone is a time only with its marker or its unit; a colon or a full stop needs its
    // minutes.
    if ((!marked && separator.isEmpty())
        || ((separator == QLatin1String(":") || separator == QLatin1String(".")) && match.capturedLength(5) == 0))
        return std::nullopt;
    int hour = match.captured(3).toInt();
    if (marked) {
        if (hour > 12)
            return std::nullopt;
        hour = hour % 12 + (evening ? 12 : 0);
    }
    const QTime time(hour, match.captured(5).toInt(), match.captured(6).toInt());
    if (!time.isValid())
        return std::nullopt;
    return std::pair { text.left(match.capturedStart()).trimmed(), time };
}

// A date typed as people write it in `language`: its month names in full or short, with or
// without their full stops and the particles between the parts ("4 de jan 2027", "Jan. 4 2027"),
// or its numbers in the language's order ("4/1/2027", "1/4/27"), or year first ("2027-1-4",
// "2027年1月4日", "2027. 1. 4."). None for anything else.
std::optional<QDate> typedDayOfYear(QString text, InterfaceLanguage language, const TypedWords& words);

std::optional<QDate> typedDate(QString text, InterfaceLanguage language, const TypedWords& words)
{
    // The weekday people write with a date ("Monday, January 4", "2027年1月4日(月)", "월요일"):
    // taken out, and the date read only when it falls on that day. A word that names a month too
    // (Spanish "mar") is left to the month.
    std::optional<int> weekday;
    const auto weekdayOf = [&](const QString& word) -> std::optional<int> {
        const QString folded = wordFolded(word);
        for (const QStringList& names : words.months) {
            if (names.contains(folded))
                return std::nullopt;
        }
        for (int index = 0; index < words.weekdays.size(); ++index) {
            if (words.weekdays.at(index).contains(folded))
                return index + 1;
        }
        return std::nullopt;
    };
    static const QRegularExpression bracketed(QStringLiteral("\\(([^()]*)\\)"));
    if (const QRegularExpressionMatch inBrackets = bracketed.match(text); inBrackets.hasMatch()) {
        weekday = weekdayOf(inBrackets.captured(1).trimmed());
        if (!weekday)
            return std::nullopt;
        text.replace(inBrackets.capturedStart(), inBrackets.capturedLength(), QStringLiteral(" "));
    }
    static const QRegularExpression tokens(QStringLiteral("[\\s,，、]+"));
    QStringList kept;
    for (const QString& token : text.split(tokens, Qt::SkipEmptyParts)) {
        if (const std::optional<int> named = weekdayOf(token)) {
            if (weekday)
                return std::nullopt;
            weekday = named;
            continue;
        }
        kept << token;
    }
    text = kept.join(QLatin1Char(' '));
    const std::optional<QDate> date = typedDayOfYear(text, language, words);
    if (!date || (weekday && date->dayOfWeek() != *weekday))
        return std::nullopt;
    return date;
}

// The date itself, its weekday taken out.
std::optional<QDate> typedDayOfYear(QString text, InterfaceLanguage language, const TypedWords& words)
{
    // The words that join a date to its time, at the date's end.
    static const QRegularExpression joined(QStringLiteral("\\s+(?:at|a las|a la|um|à|às|as)$"));
    text.remove(joined);
    static const QRegularExpression parts(QStringLiteral("[\\s/.\\-年月日년월일]+"));
    QList<int> numbers;
    QList<qsizetype> digits;
    std::optional<int> month;
    for (const QString& part : text.split(parts, Qt::SkipEmptyParts)) {
        // An English day with its ordinal ("4th", "1st").
        static const QRegularExpression ordinal(QStringLiteral("^([0-9]{1,2})(?:st|nd|rd|th)$"));
        const QRegularExpressionMatch ordinalDay = ordinal.match(part);
        bool isNumber = false;
        const int number = (ordinalDay.hasMatch() ? ordinalDay.captured(1) : part).toInt(&isNumber);
        if (isNumber) {
            numbers << number;
            digits << (ordinalDay.hasMatch() ? ordinalDay.capturedLength(1) : part.size());
            continue;
        }
        if (part == QLatin1String("de") || part == QLatin1String("del"))
            continue;
        if (month)
            return std::nullopt;
        const QString folded = wordFolded(part);
        for (int index = 0; index < words.months.size() && !month; ++index) {
            if (words.months.at(index).contains(folded))
                month = index + 1;
        }
        if (!month)
            return std::nullopt;
    }
    const auto year = [](int value, qsizetype width) -> std::optional<int> {
        if (width == 4)
            return value;
        if (width == 2)
            return 2000 + value;
        return std::nullopt;
    };
    if (month) {
        if (numbers.size() != 2)
            return std::nullopt;
        // The year is the one of four digits, else the last.
        const int yearAt = digits.at(0) == 4 ? 0 : 1;
        const std::optional<int> y = year(numbers.at(yearAt), digits.at(yearAt));
        if (!y || digits.at(1 - yearAt) > 2)
            return std::nullopt;
        return QDate(*y, *month, numbers.at(1 - yearAt));
    }
    if (numbers.size() != 3)
        return std::nullopt;
    if (digits.at(0) == 4)
        return digits.at(1) <= 2 && digits.at(2) <= 2 ? std::optional(QDate(numbers.at(0), numbers.at(1), numbers.at(2))) : std::nullopt;
    const std::optional<int> y = year(numbers.at(2), digits.at(2));
    if (!y || digits.at(0) > 2 || digits.at(1) > 2)
        return std::nullopt;
    // English writes the month first, the other languages the day.
    return language == InterfaceLanguage::english ? QDate(*y, numbers.at(0), numbers.at(1)) : QDate(*y, numbers.at(1), numbers.at(0));
}

// A date and time the language's patterns do not read, read part by part: full-width colons and
// digits as their plain ones, any case, the language's own units of the clock.
std::optional<QDateTime> readByParts(const QString& typed, InterfaceLanguage language, const QTimeZone& zone)
{
    const QString text = LocalizedDateFormat::typingFolded(typed.normalized(QString::NormalizationForm_KC).toLower());
    if (const std::optional<QDateTime> iso = isoWallTime(text, zone))
        return iso;
    const TypedWords& words = typedWords(language);
    std::optional<std::pair<QString, QTime>> time = typedTime(text, words);
    std::optional<QDate> date;
    if (time && !time->first.isEmpty())
        date = typedDate(time->first, language, words);
    // The time first, then the date: "9:00 AM, Jan 4, 2027" (its comma folded to a space). The
    // shortest start that is a time and leaves a date after it.
    for (qsizetype space = text.indexOf(QLatin1Char(' ')); !date && space > 0; space = text.indexOf(QLatin1Char(' '), space + 1)) {
        const std::optional<std::pair<QString, QTime>> first = typedTime(text.left(space), words);
        if (!first || !first->first.isEmpty())
            continue;
        if ((date = typedDate(text.mid(space + 1), language, words)))
            time = first;
    }
    if (!date)
        return std::nullopt;
    return wallTime(*date, time->second, zone);
}

} // namespace

std::optional<QDateTime> typedInstant(const QString& text, InterfaceLanguage language, const QTimeZone& zone)
{
    const QString typed = LocalizedDateFormat::typingFolded(text);
    if (typed.isEmpty())
        return std::nullopt;
    if (const std::optional<QDateTime> exact = firebaseDate(typed, RFC3339Fractions::allowed))
        return exact;
    if (const std::optional<QDateTime> wall = isoWallTime(typed, zone))
        return wall;
    // The language's medium and short dates, its long month names, each with its own clock and
    // with the 12- and 24-hour ones, with and without the long offset the field shows.
    static const QStringList skeletons { QStringLiteral("yMMMdjmOOOO"), QStringLiteral("yMMMdjm"), QStringLiteral("yMMMdHm"),
        QStringLiteral("yMMMdhm"), QStringLiteral("yMdjm"), QStringLiteral("yMdHm"), QStringLiteral("yMdhm"),
        QStringLiteral("yMMMMdjm"), QStringLiteral("yMMMMdHm"), QStringLiteral("yMMMMdhm") };
    for (const QString& pattern : LocalizedDateFormat::bestPatterns(language, skeletons)) {
        if (pattern.isEmpty())
            continue;
        if (const std::optional<QDateTime> read = LocalizedDateFormat::forTyping(language, pattern, zone).parse(typed))
            return read;
    }
    return readByParts(typed, language, zone);
}

std::optional<QString> canonicalISO8601(const QString& text, InterfaceLanguage language,
    const std::optional<QString>& timeZoneIdentifier, const std::optional<QString>& sourceISO8601)
{
    // No fall-back to the machine's zone here: a date typed for a zone nobody named is not read.
    std::optional<QTimeZone> zone = namedZone(timeZoneIdentifier);
    if (!zone && sourceISO8601)
        zone = sourceTimeZone(*sourceISO8601);
    if (!zone)
        return std::nullopt;
    const std::optional<QDateTime> read = typedInstant(text, language, *zone);
    if (!read)
        return std::nullopt;
    return writeISO8601(*read, *zone);
}

} // namespace venkal::VoiceCommandInstantText
