#include "tests/support/services/fake_content_action_plans.h"

#include "tests/support/services/fake_contract_workflow_plans.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <cstdlib>
#include <optional>

namespace venkal::testing::content_action_plans {

namespace {

QJsonObject planningErrorBody(const QString& code, const QString& error)
{
    return QJsonObject { { QStringLiteral("error_code"), code }, { QStringLiteral("error"), error } };
}

// The catalog's first tool whose name ends with the suffix, as the planner routes to it.
std::optional<QJsonObject> catalogToolEndingWith(const QJsonObject& request, const QString& suffix)
{
    for (const QJsonValue& value : request.value(QStringLiteral("tool_catalog")).toArray()) {
        const QJsonObject tool = value.toObject();
        if (tool.value(QStringLiteral("tool_name")).toString().endsWith(suffix))
            return tool;
    }
    return std::nullopt;
}

// Under the planner's text contract the texts it wrote reach the app as planned: each is marked
// as the planner's own and repeated in the step's canonical payload, and the step is bound to
// the catalog tool it names.
QJsonObject readyStepInto(const QJsonObject& tool, const QString& id, int index, const QString& kind, const QJsonObject& arguments,
    const QJsonObject& textPayload, const QString& catalogFingerprint)
{
    const QString server = tool.value(QStringLiteral("server_name")).toString();
    QJsonObject sources;
    for (auto it = arguments.constBegin(); it != arguments.constEnd(); ++it) {
        if (it.key() == QLatin1String("title") || it.key() == QLatin1String("content") || it.key() == QLatin1String("notes"))
            sources.insert(it.key(), QStringLiteral("ai_text_authoritative"));
    }
    QJsonObject canonical { { QStringLiteral("title"), QString() }, { QStringLiteral("body"), QString() },
        { QStringLiteral("notes"), QString() }, { QStringLiteral("subject"), QString() } };
    for (auto it = textPayload.constBegin(); it != textPayload.constEnd(); ++it)
        canonical.insert(it.key(), it.value());
    const QString serverID = tool.value(QStringLiteral("server_id")).toString();
    const QString toolName = tool.value(QStringLiteral("tool_name")).toString();
    const QJsonObject binding { { QStringLiteral("state"), QStringLiteral("bound") },
        { QStringLiteral("authority"), QStringLiteral("explicit_utterance") },
        { QStringLiteral("candidate_id"), serverID + QStringLiteral("::") + toolName },
        { QStringLiteral("provider_id"), tool.value(QStringLiteral("provider_id")) }, { QStringLiteral("server_id"), serverID },
        { QStringLiteral("tool_name"), toolName }, { QStringLiteral("operation_kind"), kind },
        { QStringLiteral("evidence_ids"), QJsonArray {} }, { QStringLiteral("catalog_fingerprint"), catalogFingerprint },
        { QStringLiteral("plan_version"), 1 }, { QStringLiteral("binding_token"), QStringLiteral("binding-") + id },
        { QStringLiteral("locked"), true }, { QStringLiteral("reason_code"), QStringLiteral("named") } };
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("index"), index }, { QStringLiteral("kind"), kind },
        { QStringLiteral("field_sources"), sources }, { QStringLiteral("canonical_text_payload"), canonical },
        { QStringLiteral("destination_binding"), binding },
        { QStringLiteral("status"), QStringLiteral("ready") },
        { QStringLiteral("target"),
            QJsonObject { { QStringLiteral("server_id"), tool.value(QStringLiteral("server_id")) },
                { QStringLiteral("server_name"), server }, { QStringLiteral("tool_name"), tool.value(QStringLiteral("tool_name")) },
                { QStringLiteral("display_name"), server } } },
        { QStringLiteral("arguments"), arguments }, { QStringLiteral("requires_confirmation"), false },
        { QStringLiteral("needs_clarification"), false }, { QStringLiteral("is_dispatchable"), true },
        { QStringLiteral("decision"), QStringLiteral("auto_execute") } };
}

// The request's zone where this machine knows it by that name (a calendar takes no other), else UTC.
QString requestZone(const QJsonObject& request)
{
    const QString zone = request.value(QStringLiteral("current_time_zone")).toString();
    return QTimeZone::isTimeZoneIdAvailable(zone.toUtf8()) ? zone : QStringLiteral("UTC");
}

// Tomorrow at the hour where the request was made (its clock and zone; UTC for a zone it does
// not name), with its offset.
QDateTime tomorrowAt(const QJsonObject& request, int hour)
{
    const QString zone = requestZone(request);
    QDateTime requested = QDateTime::fromString(request.value(QStringLiteral("current_datetime")).toString(), Qt::ISODateWithMs);
    if (!requested.isValid())
        requested = QDateTime::currentDateTimeUtc();
    const QDateTime nine = contract_workflow_plans::optionStart(requested, zone, 1);
    return nine.addSecs((hour - nine.time().hour()) * 3600);
}

// "2027-01-05T09:00:00+01:00": the numeric offset even at UTC, as the planner writes it.
QString withOffset(const QDateTime& instant)
{
    const int offset = instant.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return instant.toOffsetFromUtc(offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        + QStringLiteral("%1%2:%3").arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

struct MadeSteps {
    QJsonArray steps;
    QString missing;
};

MadeSteps noteStep(const QJsonObject& request, int index, const QString& fingerprint)
{
    const std::optional<QJsonObject> tool = catalogToolEndingWith(request, QStringLiteral(".create_note"));
    if (!tool)
        return { {}, QStringLiteral("The catalog holds no note tool.") };
    const QString content = request.value(QStringLiteral("source_text")).toString();
    const QJsonObject arguments { { QStringLiteral("title"), QLatin1String(noteTitle) }, { QStringLiteral("content"), content } };
    const QJsonObject text { { QStringLiteral("title"), QLatin1String(noteTitle) }, { QStringLiteral("body"), content } };
    return { { readyStepInto(*tool, QStringLiteral("note"), index, QStringLiteral("create_note"), arguments, text, fingerprint) }, {} };
}

MadeSteps eventStep(const QJsonObject& request, int index, bool allDay, const QString& fingerprint,
    const std::optional<QString>& titled = std::nullopt)
{
    const std::optional<QJsonObject> tool = catalogToolEndingWith(request, QStringLiteral(".create_event"));
    if (!tool)
        return { {}, QStringLiteral("The catalog holds no calendar tool.") };
    const QString zone = requestZone(request);
    const QString title = titled ? *titled : QLatin1String(allDay ? allDayTitle : eventTitle);
    QJsonObject arguments { { QStringLiteral("time_zone"), zone }, { QStringLiteral("title"), title },
        { QStringLiteral("notes"), QLatin1String(eventNotes) } };
    if (allDay) {
        arguments.insert(QStringLiteral("start_date"), withOffset(tomorrowAt(request, 0)));
        arguments.insert(QStringLiteral("all_day"), QStringLiteral("true"));
    } else {
        const QDateTime start = tomorrowAt(request, 9 + index);
        arguments.insert(QStringLiteral("start_date"), withOffset(start));
        arguments.insert(QStringLiteral("end_date"), withOffset(start.addSecs(eventMinutes * 60)));
    }
    const QJsonObject text { { QStringLiteral("title"), title }, { QStringLiteral("notes"), QLatin1String(eventNotes) } };
    QJsonObject step = readyStepInto(
        *tool, QStringLiteral("event"), index, QStringLiteral("create_calendar_event"), arguments, text, fingerprint);
    // The calendar writes events with a start time only: the planner says so on the step.
    if (allDay)
        step.insert(QStringLiteral("missing_capability"), QStringLiteral("calendar_all_day"));
    return { { step }, {} };
}

QJsonObject planBody(const QJsonObject& request, const QJsonArray& steps, const std::optional<QString>& routeReason)
{
    qint64 dispatchable = 0;
    for (const QJsonValue& step : steps)
        dispatchable += step.toObject().value(QStringLiteral("is_dispatchable")).toBool() ? 1 : 0;
    const QString mode = steps.isEmpty() ? QStringLiteral("none") : steps.size() > 1 ? QStringLiteral("multi") : QStringLiteral("single");
    QJsonObject workflow { { QStringLiteral("mode"), mode }, { QStringLiteral("summary"), QString() },
        { QStringLiteral("requires_confirmation"), false }, { QStringLiteral("step_count"), steps.size() },
        { QStringLiteral("dispatchable_step_count"), dispatchable }, { QStringLiteral("steps"), steps },
        { QStringLiteral("continuation_steps"), QJsonArray() }, { QStringLiteral("resolution_requests"), QJsonArray() },
        { QStringLiteral("has_more_steps"), false },
        { QStringLiteral("semantic_contract_version"), QStringLiteral("venkal.voice-quick-command-semantics.v8") } };
    QJsonObject body { { QStringLiteral("schema_version"), 2 },
        { QStringLiteral("transcript"), request.value(QStringLiteral("command")).toString() }, { QStringLiteral("workflow"), workflow } };
    if (routeReason)
        body.insert(QStringLiteral("intent_route"),
            QJsonObject { { QStringLiteral("route"), QStringLiteral("none") }, { QStringLiteral("reason"), *routeReason } });
    return body;
}

Answer fromSteps(const QJsonObject& request, const QList<MadeSteps>& made)
{
    QJsonArray steps;
    for (const MadeSteps& part : made) {
        if (!part.missing.isEmpty())
            return { 422, planningErrorBody(QStringLiteral("voice_workflow_plan_failed"), part.missing) };
        for (const QJsonValue& step : part.steps)
            steps.append(step);
    }
    return { 200, planBody(request, steps, std::nullopt) };
}

} // namespace

QStringList scenarios()
{
    return { QLatin1String(note), QLatin1String(timedEvent), QLatin1String(allDayEvent), QLatin1String(noSteps),
        QLatin1String(forbiddenEdit), QLatin1String(severalSteps), QLatin1String(titledEvents), QLatin1String(unavailable),
        QLatin1String(notAPlan) };
}

Answer answer(const QString& scenario, const QJsonObject& request, const QString& catalogFingerprint, const QStringList& titles)
{
    const QString& f = catalogFingerprint;
    if (scenario == QLatin1String(titledEvents)) {
        QList<MadeSteps> made;
        for (qsizetype index = 0; index < titles.size(); ++index)
            made.append(eventStep(request, int(index), false, f, titles.at(index)));
        return fromSteps(request, made);
    }
    if (scenario == QLatin1String(note))
        return fromSteps(request, { noteStep(request, 0, f) });
    if (scenario == QLatin1String(timedEvent))
        return fromSteps(request, { eventStep(request, 0, false, f) });
    if (scenario == QLatin1String(allDayEvent))
        return fromSteps(request, { eventStep(request, 0, true, f) });
    if (scenario == QLatin1String(severalSteps))
        return fromSteps(request, { noteStep(request, 0, f), eventStep(request, 1, false, f) });
    if (scenario == QLatin1String(noSteps))
        return { 200, planBody(request, {}, std::nullopt) };
    if (scenario == QLatin1String(forbiddenEdit))
        return { 200, planBody(request, {}, QStringLiteral("forbidden_existing_content_action")) };
    if (scenario == QLatin1String(unavailable))
        return { 503, planningErrorBody(QStringLiteral("voice_workflow_plan_unavailable"), QStringLiteral("The planner is unavailable.")) };
    if (scenario == QLatin1String(notAPlan))
        return { 200, QJsonObject { { QStringLiteral("answer"), QStringLiteral("Here is what the text says.") } } };
    return { 400, planningErrorBody(QStringLiteral("unknown_scenario"), scenario) };
}

} // namespace venkal::testing::content_action_plans
