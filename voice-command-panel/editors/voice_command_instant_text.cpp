#include "voice-command-panel/editors/voice_command_instant_text.h"

#include "account/backend/exchange/backend_value_readers.h"
#include "voice-workflows/answers/voice_workflow_clock_parsing.h"
#include "platform/system/time/time_zone_names.h"

#include <QRegularExpression>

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

// A wall time typed as an internet date and time without its offset ("2027-01-04T09:00",
// "2027-01-04 09:00:30"), in `zone`; none for another text or a time the zone skips.
std::optional<QDateTime> isoWallTime(const QString& text, const QTimeZone& zone)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime at(date, time, zone);
    if (!at.isValid() || at.date() != date || at.time() != time)
        return std::nullopt;
    return at;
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
    return std::nullopt;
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
