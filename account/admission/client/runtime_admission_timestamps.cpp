#include "account/admission/client/runtime_admission_timestamps.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace venkal {
namespace {

// Calendar fields that QDate and QTime accept; a leap second is not a time here.
std::optional<QDateTime> admissionDateFromFields(int year, int month, int day, int hour, int minute, int second,
    int milliseconds, int offsetSeconds)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime local(date, time, QTimeZone(offsetSeconds));
    if (!local.isValid())
        return std::nullopt;
    return local.toUTC();
}

bool isAdmissionBlank(QChar character)
{
    return character.isSpace() || character == QChar(0x85);
}

} // namespace

std::optional<QDateTime> taskAuthorityTimestamp(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:Z|\\+00:00)\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return admissionDateFromFields(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
        match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), 0, 0);
}

std::optional<QDateTime> runtimeAdmissionDate(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?(?:(Z)|([+-])(\\d{2}):(\\d{2}))\\z"));
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const QString fraction = match.captured(7);
    const int milliseconds = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    int offset = 0;
    if (match.captured(8).isEmpty()) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (match.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    return admissionDateFromFields(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
        match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), milliseconds, offset);
}

std::optional<QString> boundedCredential(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    qsizetype start = 0;
    qsizetype end = text->size();
    while (start < end && isAdmissionBlank(text->at(start)))
        ++start;
    while (end > start && isAdmissionBlank(text->at(end - 1)))
        --end;
    const QString trimmed = text->mid(start, end - start);
    if (trimmed.isEmpty() || trimmed.size() > 128)
        return std::nullopt;
    for (const QChar character : trimmed) {
        if (character.unicode() < 0x21 || character.unicode() > 0x7E)
            return std::nullopt;
    }
    return trimmed;
}

} // namespace venkal
