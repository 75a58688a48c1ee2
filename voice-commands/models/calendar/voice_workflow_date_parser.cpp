#include "voice-commands/models/calendar/voice_workflow_date_parser.h"

#include <QRegularExpression>

namespace venkal {

std::optional<QDateTime> VoiceWorkflowDateParser::dateTime(const std::optional<QString>& text, RFC3339Fractions fractions)
{
    return read(text, fractions, std::nullopt);
}

std::optional<QDateTime> VoiceWorkflowDateParser::dateTimeIn(const std::optional<QString>& text, const QTimeZone& zone)
{
    return read(text, RFC3339Fractions::refused, zone);
}

std::optional<QDateTime> VoiceWorkflowDateParser::read(
    const std::optional<QString>& text, RFC3339Fractions fractions, const std::optional<QTimeZone>& zone)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto instant = firebaseDate(trimmed, fractions))
        return instant;
    // ISO 8601's other extended forms of a time with its offset, as a planner or a person writes
    // them: minutes without seconds ("09:30+02:00", "09:30Z") and an offset of whole hours
    // ("+02"). A basic offset beside an extended time ("09:30:00+0200") mixes the two formats.
    static const QRegularExpression withOffset(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2}))?(Z|([+-])(\\d{2})(?::(\\d{2}))?)$"));
    if (const QRegularExpressionMatch match = withOffset.match(trimmed); match.hasMatch()) {
        const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
        const QTime time(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
        const int hours = match.captured(7).toInt();
        const int minutes = match.captured(8).toInt();
        if (!date.isValid() || !time.isValid() || hours > 23 || minutes > 59)
            return std::nullopt;
        const int offset = (hours * 3600 + minutes * 60) * (match.captured(6) == QLatin1String("-") ? -1 : 1);
        return QDateTime(date, time, QTimeZone(offset)).toUTC();
    }
    // Qt's format reader takes one digit for "MM" or "HH" as well: the shape is checked first,
    // so only the four fixed forms pass.
    static const struct {
        const char* shape;
        const char* timeFormat;
    } localForms[] = {
        { "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$", "HH:mm:ss" },
        { "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}$", "HH:mm" },
        { "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$", "HH:mm:ss" },
        { "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$", "HH:mm" },
    };
    for (const auto& form : localForms) {
        if (!QRegularExpression(QString::fromLatin1(form.shape)).match(trimmed).hasMatch())
            continue;
        // Date and time are read apart: a whole date-time would be read in this machine's zone
        // first, and a time that does not exist here (its clocks skip it) would be lost for a
        // zone where it does.
        const QDate date = QDate::fromString(trimmed.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime time = QTime::fromString(trimmed.mid(11), QString::fromLatin1(form.timeFormat));
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        // Without a zone of its own: the one the user has now, not the one the process started
        // with. A time the zone's clocks skip is no time there.
        const QDateTime instant = zone && zone->isValid() ? QDateTime(date, time, *zone) : QDateTime(date, time, Qt::LocalTime);
        if (!instant.isValid())
            return std::nullopt;
        return instant;
    }
    return std::nullopt;
}

} // namespace venkal
