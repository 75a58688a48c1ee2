// Calendar resolution and focused-field answers of plan steps.

#include "app/localization/interface_language.h"
#include "voice-workflows/answers/voice_workflow_calendar_resolution.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Error = VoiceWorkflowFieldClarificationError;
using Step = VoiceWorkflowPlanStep;

const QTimeZone berlin("Europe/Berlin");

QDateTime at(const char* local, const QTimeZone& zone = berlin)
{
    const QDateTime parsed = QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate);
    return QDateTime(parsed.date(), parsed.time(), zone);
}

VoiceWorkflowFieldClarification question(const char* field, const char* format)
{
    VoiceWorkflowFieldClarification c;
    c.kind = QStringLiteral("field_input");
    c.field = QString::fromLatin1(field);
    c.prompt = QStringLiteral("?");
    if (format)
        c.valueFormat = QString::fromLatin1(format);
    c.timeZone = QStringLiteral("Europe/Berlin");
    return c;
}

Step waitingStep(const VoiceWorkflowFieldClarification& c, QStringList unresolved)
{
    Step step;
    step.id = QStringLiteral("s");
    step.kind = QStringLiteral("create_calendar_event");
    step.status = VoiceWorkflowPlanStepStatus::needsClarification;
    step.needsClarification = true;
    step.isDispatchable = false;
    step.unresolvedFields = std::move(unresolved);
    step.confirmationReasons = { QStringLiteral("ambiguous_calendar_time"), QStringLiteral("missing_required_field") };
    step.clarification = c;
    VoiceWorkflowCandidate candidate;
    candidate.serverID = QStringLiteral("calendar");
    candidate.toolName = QStringLiteral("apple_calendar.create_event");
    step.routeCandidates = { candidate };
    return step;
}

TEST(VoiceWorkflowCalendarAnswers, ZonesAndDurations)
{
    VoiceWorkflowFieldClarification c = question("start_date", "local_date");
    c.timeZone = QStringLiteral("  Asia/Shanghai ");
    EXPECT_EQ(Step::calendarTimeZone(c).value().id(), QByteArray("Asia/Shanghai"));
    for (const char* bad : { "Mars/Olympus", "../../etc/passwd", "/etc/localtime", "Europe/./Berlin", "Europe//Berlin", "Europe/Berlin\n/x" }) {
        c.timeZone = QString::fromLatin1(bad);
        const auto zone = Step::calendarTimeZone(c);
        ASSERT_FALSE(zone) << bad;
        EXPECT_EQ(zone.error(), Error::invalidTime);
    }
    c.timeZone = QStringLiteral("   ");
    EXPECT_EQ(Step::calendarTimeZone(c).value(), QTimeZone::systemTimeZone());

    Step step;
    VoiceWorkflowFieldClarification d = question("start_date", "local_date");
    for (const auto& [minutes, expected] : std::vector<std::pair<qint64, qint64>> { { 5, 15 }, { 90, 90 }, { 3000, 1440 } }) {
        d.resolvedDurationMinutes = minutes;
        EXPECT_EQ(step.calendarDurationMinutes(d), expected);
    }
    d.resolvedDurationMinutes.reset();
    EXPECT_EQ(step.calendarDurationMinutes(d), 30);
    step.fields.insert(QStringLiteral("default_duration_minutes"), QStringLiteral("45"));
    EXPECT_EQ(step.calendarDurationMinutes(d), 45);
    step.arguments.insert(QStringLiteral("default_duration_minutes"), QStringLiteral(" 45"));
    EXPECT_EQ(step.calendarDurationMinutes(d), 30) << "the argument counts first, and reads only as plain digits";
}

TEST(VoiceWorkflowCalendarAnswers, EndClocksAndDurations)
{
    const Step step;
    VoiceWorkflowFieldClarification c = question("start_date", "local_date");
    c.resolvedStartTime = QStringLiteral("09:00");
    c.resolvedEndTime = QStringLiteral("10:30");
    EXPECT_EQ(step.resolvedCalendarEndDate(at("2026-03-06T09:00:00"), c, true, berlin).value(), at("2026-03-06T10:30:00"));
    c.resolvedStartTime = QStringLiteral("23:00");
    c.resolvedEndTime = QStringLiteral("01:00");
    EXPECT_EQ(step.resolvedCalendarEndDate(at("2026-03-06T23:00:00"), c, true, berlin).value(), at("2026-03-07T01:00:00"));
    c.resolvedStartTime = QStringLiteral("09:00");
    c.resolvedEndTime = QStringLiteral("09:00");
    EXPECT_EQ(step.resolvedCalendarEndDate(at("2026-03-06T09:00:00"), c, true, berlin).value(), at("2026-03-07T09:00:00"));
    c.resolvedEndTime = QStringLiteral("10:30");
    c.resolvedDurationMinutes = 60;
    EXPECT_EQ(step.resolvedCalendarEndDate(at("2026-03-06T09:00:00"), c, true, berlin).error(), Error::invalidTime);
    c.resolvedStartTime.reset();
    EXPECT_EQ(step.resolvedCalendarEndDate(at("2026-03-06T09:00:00"), c, true, berlin).error(), Error::invalidTime);
    c.resolvedDurationMinutes = 45;
    EXPECT_EQ(step.resolvedCalendarEndDate(at("2026-03-06T09:00:00"), c, false, berlin).value(), at("2026-03-06T09:45:00"));
    // An end that falls into the hour a daylight-saving change skips is refused.
    c.resolvedStartTime = QStringLiteral("01:00");
    c.resolvedEndTime = QStringLiteral("02:30");
    c.resolvedDurationMinutes.reset();
    EXPECT_EQ(step.resolvedCalendarEndDate(at("2026-03-29T01:00:00"), c, true, berlin).error(), Error::invalidTime);
}

TEST(VoiceWorkflowCalendarAnswers, AResolvedStartCompletesTheStepAndItsCandidates)
{
    VoiceWorkflowFieldClarification c = question("start_time", "local_time");
    c.resolvedDate = QStringLiteral("2026-03-06");
    const Step step = waitingStep(c, { QStringLiteral("start_date"), QStringLiteral("start_time") });
    const QDateTime now = at("2026-03-04T10:00:00");
    ASSERT_TRUE(step.hasFocusedFieldClarification() == false) << "two unresolved fields are no focused time question";

    const auto done = step.resolvingCalendarStartDate(at("2026-03-06T15:00:00"), c,
        { QStringLiteral("start_date"), QStringLiteral("start_time"), QStringLiteral("start_date") }, now, false, false, berlin);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->arguments.value(QStringLiteral("start_date")), QStringLiteral("2026-03-06T15:00:00+01:00"));
    EXPECT_EQ(done->fields.value(QStringLiteral("end_date")), QStringLiteral("2026-03-06T15:30:00+01:00"));
    EXPECT_EQ(done->routeCandidates.first().arguments.value(QStringLiteral("end_date")), QStringLiteral("2026-03-06T15:30:00+01:00"));
    EXPECT_EQ(done->routeCandidates.first().confirmationReasons, QStringList {});
    EXPECT_FALSE(done->routeCandidates.first().requiresConfirmation);
    EXPECT_EQ(done->resolvedFields, (QStringList { QStringLiteral("start_date"), QStringLiteral("start_time") }));
    EXPECT_EQ(done->fieldConfidences.value(QStringLiteral("start_time")), 1.0);
    EXPECT_TRUE(done->isDispatchable && !done->needsClarification && !done->requiresConfirmation);
    EXPECT_EQ(done->status, VoiceWorkflowPlanStepStatus::ready);
    EXPECT_EQ(done->decision, VoiceWorkflowStepDecision::autoExecute);
    EXPECT_EQ(done->decisionSource, QStringLiteral("field_clarification"));
    EXPECT_FALSE(done->clarification);

    Step more = step;
    more.unresolvedFields.append(QStringLiteral("title"));
    more.confirmationReasons.append(QStringLiteral("low_confidence"));
    const auto partial = more.resolvingCalendarStartDate(at("2026-03-06T15:00:00"), c, {}, now, false, false, berlin);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->status, VoiceWorkflowPlanStepStatus::needsClarification);
    EXPECT_EQ(partial->decision, VoiceWorkflowStepDecision::clarifyField);
    EXPECT_TRUE(partial->requiresConfirmation && partial->needsClarification && !partial->isDispatchable);

    const QDateTime past = now.addSecs(-60);
    EXPECT_EQ(step.resolvingCalendarStartDate(past, c, {}, now, false, false, berlin).error(), Error::invalidTime);
    EXPECT_TRUE(step.resolvingCalendarStartDate(past, c, {}, now, true, false, berlin)) << "the event is still going on";
}

TEST(VoiceWorkflowCalendarAnswers, TodayStaysValidUntilTheEventWouldHaveEnded)
{
    VoiceWorkflowFieldClarification c = question("start_date", "local_date");
    c.resolvedStartTime = QStringLiteral("18:00");
    c.resolvedDurationMinutes = 60;
    const Step step = waitingStep(c, { QStringLiteral("start_date") });
    EXPECT_TRUE(step.calendarDateClarificationAllowsToday(at("2026-03-04T17:30:00")));
    EXPECT_TRUE(step.calendarDateClarificationAllowsToday(at("2026-03-04T18:30:00")));
    EXPECT_FALSE(step.calendarDateClarificationAllowsToday(at("2026-03-04T19:30:00")));
    Step other = step;
    other.clarification->valueFormat = QStringLiteral("local_datetime");
    EXPECT_FALSE(other.calendarDateClarificationAllowsToday(at("2026-03-04T17:30:00")));
    EXPECT_EQ(voiceWorkflowCalendarDateInputHint(InterfaceLanguage::french, true), QStringLiteral("Par exemple : aujourd’hui, demain ou YYYY-MM-DD"));
    EXPECT_EQ(voiceWorkflowCalendarDateValidationMessage(InterfaceLanguage::chinese, false),
        QStringLiteral("今天的这个时间段已经结束。请输入“明天”或 YYYY-MM-DD。"));
}

TEST(VoiceWorkflowCalendarAnswers, CreateEventsWaitForAReadableStart)
{
    VoiceWorkflowCandidate candidate;
    candidate.toolName = QStringLiteral("obsidian.create_note");
    EXPECT_FALSE(candidate.needsCalendarDateTimeBeforeDispatch());
    candidate.toolName = QStringLiteral("google_calendar.create_event");
    EXPECT_TRUE(candidate.needsCalendarDateTimeBeforeDispatch());
    candidate.arguments.insert(QStringLiteral("start_date"), QStringLiteral("next week"));
    EXPECT_TRUE(candidate.needsCalendarDateTimeBeforeDispatch());
    candidate.arguments.insert(QStringLiteral("start_date"), QStringLiteral("2026-03-06T15:00:00+01:00"));
    EXPECT_FALSE(candidate.needsCalendarDateTimeBeforeDispatch());
    candidate.arguments.insert(QStringLiteral("start_date"), QStringLiteral("  "));
    candidate.arguments.insert(QStringLiteral("startDate"), QStringLiteral("2026-03-06 15:00"));
    EXPECT_FALSE(candidate.needsCalendarDateTimeBeforeDispatch());
}

TEST(VoiceWorkflowFocusedField, TextAnswersFillKeysMirrorsAndTitles)
{
    VoiceWorkflowFieldClarification c = question("body", nullptr);
    c.mirrorArgumentKeys = { QStringLiteral("content"), QString() };
    c.deriveTitleKey = QStringLiteral(" title ");
    Step step = waitingStep(c, { QStringLiteral("body") });
    step.confirmationReasons = { QStringLiteral("missing_required_field"), QStringLiteral("ambiguous_destination") };
    VoiceWorkflowCandidate bound;
    bound.serverID = QStringLiteral("notion");
    bound.toolName = QStringLiteral("notion.create_page");
    bound.arguments.insert(QStringLiteral("title"), QStringLiteral("Kept"));
    step.routeCandidates.append(bound);
    step.clarification->candidateBindings.insert(QStringLiteral("notion::notion.create_page"),
        VoiceWorkflowFieldBinding { QStringLiteral("text"), std::nullopt, {} });
    ASSERT_TRUE(step.hasFocusedFieldClarification());

    const QString answer = QStringLiteral("  Buy milk and a very long list of things that goes on past sixty characters for sure\nsecond line ");
    const auto done = step.resolvingFocusedField(answer, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->arguments.value(QStringLiteral("body")), answer.trimmed());
    EXPECT_EQ(done->fields.value(QStringLiteral("content")), answer.trimmed());
    EXPECT_EQ(done->arguments.value(QStringLiteral("title")).size(), 60);
    EXPECT_TRUE(done->arguments.value(QStringLiteral("title")).startsWith(QStringLiteral("Buy milk")));
    const VoiceWorkflowCandidate& plain = done->routeCandidates.at(0);
    EXPECT_EQ(plain.arguments.value(QStringLiteral("content")), answer.trimmed());
    const VoiceWorkflowCandidate& notion = done->routeCandidates.at(1);
    EXPECT_EQ(notion.arguments.value(QStringLiteral("text")), answer.trimmed());
    EXPECT_FALSE(notion.arguments.contains(QStringLiteral("content"))) << "a binding's empty mirror list replaces the clarification's";
    EXPECT_EQ(notion.arguments.value(QStringLiteral("title")), QStringLiteral("Kept"));
    EXPECT_EQ(done->status, VoiceWorkflowPlanStepStatus::ready);
    EXPECT_TRUE(done->isDispatchable && done->requiresConfirmation);
    EXPECT_EQ(done->decision, VoiceWorkflowStepDecision::clarifyField);
    EXPECT_EQ(done->confirmationReasons, QStringList { QStringLiteral("ambiguous_destination") });

    EXPECT_EQ(step.resolvingFocusedField(QStringLiteral("  "), QDateTime()).error(), Error::emptyValue);
    Step twice = step;
    twice.unresolvedFields.append(QStringLiteral("body"));
    EXPECT_EQ(twice.resolvingFocusedField(answer, QDateTime()).error(), Error::unsupportedField);
    Step upper = step;
    upper.clarification->valueFormat = QStringLiteral("TEXT");
    EXPECT_FALSE(upper.hasFocusedFieldClarification());
}

TEST(VoiceWorkflowFocusedField, CalendarAnswers)
{
    const QDateTime now = at("2026-03-04T10:00:00");
    VoiceWorkflowFieldClarification time = question("start_time", nullptr);
    time.resolvedDate = QStringLiteral("2026-03-06");
    const Step timeStep = waitingStep(time, { QStringLiteral("start_time") });
    ASSERT_TRUE(timeStep.hasFocusedFieldClarification());
    EXPECT_EQ(timeStep.resolvingFocusedField(QStringLiteral("下午3点"), now)->arguments.value(QStringLiteral("start_date")),
        QStringLiteral("2026-03-06T15:00:00+01:00"));
    EXPECT_EQ(timeStep.resolvingFocusedField(QStringLiteral("3点"), now).error(), Error::ambiguousTime);
    EXPECT_EQ(timeStep.resolvingFocusedField(QStringLiteral("   "), now).error(), Error::invalidTime);
    for (const char* date : { "2026/03/06", "2026-03-06-1", "2026-02-30" }) {
        Step broken = timeStep;
        broken.clarification->resolvedDate = QString::fromLatin1(date);
        EXPECT_EQ(broken.resolvingFocusedField(QStringLiteral("15:00"), now).error(), Error::invalidTime) << date;
    }
    Step noDate = timeStep;
    noDate.clarification->resolvedDate = QStringLiteral(" ");
    EXPECT_EQ(noDate.resolvingFocusedField(QStringLiteral("15:00"), now).error(), Error::unsupportedField);
    Step badZone = timeStep;
    badZone.clarification->timeZone = QStringLiteral("../zoneinfo/Europe/Berlin");
    EXPECT_EQ(badZone.resolvingFocusedField(QStringLiteral("15:00"), now).error(), Error::invalidTime);

    VoiceWorkflowFieldClarification date = question("start_date", "local_date");
    date.resolvedStartTime = QStringLiteral("18:00");
    date.resolvedEndTime = QStringLiteral("19:30");
    date.resolvedDurationMinutes = 90;
    const Step dateStep = waitingStep(date, { QStringLiteral("start_date") });
    const auto tomorrow = dateStep.resolvingFocusedField(QStringLiteral("tomorrow"), now);
    ASSERT_TRUE(tomorrow);
    EXPECT_EQ(tomorrow->arguments.value(QStringLiteral("end_date")), QStringLiteral("2026-03-05T19:30:00+01:00"));
    EXPECT_TRUE(tomorrow->resolvedFields.contains(QStringLiteral("end_time")));
    EXPECT_EQ(dateStep.resolvingFocusedField(QStringLiteral("  "), now).error(), Error::emptyValue);

    VoiceWorkflowFieldClarification dateTime = question("start_datetime", "local_datetime");
    const Step dateTimeStep = waitingStep(dateTime, { QStringLiteral("start_date"), QStringLiteral("start_time"), QStringLiteral("start_date") });
    ASSERT_TRUE(dateTimeStep.hasFocusedFieldClarification());
    EXPECT_EQ(dateTimeStep.resolvingFocusedField(QStringLiteral("today 9am"), now).error(), Error::invalidTime);
    EXPECT_EQ(dateTimeStep.resolvingFocusedField(QStringLiteral("2026-03-29 02:30"), now).error(), Error::invalidTime);
    EXPECT_TRUE(dateTimeStep.resolvingFocusedField(QStringLiteral("2026-03-29 03:30"), now));
    EXPECT_EQ(dateTimeStep.resolvingFocusedField(QStringLiteral(" "), now).error(), Error::emptyValue);
}

} // namespace
} // namespace venkal
