// The Google Calendar event object of a candidate, and the preview text of a Google answer.

#include "connectors/executor/mcp_client_manager.h"

#include "voice-commands/models/calendar/voice_workflow_date_parser.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <limits>

namespace venkal {

namespace {

using Error = MCPClientManagerError;

constexpr qint64 defaultDurationMinutes = 30;
constexpr qint64 shortestDurationMinutes = 15;
constexpr qint64 defaultReminderMinutes = 15;

// A whole number of minutes as `firstIntArgument` reads it, but wide: a value past the range of
// `int` is too large rather than absent, so a huge duration is refused instead of becoming the
// default. None when there is no such argument or it is not a number.
struct Minutes {
    std::optional<qint64> value;
    bool tooLarge = false;
};

Minutes minutesArgument(const QMap<QString, QString>& arguments, const QStringList& keys)
{
    const std::optional<QString> text = MCPClientManager::firstArgument(arguments, keys);
    if (!text)
        return {};
    static const QString unitCharacters = QStringLiteral("分钟min.");
    const auto trimmable = [](QChar c) { return c.isSpace() || unitCharacters.contains(c); };
    qsizetype from = 0;
    qsizetype to = text->size();
    while (from < to && trimmable(text->at(from)))
        ++from;
    while (to > from && trimmable(text->at(to - 1)))
        --to;
    const QString digits = text->mid(from, to - from);
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?\\d+$"));
    if (!wholeNumber.match(digits).hasMatch())
        return {};
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        return { std::nullopt, true };
    return { value, false };
}

QString internetDateTime(const QDateTime& instant)
{
    return instant.toUTC().toString(Qt::ISODate);
}

} // namespace

MCPClientManager::Outcome<QJsonObject> MCPClientManager::googleCalendarEventPayload(
    const VoiceWorkflowEventPayload& event, const VoiceWorkflowCandidate& candidate)
{
    const QMap<QString, QString>& arguments = candidate.arguments;
    const ConnectorFailure ambiguous(Error::plain(Error::Case::calendarTimeMissingOrAmbiguous));
    const std::optional<QDateTime> start = VoiceWorkflowDateParser::dateTime(
        firstArgument(arguments, { QStringLiteral("start_date"), QStringLiteral("startDate"), QStringLiteral("start") }));
    if (!start || !start->isValid())
        return Unexpected { ambiguous };
    const Minutes duration = minutesArgument(arguments,
        { QStringLiteral("default_duration_minutes"), QStringLiteral("defaultDurationMinutes"),
            QStringLiteral("duration_minutes"), QStringLiteral("durationMinutes"), QStringLiteral("duration") });
    std::optional<QDateTime> end = VoiceWorkflowDateParser::dateTime(
        firstArgument(arguments, { QStringLiteral("end_date"), QStringLiteral("endDate"), QStringLiteral("end") }));
    if (!end || !end->isValid()) {
        if (duration.tooLarge)
            return Unexpected { ambiguous };
        qint64 minutes = duration.value.value_or(defaultDurationMinutes);
        if (minutes < shortestDurationMinutes + 1)
            minutes = shortestDurationMinutes;
        if (minutes > std::numeric_limits<qint64>::max() / 60)
            return Unexpected { ambiguous };
        end = start->addSecs(minutes * 60);
        if (!end->isValid())
            return Unexpected { ambiguous };
    }
    const QDateTime shortestEnd = start->addSecs(shortestDurationMinutes * 60);
    if (shortestEnd >= *end)
        end = shortestEnd;

    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    QJsonObject payload { { QStringLiteral("summary"), event.title },
        { QStringLiteral("start"),
            QJsonObject { { QStringLiteral("dateTime"), internetDateTime(*start) }, { QStringLiteral("timeZone"), zone } } },
        { QStringLiteral("end"),
            QJsonObject { { QStringLiteral("dateTime"), internetDateTime(*end) }, { QStringLiteral("timeZone"), zone } } } };
    if (event.notes && !event.notes->trimmed().isEmpty())
        payload.insert(QStringLiteral("description"), *event.notes);
    if (const auto location = firstArgument(
            arguments, { QStringLiteral("location"), QStringLiteral("place"), QStringLiteral("where") }))
        payload.insert(QStringLiteral("location"), *location);
    const qint64 reminder = firstIntArgument(arguments,
        { QStringLiteral("alert_minutes"), QStringLiteral("alertMinutes"), QStringLiteral("alarm_minutes"),
            QStringLiteral("alarmMinutes") })
                                .value_or(defaultReminderMinutes);
    if (reminder >= 1)
        payload.insert(QStringLiteral("reminders"),
            QJsonObject { { QStringLiteral("useDefault"), false },
                { QStringLiteral("overrides"),
                    QJsonArray { QJsonObject {
                        { QStringLiteral("method"), QStringLiteral("popup") }, { QStringLiteral("minutes"), reminder } } } } });
    return payload;
}

QString MCPClientManager::googleResponsePreview(const QJsonObject& response, const QString& fallback)
{
    const QString link = response.value(QStringLiteral("htmlLink")).toString();
    if (!link.isEmpty())
        return link;
    const QString messageID = response.value(QStringLiteral("message")).toObject().value(QStringLiteral("id")).toString();
    if (!messageID.isEmpty())
        return QStringLiteral("Created Gmail draft ") + messageID;
    const QString id = response.value(QStringLiteral("id")).toString();
    if (!id.isEmpty())
        return id;
    return fallback;
}

} // namespace venkal
