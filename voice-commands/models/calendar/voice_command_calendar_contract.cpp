#include "voice-commands/models/calendar/voice_command_calendar_contract.h"

#include "voice-commands/models/calendar/voice_workflow_date_parser.h"
#include "platform/system/time/time_zone_names.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace venkal {

namespace {

std::optional<QString> firstCalendarValue(const QMap<QString, QString>& arguments, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const auto found = arguments.constFind(QString::fromLatin1(key));
        if (found == arguments.constEnd())
            continue;
        const QString trimmed = found->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

} // namespace

QString VoiceCommandCalendarContract::targetToken(const QString& connectorInstanceID, const QString& calendarIdentifier)
{
    const QString input = connectorInstanceID.toLower() + QChar(0x1F) + calendarIdentifier;
    const QByteArray digest = QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("calendar_target_") + QString::fromLatin1(digest.left(16).toHex());
}

VoiceCommandCalendarContract::Prepared VoiceCommandCalendarContract::prepare(
    const QMap<QString, QString>& arguments, const QList<VoiceCommandCalendarTarget>& writableTargets)
{
    using Error = VoiceCommandCalendarContractError;
    const std::optional<QString> token = firstCalendarValue(arguments, { "calendar_target_token", "calendarTargetToken" });
    const VoiceCommandCalendarTarget* target = nullptr;
    int matches = 0;
    if (token) {
        for (const VoiceCommandCalendarTarget& candidate : writableTargets) {
            if (candidate.targetToken == *token) {
                target = &candidate;
                ++matches;
            }
        }
    }
    if (matches != 1)
        return Error::targetMissingOrAmbiguous;
    const std::optional<QString> zoneName = firstCalendarValue(arguments, { "time_zone", "timeZone", "timezone" });
    // Only a name of the time-zone database: an offset text ("UTC+08:00") is not one.
    const std::optional<QTimeZone> zone
        = zoneName && isTimeZoneDatabaseName(*zoneName) ? std::optional(QTimeZone(zoneName->toUtf8())) : std::nullopt;
    // A time without an offset is the event's clock time, in the zone the event is kept in.
    const auto instant = [&](std::initializer_list<const char*> keys) {
        const std::optional<QString> text = firstCalendarValue(arguments, keys);
        return zone ? VoiceWorkflowDateParser::dateTimeIn(text, *zone) : VoiceWorkflowDateParser::dateTime(text);
    };
    const auto start = instant({ "start_date", "startDate", "start" });
    if (!start)
        return Error::startMissingOrInvalid;
    const std::initializer_list<const char*> endKeys { "end_date", "endDate", "end" };
    std::optional<QDateTime> end = instant(endKeys);
    // No end spoken: the length the person chose, which the planner is asked to give then. None
    // is made up.
    if (!firstCalendarValue(arguments, endKeys)) {
        static const QRegularExpression minutesShape(QStringLiteral("^\\d{1,5}$"));
        const std::optional<QString> minutes
            = firstCalendarValue(arguments, { "duration_minutes", "durationMinutes", "default_duration_minutes", "defaultDurationMinutes" });
        // At most a month, as a clarified duration.
        if (minutes && minutesShape.match(*minutes).hasMatch() && minutes->toInt() >= 1 && minutes->toInt() <= 31 * 24 * 60)
            end = start->addSecs(qint64(minutes->toInt()) * 60);
    }
    if (!end || *end <= *start)
        return Error::endMissingOrInvalid;
    if (!zone)
        return Error::timeZoneMissingOrInvalid;
    VoiceCommandCalendarWrite write;
    write.calendarIdentifier = target->calendarIdentifier;
    write.calendarName = target->displayName;
    write.startDate = *start;
    write.endDate = *end;
    write.timeZone = *zone;
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?\\d+$"));
    if (const auto minutes = firstCalendarValue(arguments, { "alert_minutes", "alertMinutes", "alarm_minutes", "alarmMinutes" });
        minutes && wholeNumber.match(*minutes).hasMatch()) {
        bool ok = false;
        const int value = minutes->toInt(&ok);
        if (ok && value >= 1)
            write.alertMinutes = value;
    }
    return write;
}

} // namespace venkal
