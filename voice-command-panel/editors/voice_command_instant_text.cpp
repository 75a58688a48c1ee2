#include "voice-command-panel/editors/voice_command_instant_text.h"

#include "account/backend/exchange/backend_value_readers.h"
#include "voice-workflows/answers/voice_workflow_clock_parsing.h"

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
    const QByteArray id = identifier->toUtf8();
    if (!QTimeZone::isTimeZoneIdAvailable(id))
        return std::nullopt;
    const QTimeZone zone(id);
    return zone.isValid() ? std::optional<QTimeZone>(zone) : std::nullopt;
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

std::optional<QString> canonicalISO8601(const QString& text, InterfaceLanguage language,
    const std::optional<QString>& timeZoneIdentifier, const std::optional<QString>& sourceISO8601)
{
    // No fall-back to the machine's zone here: a date typed for a zone nobody named is not read.
    std::optional<QTimeZone> zone = namedZone(timeZoneIdentifier);
    if (!zone && sourceISO8601)
        zone = sourceTimeZone(*sourceISO8601);
    if (!zone)
        return std::nullopt;
    std::optional<QDateTime> read = localizedFormatter(language, *zone, true).parse(text);
    if (!read)
        read = localizedFormatter(language, *zone, false).parse(text);
    if (!read)
        return std::nullopt;
    return writeISO8601(*read, *zone);
}

} // namespace venkal::VoiceCommandInstantText
