// Answers to a step's one missing field, written into the step on the device
// (VoiceWorkflowPlanStep::hasFocusedFieldClarification and resolvingFocusedField).

#include "voice-workflows/answers/voice_workflow_clock_parsing.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <climits>

namespace venkal {

namespace {

using Error = VoiceWorkflowFieldClarificationError;
namespace clock = voice_workflow_clock;
using plan_coding::isBlank;
using plan_coding::trimmed;

constexpr int titleLength = 60;

QString effectiveValueFormat(const VoiceWorkflowFieldClarification& clarification)
{
    if (clarification.valueFormat)
        return *clarification.valueFormat;
    return clarification.field == QLatin1String("start_time") ? QStringLiteral("local_time") : QStringLiteral("text");
}

bool onlyEntry(const QStringList& list, const QString& entry)
{
    return list.size() == 1 && list.first() == entry;
}

void setArgument(VoiceWorkflowPlanStep& step, const QString& key, const QString& value)
{
    step.arguments.insert(key, value);
    step.fields.insert(key, value);
}

void updateCandidate(VoiceWorkflowCandidate& candidate, const VoiceWorkflowFieldClarification& c, const QString& stepKey,
    const QString& value)
{
    const auto binding = c.candidateBindings.constFind(candidate.serverID + QStringLiteral("::") + candidate.toolName);
    const bool bound = binding != c.candidateBindings.constEnd();
    const QString argumentKey = (bound && binding->argumentKey ? *binding->argumentKey : stepKey).trimmed();
    candidate.arguments.insert(argumentKey, value);
    for (const QString& key : bound ? binding->mirrorArgumentKeys : c.mirrorArgumentKeys) {
        if (!key.isEmpty())
            candidate.arguments.insert(key, value);
    }
    const std::optional<QString> titleKey = bound && binding->deriveTitleKey ? binding->deriveTitleKey : c.deriveTitleKey;
    if (!isBlank(titleKey)) {
        const QString key = titleKey->trimmed();
        if (candidate.arguments.value(key).trimmed().isEmpty())
            candidate.arguments.insert(key, VoiceWorkflowPlanStep::conciseClarificationTitle(value));
    }
    QStringList reasons = candidate.confirmationReasons.value_or(QStringList());
    reasons.removeAll(QStringLiteral("missing_required_field"));
    candidate.requiresConfirmation = !reasons.isEmpty();
    candidate.confirmationReasons = reasons;
}

VoiceWorkflowPlanStep::FieldAnswer textAnswer(const VoiceWorkflowPlanStep& original, const VoiceWorkflowFieldClarification& c, const QString& answer)
{
    const QString value = answer.trimmed();
    if (value.isEmpty())
        return Unexpected { Error::emptyValue };
    const QString stepKey = (c.argumentKey ? *c.argumentKey : c.field).trimmed();
    VoiceWorkflowPlanStep step = original;
    setArgument(step, stepKey, value);
    for (const QString& key : c.mirrorArgumentKeys) {
        if (!key.isEmpty())
            setArgument(step, key, value);
    }
    if (!isBlank(c.deriveTitleKey)) {
        const QString titleKey = c.deriveTitleKey->trimmed();
        if (step.arguments.value(titleKey).trimmed().isEmpty())
            setArgument(step, titleKey, VoiceWorkflowPlanStep::conciseClarificationTitle(value));
    }
    for (VoiceWorkflowCandidate& candidate : step.routeCandidates)
        updateCandidate(candidate, c, stepKey, value);
    step.unresolvedFields.removeAll(c.field);
    if (!step.resolvedFields.contains(c.field))
        step.resolvedFields.append(c.field);
    step.fieldConfidences.insert(c.field, 1.0);
    step.confirmationReasons.removeAll(QStringLiteral("missing_required_field"));
    step.requiresConfirmation = !step.confirmationReasons.isEmpty();
    step.needsClarification = false;
    step.isDispatchable = true;
    step.status = VoiceWorkflowPlanStepStatus::ready;
    step.decision = step.requiresConfirmation ? VoiceWorkflowStepDecision::clarifyField : VoiceWorkflowStepDecision::autoExecute;
    step.decisionSource = QStringLiteral("field_clarification");
    step.clarification.reset();
    return step;
}

} // namespace

bool VoiceWorkflowPlanStep::hasFocusedFieldClarification() const
{
    if (status != VoiceWorkflowPlanStepStatus::needsClarification || !needsClarification || isDispatchable)
        return false;
    if (!clarification || clarification->kind != QLatin1String("field_input"))
        return false;
    const VoiceWorkflowFieldClarification& c = *clarification;
    const QString format = effectiveValueFormat(c);
    if (format == QLatin1String("text"))
        return onlyEntry(unresolvedFields, c.field) && !(c.argumentKey ? c.argumentKey->trimmed() : c.field.trimmed()).isEmpty();
    if (format == QLatin1String("local_time"))
        return c.field == QLatin1String("start_time") && onlyEntry(unresolvedFields, QStringLiteral("start_time"))
            && !isBlank(c.resolvedDate);
    if (format == QLatin1String("local_date"))
        return c.field == QLatin1String("start_date") && onlyEntry(unresolvedFields, QStringLiteral("start_date"))
            && !isBlank(c.resolvedStartTime) && c.resolvedDurationMinutes && *c.resolvedDurationMinutes > 0;
    if (format == QLatin1String("local_datetime")) {
        if (c.field != QLatin1String("start_datetime"))
            return false;
        const QSet<QString> entries(unresolvedFields.cbegin(), unresolvedFields.cend());
        return entries.contains(QStringLiteral("start_date"))
            && (entries - QSet<QString> { QStringLiteral("start_date"), QStringLiteral("start_time") }).isEmpty();
    }
    return false;
}

VoiceWorkflowPlanStep::FieldAnswer VoiceWorkflowPlanStep::resolvingFocusedField(const QString& answer, const QDateTime& now) const
{
    if (!hasFocusedFieldClarification())
        return Unexpected { Error::unsupportedField };
    const VoiceWorkflowFieldClarification& c = *clarification;
    const QString format = effectiveValueFormat(c);
    if (format == QLatin1String("text"))
        return textAnswer(*this, c, answer);

    if (format == QLatin1String("local_date")) {
        const QString value = answer.trimmed();
        if (value.isEmpty())
            return Unexpected { Error::emptyValue };
        const auto zone = calendarTimeZone(c);
        if (!zone)
            return Unexpected { zone.error() };
        const auto start = clock::parseExplicitLocalDateTime(value + QLatin1Char(' ') + trimmed(c.resolvedStartTime), *zone, now, false);
        if (!start)
            return Unexpected { start.error() };
        return resolvingCalendarStartDate(*start, c,
            { QStringLiteral("start_date"), QStringLiteral("start_time"), QStringLiteral("end_time") }, now, true, true, *zone);
    }

    if (format == QLatin1String("local_datetime")) {
        const auto zone = calendarTimeZone(c);
        if (!zone)
            return Unexpected { zone.error() };
        const auto start = clock::parseExplicitLocalDateTime(answer, *zone, now, true);
        if (!start)
            return Unexpected { start.error() };
        return resolvingCalendarStartDate(*start, c, { QStringLiteral("start_date"), QStringLiteral("start_time") }, now, false, false, *zone);
    }

    // local_time: the clock first, then the known date.
    const auto time = clock::parseExplicitClock(answer, c.timePeriod);
    if (!time)
        return Unexpected { time.error() };
    const auto zone = calendarTimeZone(c);
    if (!zone)
        return Unexpected { zone.error() };
    QList<int> parts;
    for (const QString& piece : trimmed(c.resolvedDate).split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        if (const std::optional<qint64> number = clock::decimalInteger(piece); number && *number >= INT_MIN && *number <= INT_MAX)
            parts.append(int(*number));
    }
    if (parts.size() != 3)
        return Unexpected { Error::invalidTime };
    const std::optional<QDateTime> start = clock::strictLocalResolution(*zone, parts[0], parts[1], parts[2], time->hour, time->minute);
    if (!start)
        return Unexpected { Error::invalidTime };
    return resolvingCalendarStartDate(*start, c, { QStringLiteral("start_date"), QStringLiteral("start_time") }, now, false, false, *zone);
}

QString VoiceWorkflowPlanStep::conciseClarificationTitle(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    const QStringList pieces = text.split(lineBreaks, Qt::SkipEmptyParts);
    const QString line = pieces.isEmpty() ? text : pieces.first().trimmed();
    // The first 60 user-perceived characters.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    int count = 0;
    qsizetype end = 0;
    while (count < titleLength) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        end = next;
        ++count;
    }
    return line.left(end);
}

} // namespace venkal
