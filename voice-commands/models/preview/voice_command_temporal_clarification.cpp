#include "voice-commands/models/preview/voice_command_temporal_clarification.h"

#include "voice-commands/models/preview/voice_command_field_value.h"
#include "voice-commands/models/voice_command_coding.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

namespace venkal {

using namespace voice_command_coding;

namespace {

// A whole base-10 number of ASCII digits, with an optional leading plus sign.
std::optional<int> datePiece(QStringView piece)
{
    if (piece.startsWith(QLatin1Char('+')))
        piece = piece.mid(1);
    if (piece.isEmpty() || piece.size() > 9)
        return std::nullopt;
    int number = 0;
    for (const QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        number = number * 10 + (c.unicode() - '0');
    }
    return number;
}

// Seconds since 1970 of the local wall time read as if it were UTC.
qint64 wallSeconds(const QDate& date, int hour, int minute)
{
    return QDateTime(date, QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
}

// The one instant at which `zone` shows the wall time `wall`, or nothing when the zone skips it
// or shows it twice. Qt moves a skipped local time and picks one of a repeated one without
// saying so, so the candidates are made from the offsets the zone has a day either side (no
// zone changes its offset twice within two days) and each is kept only when the zone has that
// very offset at that instant.
std::optional<qint64> uniqueInstant(const QTimeZone& zone, qint64 wall)
{
    QList<int> offsets;
    for (const qint64 probe : { wall - 86400, wall, wall + 86400 }) {
        const int offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(probe, Qt::UTC));
        if (!offsets.contains(offset))
            offsets.append(offset);
    }
    QList<qint64> instants;
    for (const int offset : offsets) {
        const qint64 candidate = wall - offset;
        if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(candidate, Qt::UTC)) == offset
            && !instants.contains(candidate))
            instants.append(candidate);
    }
    if (instants.size() != 1)
        return std::nullopt;
    return instants.first();
}

// ISO 8601 with seconds and the zone's offset at the instant, "Z" for a zero offset.
QString internetDateTime(const QTimeZone& zone, qint64 instant)
{
    const int offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC));
    const QDateTime local = QDateTime::fromSecsSinceEpoch(instant + offset, Qt::UTC);
    const QDate date = local.date();
    const QTime time = local.time();
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6")
                       .arg(date.year(), 4, 10, QLatin1Char('0'))
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'))
                       .arg(time.hour(), 2, 10, QLatin1Char('0'))
                       .arg(time.minute(), 2, 10, QLatin1Char('0'))
                       .arg(time.second(), 2, 10, QLatin1Char('0'));
    if (offset == 0)
        return text + QLatin1Char('Z');
    const int minutes = std::abs(offset) / 60;
    return text
        + QStringLiteral("%1%2:%3")
              .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

struct ResolvedInstant {
    qint64 instant = 0;
    QTimeZone zone;
};

} // namespace

std::optional<QMap<QString, VoiceCommandFieldValue>> VoiceCommandTemporalClarification::fields(const QString& date) const
{
    if (characterCount(date) != 10)
        return std::nullopt;
    const QList<QStringView> pieces = QStringView(date).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    const auto year = datePiece(pieces.at(0));
    const auto month = datePiece(pieces.at(1));
    const auto day = datePiece(pieces.at(2));
    if (!year || !month || !day)
        return std::nullopt;
    // QDate refuses 30 February and month 13, which the zone's calendar could not compose.
    const QDate chosen(*year, *month, *day);
    if (!chosen.isValid())
        return std::nullopt;

    QMap<QString, ResolvedInstant> resolved;
    const std::pair<const char*, const std::optional<Clock>*> clocks[] = { { "start", &start }, { "end", &end }, { "due", &due } };
    for (const auto& [name, clock] : clocks) {
        if (!*clock)
            continue;
        const Clock& k = **clock;
        if (k.hour < 0 || k.hour > 23 || k.minute < 0 || k.minute > 59)
            return std::nullopt;
        const QTimeZone zone(k.timezone.toUtf8());
        if (!zone.isValid())
            return std::nullopt;
        const auto instant = uniqueInstant(zone, wallSeconds(chosen, int(k.hour), int(k.minute)));
        if (!instant)
            return std::nullopt;
        resolved.insert(QLatin1String(name), { *instant, zone });
    }
    const QString startName = QStringLiteral("start");
    const QString endName = QStringLiteral("end");
    if (resolved.contains(startName) && !resolved.contains(endName) && durationSeconds) {
        if (*durationSeconds < 1 || *durationSeconds > 2678400)
            return std::nullopt;
        const ResolvedInstant& begin = resolved[startName];
        resolved.insert(endName, { begin.instant + *durationSeconds, begin.zone });
    }
    if (resolved.contains(startName) && resolved.contains(endName)
        && resolved[endName].instant <= resolved[startName].instant)
        return std::nullopt;
    if (resolved.isEmpty())
        return std::nullopt;
    QMap<QString, VoiceCommandFieldValue> result;
    for (auto entry = resolved.constBegin(); entry != resolved.constEnd(); ++entry)
        result.insert(entry.key(),
            { VoiceCommandFieldValue::Instant { internetDateTime(entry.value().zone, entry.value().instant) } });
    return result;
}

JsonResult<VoiceCommandTemporalClarification::Clock> VoiceCommandTemporalClarification::Clock::decode(
    const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(hour, requiredInt64(object, QStringLiteral("hour"), path));
    VENKAL_JSON_TRY(minute, requiredInt64(object, QStringLiteral("minute"), path));
    VENKAL_JSON_TRY(timezone, requiredString(object, QStringLiteral("timezone"), path));
    VENKAL_JSON_TRY(references, json::readRequired(object, QStringLiteral("source_refs"), path, decodeVoiceCommandSourceReferences));
    return Clock { hour, minute, timezone, references };
}

OrderedJsonObject VoiceCommandTemporalClarification::Clock::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("hour"), hour);
    object.insert(QStringLiteral("minute"), minute);
    object.insert(QStringLiteral("timezone"), timezone);
    object.insert(QStringLiteral("source_refs"), encodeVoiceCommandSourceReferences(sourceRefs));
    return object;
}

JsonResult<VoiceCommandTemporalClarification> VoiceCommandTemporalClarification::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(startClock, json::readOptional(object, QStringLiteral("start"), path, Clock::decode));
    VENKAL_JSON_TRY(endClock, json::readOptional(object, QStringLiteral("end"), path, Clock::decode));
    VENKAL_JSON_TRY(dueClock, json::readOptional(object, QStringLiteral("due"), path, Clock::decode));
    VENKAL_JSON_TRY(duration, json::readOptional(object, QStringLiteral("duration_seconds"), path, json::readInt64));
    VENKAL_JSON_TRY(referenceNow, requiredString(object, QStringLiteral("reference_now"), path));
    VENKAL_JSON_TRY(dateChoices, requiredStringArray(object, QStringLiteral("date_choices"), path));
    return VoiceCommandTemporalClarification { startClock, endClock, dueClock, duration, referenceNow, dateChoices };
}

OrderedJsonObject VoiceCommandTemporalClarification::encode() const
{
    OrderedJsonObject object;
    if (start)
        object.insert(QStringLiteral("start"), start->encode());
    if (end)
        object.insert(QStringLiteral("end"), end->encode());
    if (due)
        object.insert(QStringLiteral("due"), due->encode());
    if (durationSeconds)
        object.insert(QStringLiteral("duration_seconds"), *durationSeconds);
    object.insert(QStringLiteral("reference_now"), referenceNow);
    object.insert(QStringLiteral("date_choices"), stringArray(dateChoices));
    return object;
}

} // namespace venkal
