#include "voice-workflows/answers/voice_workflow_calendar_resolution.h"

#include "app/localization/interface_language.h"
#include "voice-commands/models/calendar/voice_workflow_date_parser.h"
#include "voice-workflows/answers/voice_workflow_clock_parsing.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QTimeZone>

#include <array>

namespace venkal {

namespace {

using Error = VoiceWorkflowFieldClarificationError;
namespace clock = voice_workflow_clock;

constexpr qint64 defaultDurationMinutes = 30;
constexpr qint64 minimumDurationMinutes = 15;
constexpr qint64 maximumDurationMinutes = 1440;

QStringList withoutCalendarDoubts(const QStringList& reasons)
{
    QStringList kept;
    for (const QString& reason : reasons) {
        if (reason != QLatin1String("ambiguous_calendar_time") && reason != QLatin1String("missing_required_field"))
            kept.append(reason);
    }
    return kept;
}

std::optional<qint64> durationText(const QMap<QString, QString>& map, bool& present)
{
    const auto found = map.constFind(QStringLiteral("default_duration_minutes"));
    present = found != map.constEnd();
    if (!present)
        return std::nullopt;
    return clock::decimalInteger(*found);
}

} // namespace

bool isPlainTimeZoneName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        for (const QChar c : part) {
            const char16_t u = c.unicode();
            const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
                || u == u'-' || u == u'+';
            if (!allowed)
                return false;
        }
    }
    return true;
}

Result<QTimeZone, Error> VoiceWorkflowPlanStep::calendarTimeZone(const VoiceWorkflowFieldClarification& clarification)
{
    const QString name = plan_coding::trimmed(clarification.timeZone);
    if (name.isEmpty())
        return QTimeZone::systemTimeZone();
    if (!isPlainTimeZoneName(name))
        return Unexpected { Error::invalidTime };
    QTimeZone zone(name.toLatin1());
    if (!zone.isValid())
        return Unexpected { Error::invalidTime };
    return zone;
}

qint64 VoiceWorkflowPlanStep::calendarDurationMinutes(const VoiceWorkflowFieldClarification& clarification) const
{
    qint64 minutes = defaultDurationMinutes;
    if (clarification.resolvedDurationMinutes) {
        minutes = *clarification.resolvedDurationMinutes;
    } else {
        bool present = false;
        std::optional<qint64> value = durationText(arguments, present);
        if (!present)
            value = durationText(fields, present);
        minutes = value.value_or(defaultDurationMinutes);
    }
    return std::clamp(minutes, minimumDurationMinutes, maximumDurationMinutes);
}

Result<QDateTime, Error> VoiceWorkflowPlanStep::resolvedCalendarEndDate(const QDateTime& start,
    const VoiceWorkflowFieldClarification& clarification, bool preservesResolvedEndClock, const QTimeZone& zone) const
{
    const QString endClockText = plan_coding::trimmed(clarification.resolvedEndTime);
    if (preservesResolvedEndClock && !endClockText.isEmpty()) {
        const QString startClockText = plan_coding::trimmed(clarification.resolvedStartTime);
        if (startClockText.isEmpty())
            return Unexpected { Error::invalidTime };
        const auto startClock = clock::parseExplicitClock(startClockText, std::nullopt);
        if (!startClock)
            return Unexpected { startClock.error() };
        const auto endClock = clock::parseExplicitClock(endClockText, std::nullopt);
        if (!endClock)
            return Unexpected { endClock.error() };
        const int from = startClock->hour * 60 + startClock->minute;
        int until = endClock->hour * 60 + endClock->minute;
        int days = 0;
        if (from >= until) {
            until += 1440;
            days = 1;
        }
        if (clarification.resolvedDurationMinutes && *clarification.resolvedDurationMinutes != until - from)
            return Unexpected { Error::invalidTime };
        const QDate endDay = start.toTimeZone(zone).date().addDays(days);
        if (!endDay.isValid())
            return Unexpected { Error::invalidTime };
        const std::optional<QDateTime> end
            = clock::strictLocalResolution(zone, endDay.year(), endDay.month(), endDay.day(), endClock->hour, endClock->minute);
        if (!end || !(*end > start))
            return Unexpected { Error::invalidTime };
        return *end;
    }
    const QDateTime end = start.addSecs(calendarDurationMinutes(clarification) * 60);
    if (!end.isValid())
        return Unexpected { Error::invalidTime };
    return end;
}

VoiceWorkflowPlanStep::FieldAnswer VoiceWorkflowPlanStep::resolvingCalendarStartDate(const QDateTime& start,
    const VoiceWorkflowFieldClarification& clarification, const QStringList& resolvedFieldNames, const QDateTime& now,
    bool permitsOngoingEvent, bool preservesResolvedEndClock, const QTimeZone& zone) const
{
    const auto end = resolvedCalendarEndDate(start, clarification, preservesResolvedEndClock, zone);
    if (!end)
        return Unexpected { end.error() };
    if (permitsOngoingEvent ? !(*end > now) : !(start > now))
        return Unexpected { Error::invalidTime };
    const QString startText = clock::rfc3339DateTime(start, zone);
    const QString endText = clock::rfc3339DateTime(*end, zone);
    const QString startKey = QStringLiteral("start_date");
    const QString endKey = QStringLiteral("end_date");

    VoiceWorkflowPlanStep step = *this;
    step.arguments.insert(startKey, startText);
    step.arguments.insert(endKey, endText);
    step.fields.insert(startKey, startText);
    step.fields.insert(endKey, endText);
    for (VoiceWorkflowCandidate& candidate : step.routeCandidates) {
        candidate.arguments.insert(startKey, startText);
        candidate.arguments.insert(endKey, endText);
        candidate.confirmationReasons = withoutCalendarDoubts(candidate.confirmationReasons.value_or(QStringList()));
        candidate.requiresConfirmation = !candidate.confirmationReasons->isEmpty();
    }
    step.unresolvedFields.removeIf([&clarification](const QString& field) {
        return field == QLatin1String("start_date") || field == QLatin1String("start_time") || field == clarification.field;
    });
    for (const QString& name : resolvedFieldNames) {
        if (step.resolvedFields.contains(name))
            continue;
        step.resolvedFields.append(name);
        step.fieldConfidences.insert(name, 1.0);
    }
    step.confirmationReasons = withoutCalendarDoubts(step.confirmationReasons);
    const bool remainsUnresolved = !step.unresolvedFields.isEmpty();
    step.requiresConfirmation = !step.confirmationReasons.isEmpty();
    step.needsClarification = remainsUnresolved;
    step.isDispatchable = !remainsUnresolved;
    step.status = remainsUnresolved ? VoiceWorkflowPlanStepStatus::needsClarification : VoiceWorkflowPlanStepStatus::ready;
    step.decision = step.requiresConfirmation ? VoiceWorkflowStepDecision::clarifyField : VoiceWorkflowStepDecision::autoExecute;
    step.decisionSource = QStringLiteral("field_clarification");
    step.clarification.reset();
    return step;
}

bool VoiceWorkflowPlanStep::calendarDateClarificationAllowsToday(const QDateTime& now) const
{
    if (!clarification || clarification->field != QLatin1String("start_date")
        || clarification->valueFormat != std::optional<QString>(QStringLiteral("local_date")))
        return false;
    const QString startClockText = plan_coding::trimmed(clarification->resolvedStartTime);
    if (startClockText.isEmpty())
        return false;
    const auto startClock = clock::parseExplicitClock(startClockText, std::nullopt);
    if (!startClock)
        return false;
    const auto zone = calendarTimeZone(*clarification);
    if (!zone)
        return false;
    const QDate today = now.toTimeZone(*zone).date();
    const std::optional<QDateTime> start
        = clock::strictLocalResolution(*zone, today.year(), today.month(), today.day(), startClock->hour, startClock->minute);
    if (!start)
        return false;
    const auto end = resolvedCalendarEndDate(*start, *clarification, true, *zone);
    return end && *end > now;
}

bool VoiceWorkflowCandidate::needsCalendarDateTimeBeforeDispatch() const
{
    if (!toolName.endsWith(QLatin1String(".create_event")) && toolName != QLatin1String("create_event"))
        return false;
    for (const char* key : { "start_date", "startDate", "start" }) {
        const auto found = arguments.constFind(QString::fromLatin1(key));
        if (found == arguments.constEnd() || found->trimmed().isEmpty())
            continue;
        return !VoiceWorkflowDateParser::dateTime(*found).has_value();
    }
    return true;
}

QString voiceWorkflowCalendarDateInputHint(InterfaceLanguage language, bool allowsToday)
{
    // Rows: today allowed, today not allowed; columns in the order of InterfaceLanguage.
    static const std::array<std::array<const char*, 8>, 2> hints { {
        { "For example: today, tomorrow, or YYYY-MM-DD", "Por ejemplo: hoy, mañana o YYYY-MM-DD",
            "Zum Beispiel: heute, morgen oder YYYY-MM-DD", "Par exemple : aujourd’hui, demain ou YYYY-MM-DD",
            "Por exemplo: hoje, amanhã ou YYYY-MM-DD", "例如：今天、明天或 YYYY-MM-DD", "例：今日、明日、または YYYY-MM-DD",
            "예: 오늘, 내일 또는 YYYY-MM-DD" },
        { "For example: tomorrow or YYYY-MM-DD", "Por ejemplo: mañana o YYYY-MM-DD", "Zum Beispiel: morgen oder YYYY-MM-DD",
            "Par exemple : demain ou YYYY-MM-DD", "Por exemplo: amanhã ou YYYY-MM-DD", "例如：明天或 YYYY-MM-DD",
            "例：明日または YYYY-MM-DD", "예: 내일 또는 YYYY-MM-DD" },
    } };
    return QString::fromUtf8(hints[allowsToday ? 0 : 1][static_cast<std::size_t>(language)]);
}

QString voiceWorkflowCalendarDateValidationMessage(InterfaceLanguage language, bool allowsToday)
{
    static const std::array<std::array<const char*, 8>, 2> messages { {
        { "Enter a valid date such as today, tomorrow, or YYYY-MM-DD.",
            "Introduce una fecha válida, como hoy, mañana o YYYY-MM-DD.",
            "Ein gültiges Datum eingeben, z. B. heute, morgen oder YYYY-MM-DD.",
            "Saisissez une date valide, comme aujourd’hui, demain ou YYYY-MM-DD.",
            "Insira uma data válida, como hoje, amanhã ou YYYY-MM-DD.", "请输入有效日期，例如“今天”“明天”或 YYYY-MM-DD。",
            "今日、明日、または YYYY-MM-DD のように有効な日付を入力してください。",
            "오늘, 내일 또는 YYYY-MM-DD와 같이 유효한 날짜를 입력하세요." },
        { "This time range has already ended today. Enter tomorrow or YYYY-MM-DD.",
            "Esta franja horaria ya terminó hoy. Introduce mañana o YYYY-MM-DD.",
            "Dieser Zeitraum ist heute bereits vorbei. Morgen oder YYYY-MM-DD eingeben.",
            "Ce créneau est déjà terminé aujourd’hui. Saisissez demain ou YYYY-MM-DD.",
            "Este intervalo de tempo já terminou hoje. Insira amanhã ou YYYY-MM-DD.",
            "今天的这个时间段已经结束。请输入“明天”或 YYYY-MM-DD。",
            "今日のこの時間帯はすでに終了しています。明日または YYYY-MM-DD を入力してください。",
            "오늘의 이 시간대는 이미 끝났습니다. 내일 또는 YYYY-MM-DD를 입력하세요." },
    } };
    return QString::fromUtf8(messages[allowsToday ? 0 : 1][static_cast<std::size_t>(language)]);
}

} // namespace venkal
