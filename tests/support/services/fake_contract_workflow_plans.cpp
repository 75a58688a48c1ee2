#include "tests/support/services/fake_contract_workflow_plans.h"

#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace venkal::testing::contract_workflow_plans {

namespace {

constexpr const char* kAuthoritative = "ai_text_authoritative";

struct Option {
    const char* id;
    const char* label;
    int hour;
    int minute;
};

constexpr std::array<Option, 2> kOptions { { { "morning", "Tomorrow 9:00", 9, 0 }, { "afternoon", "Tomorrow 14:30", 14, 30 } } };

QJsonObject toolOf(const QJsonObject& request, const QString& providerID, const QString& toolName)
{
    for (const QJsonValue& value : request.value(QStringLiteral("tool_catalog")).toArray()) {
        const QJsonObject tool = value.toObject();
        if (tool.value(QStringLiteral("provider_id")).toString() == providerID
            && tool.value(QStringLiteral("tool_name")).toString() == toolName)
            return tool;
    }
    return {};
}

// The tool's default target, else its only one.
QString defaultTarget(const QJsonObject& tool)
{
    if (const QString token = tool.value(QStringLiteral("device_default_target")).toString(); !token.isEmpty())
        return token;
    const QJsonArray targets = tool.value(QStringLiteral("target_catalog")).toArray();
    return targets.size() == 1 ? targets.first().toObject().value(QStringLiteral("target_token")).toString() : QString();
}

QString zoneOf(const QJsonObject& request)
{
    const QString zone = request.value(QStringLiteral("current_time_zone")).toString();
    return QTimeZone::isTimeZoneIdAvailable(zone.toUtf8()) ? zone : QStringLiteral("UTC");
}

QDateTime requestedAt(const QJsonObject& request)
{
    const QDateTime at = QDateTime::fromString(request.value(QStringLiteral("current_datetime")).toString(), Qt::ISODateWithMs);
    return at.isValid() ? at : QDateTime::currentDateTime();
}

QString isoText(const QDateTime& at)
{
    return at.toString(Qt::ISODate);
}

QJsonObject payload(const QString& title, const QString& body, const QString& notes)
{
    return QJsonObject { { QStringLiteral("title"), title }, { QStringLiteral("body"), body }, { QStringLiteral("notes"), notes },
        { QStringLiteral("subject"), QString() } };
}

QJsonObject binding(const QJsonObject& tool, const QString& kind, const QString& token, const QString& fingerprint)
{
    const QString serverID = tool.value(QStringLiteral("server_id")).toString();
    const QString toolName = tool.value(QStringLiteral("tool_name")).toString();
    return QJsonObject { { QStringLiteral("state"), QStringLiteral("bound") },
        { QStringLiteral("authority"), QStringLiteral("explicit_utterance") },
        { QStringLiteral("candidate_id"), serverID + QStringLiteral("::") + toolName },
        { QStringLiteral("provider_id"), tool.value(QStringLiteral("provider_id")) }, { QStringLiteral("server_id"), serverID },
        { QStringLiteral("tool_name"), toolName }, { QStringLiteral("operation_kind"), kind },
        { QStringLiteral("evidence_ids"), QJsonArray {} }, { QStringLiteral("catalog_fingerprint"), fingerprint },
        { QStringLiteral("plan_version"), 1 }, { QStringLiteral("binding_token"), token }, { QStringLiteral("locked"), true },
        { QStringLiteral("reason_code"), QStringLiteral("named") } };
}

QJsonObject target(const QJsonObject& tool)
{
    const QString name = tool.value(QStringLiteral("server_name")).toString();
    return QJsonObject { { QStringLiteral("server_id"), tool.value(QStringLiteral("server_id")) },
        { QStringLiteral("server_name"), name }, { QStringLiteral("tool_name"), tool.value(QStringLiteral("tool_name")) },
        { QStringLiteral("display_name"), name } };
}

QJsonObject candidate(const QJsonObject& tool, const QJsonObject& arguments, const QString& policy)
{
    QJsonObject made = target(tool);
    made.insert(QStringLiteral("score"), 0.95);
    made.insert(QStringLiteral("reason"), QStringLiteral("named in the request"));
    made.insert(QStringLiteral("safety_policy"), policy);
    made.insert(QStringLiteral("requires_confirmation"), false);
    made.insert(QStringLiteral("arguments"), arguments);
    return made;
}

QJsonObject step(const QString& id, qint64 index, const QString& kind, const QJsonObject& tool, const QJsonObject& arguments,
    const QJsonObject& sources, const QJsonObject& canonical, const QString& policy, const QString& token,
    const QString& fingerprint, bool ready, const QString& dispatchPolicy = QStringLiteral("barrier"))
{
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("outcome_id"), id },
        { QStringLiteral("effect_id"), QStringLiteral("effect-") + id }, { QStringLiteral("utterance_action_ordinal"), index + 1 },
        { QStringLiteral("index"), index }, { QStringLiteral("kind"), kind },
        { QStringLiteral("status"), ready ? QStringLiteral("ready") : QStringLiteral("needs_clarification") },
        { QStringLiteral("target"), target(tool) }, { QStringLiteral("fields"), arguments }, { QStringLiteral("arguments"), arguments },
        { QStringLiteral("field_sources"), sources }, { QStringLiteral("canonical_text_payload"), canonical },
        { QStringLiteral("safety_policy"), policy }, { QStringLiteral("requires_confirmation"), false },
        { QStringLiteral("needs_clarification"), !ready }, { QStringLiteral("is_dispatchable"), ready },
        { QStringLiteral("score"), 0.95 }, { QStringLiteral("decision"), ready ? QStringLiteral("auto") : QStringLiteral("clarify_field") },
        { QStringLiteral("decision_source"), QStringLiteral("planner") },
        { QStringLiteral("unresolved_fields"), ready ? QJsonArray {} : QJsonArray { QStringLiteral("start_date") } },
        { QStringLiteral("route_candidates"), QJsonArray { candidate(tool, arguments, policy) } },
        { QStringLiteral("destination_binding"), binding(tool, kind, token, fingerprint) },
        { QStringLiteral("dependency_outcome_ids"), QJsonArray {} }, { QStringLiteral("dispatch_policy"), dispatchPolicy } };
}

// The plan's envelope around its steps and questions, as the planner signs it.
QJsonObject envelope(const QJsonArray& steps, const QJsonArray& requests, const QString& summary, const QString& fingerprint)
{
    const qint64 issued = QDateTime::currentSecsSinceEpoch();
    const QJsonObject receipt { { QStringLiteral("version"), QStringLiteral("venkal.voice-workflow-plan-receipt.v1") },
        { QStringLiteral("algorithm"), QStringLiteral("HMAC-SHA256") }, { QStringLiteral("key_id"), QStringLiteral("fake-plan-key-1") },
        { QStringLiteral("environment"), QStringLiteral("test") }, { QStringLiteral("signature"), QStringLiteral("ZmFrZS1zaWduYXR1cmU=") },
        { QStringLiteral("issued_at"), issued }, { QStringLiteral("expires_at"), issued + 1800 } };
    QJsonArray clauses;
    QJsonArray order;
    qint64 dispatchable = 0;
    for (const QJsonValue& value : steps) {
        const QJsonObject step = value.toObject();
        order.append(step.value(QStringLiteral("id")));
        clauses.append(QJsonObject { { QStringLiteral("outcome_id"), step.value(QStringLiteral("id")) },
            { QStringLiteral("field_scopes"), QJsonArray {} } });
        dispatchable += step.value(QStringLiteral("is_dispatchable")).toBool() ? 1 : 0;
    }
    return QJsonObject { { QStringLiteral("plan_version"), 1 }, { QStringLiteral("catalog_fingerprint"), fingerprint },
        { QStringLiteral("mode"), QStringLiteral("multi") }, { QStringLiteral("summary"), summary },
        { QStringLiteral("requires_confirmation"), false }, { QStringLiteral("step_count"), steps.size() },
        { QStringLiteral("dispatchable_step_count"), dispatchable },
        { QStringLiteral("outcome_contract_version"), QStringLiteral("venkal.voice-command.v2") },
        { QStringLiteral("semantic_contract_version"), QStringLiteral("venkal.voice-quick-command-semantics.v8") },
        { QStringLiteral("outcome_order"), order }, { QStringLiteral("removed_outcome_ids"), QJsonArray {} },
        { QStringLiteral("integrity_receipt"), receipt },
        { QStringLiteral("scope_tree"),
            QJsonObject { { QStringLiteral("shared_modifiers"), QJsonArray {} }, { QStringLiteral("outcome_clauses"), clauses } } },
        { QStringLiteral("steps"), steps }, { QStringLiteral("continuation_steps"), QJsonArray {} },
        { QStringLiteral("resolution_requests"), requests }, { QStringLiteral("has_more_steps"), false } };
}

QJsonObject noteStep(const QString& id, qint64 index, const QJsonObject& vault, const QString& title, const QString& content,
    const QString& fingerprint, const QString& policy)
{
    const QJsonObject arguments { { QStringLiteral("title"), title }, { QStringLiteral("content"), content } };
    const QJsonObject sources { { QStringLiteral("title"), QLatin1String(kAuthoritative) },
        { QStringLiteral("content"), QLatin1String(kAuthoritative) } };
    const QString kind = vault.value(QStringLiteral("provider_id")).toString() == QLatin1String("notion") ? QStringLiteral("create_page")
                                                                                                       : QStringLiteral("create_note");
    return step(id, index, kind, vault, arguments, sources, payload(title, content, QString()),
        kind == QLatin1String("create_page") ? QStringLiteral("workspace_create") : QStringLiteral("personal_capture"),
        QStringLiteral("bt-") + id, fingerprint, true, policy);
}

Made pageThenNoteWorkflow(const QJsonObject& request, const QString& fingerprint)
{
    const QJsonObject notion = toolOf(request, QStringLiteral("notion"), QStringLiteral("notion.create_page"));
    const QJsonObject vault = toolOf(request, QStringLiteral("obsidian"), QStringLiteral("obsidian.create_note"));
    if (notion.isEmpty() || vault.isEmpty())
        return { std::nullopt, QStringLiteral("the request's catalog offers no Notion and vault to plan into") };
    const QJsonArray steps { noteStep(QStringLiteral("page"), 0, notion, QLatin1String(pageTitle), QLatin1String(pageContent), fingerprint,
                                 QStringLiteral("independent")),
        noteStep(QStringLiteral("note"), 1, vault, QLatin1String(unrelatedNoteTitle), QLatin1String(unrelatedNoteContent), fingerprint,
            QStringLiteral("independent")) };
    return { envelope(steps, {}, QStringLiteral("A page and an unrelated note"), fingerprint), {} };
}

Made eventAndNoteWorkflow(
    const QJsonObject& request, const QString& runID, const QString& planID, const QString& fingerprint, const Titles& titles)
{
    const QJsonObject calendar = toolOf(request, QStringLiteral("apple_calendar"), QStringLiteral("apple_calendar.create_event"));
    const QJsonObject vault = toolOf(request, QStringLiteral("obsidian"), QStringLiteral("obsidian.create_note"));
    if (calendar.isEmpty() || vault.isEmpty())
        return { std::nullopt, QStringLiteral("the request's catalog offers no calendar and vault to plan into") };
    const QString calendarTarget = defaultTarget(calendar);
    if (calendarTarget.isEmpty())
        return { std::nullopt, QStringLiteral("the catalog's calendar has no default target") };
    const QString zone = zoneOf(request);
    const QDateTime at = requestedAt(request);

    const QJsonObject eventArguments { { QStringLiteral("title"), titles.event },
        { QStringLiteral("notes"), QLatin1String(eventNotes) }, { QStringLiteral("calendar_target_token"), calendarTarget },
        { QStringLiteral("time_zone"), zone } };
    const QJsonObject eventSources { { QStringLiteral("title"), QLatin1String(kAuthoritative) },
        { QStringLiteral("notes"), QLatin1String(kAuthoritative) } };
    const QJsonObject event = step(QStringLiteral("event"), 0, QStringLiteral("create_calendar_event"), calendar, eventArguments,
        eventSources, payload(titles.event, QString(), QLatin1String(eventNotes)), QStringLiteral("workspace_create"),
        QStringLiteral("bt-event"), fingerprint, false);

    const QJsonObject note
        = noteStep(QStringLiteral("note"), 1, vault, titles.note, QLatin1String(noteContent), fingerprint, QStringLiteral("barrier"));

    QJsonArray options;
    for (int index = 0; index < int(kOptions.size()); ++index) {
        const Option& option = kOptions[size_t(index)];
        options.append(QJsonObject { { QStringLiteral("id"), QLatin1String(option.id) },
            { QStringLiteral("option_id"), QLatin1String(option.id) }, { QStringLiteral("label"), QLatin1String(option.label) },
            { QStringLiteral("subtitle"), QString() }, { QStringLiteral("field_value"), isoText(optionStart(at, zone, index + 1)) },
            { QStringLiteral("binding_token"), QStringLiteral("bt-") + QLatin1String(option.id) },
            { QStringLiteral("write_signature"), QStringLiteral("ws-") + QLatin1String(option.id) },
            { QStringLiteral("resolution_mode"), QStringLiteral("resolution_event") } });
    }
    const QJsonObject question { { QStringLiteral("id"), QStringLiteral("when") }, { QStringLiteral("run_id"), runID },
        { QStringLiteral("plan_id"), planID }, { QStringLiteral("plan_version"), 1 },
        { QStringLiteral("catalog_fingerprint"), fingerprint }, { QStringLiteral("kind"), QStringLiteral("field_input") },
        { QStringLiteral("field"), QStringLiteral("start_date") }, { QStringLiteral("prompt"), QLatin1String(questionPrompt) },
        { QStringLiteral("step_id"), QStringLiteral("event") }, { QStringLiteral("step_index"), 0 },
        { QStringLiteral("scope"), QStringLiteral("step") }, { QStringLiteral("control"), QStringLiteral("single_select") },
        { QStringLiteral("required"), true }, { QStringLiteral("allow_custom"), false },
        { QStringLiteral("skip_action"), QStringLiteral("none") },
        { QStringLiteral("resolution_mode"), QStringLiteral("resolution_event") }, { QStringLiteral("options"), options } };

    return { envelope(QJsonArray { event, note }, QJsonArray { question }, QStringLiteral("An event and a note"), fingerprint), {} };
}

Made answeredEventAndNote(QJsonObject workflow, const QJsonObject& event, qint64 planVersion)
{
    const QString optionID = event.value(QStringLiteral("option_id")).toString();
    QJsonObject question;
    for (const QJsonValue& value : workflow.value(QStringLiteral("resolution_requests")).toArray()) {
        if (value.toObject().value(QStringLiteral("id")).toString() == event.value(QStringLiteral("request_id")).toString())
            question = value.toObject();
    }
    QJsonObject chosen;
    for (const QJsonValue& value : question.value(QStringLiteral("options")).toArray()) {
        if (value.toObject().value(QStringLiteral("option_id")).toString() == optionID)
            chosen = value.toObject();
    }
    if (chosen.isEmpty() || chosen.value(QStringLiteral("binding_token")) != event.value(QStringLiteral("binding_token"))
        || chosen.value(QStringLiteral("write_signature")) != event.value(QStringLiteral("write_signature")))
        return { std::nullopt, QStringLiteral("the event answers with no option of the question") };
    const QDateTime start = QDateTime::fromString(chosen.value(QStringLiteral("field_value")).toString(), Qt::ISODate);
    if (!start.isValid())
        return { std::nullopt, QStringLiteral("the chosen option holds no time") };

    QJsonArray steps;
    for (const QJsonValue& value : workflow.value(QStringLiteral("steps")).toArray()) {
        QJsonObject step = value.toObject();
        if (step.value(QStringLiteral("id")).toString() == question.value(QStringLiteral("step_id")).toString()) {
            QJsonObject arguments = step.value(QStringLiteral("arguments")).toObject();
            arguments.insert(QStringLiteral("start_date"), isoText(start));
            arguments.insert(QStringLiteral("end_date"), isoText(start.addSecs(3600)));
            step.insert(QStringLiteral("arguments"), arguments);
            step.insert(QStringLiteral("fields"), arguments);
            step.insert(QStringLiteral("status"), QStringLiteral("ready"));
            step.insert(QStringLiteral("needs_clarification"), false);
            step.insert(QStringLiteral("is_dispatchable"), true);
            step.insert(QStringLiteral("decision"), QStringLiteral("auto"));
            step.insert(QStringLiteral("unresolved_fields"), QJsonArray {});
            QJsonArray candidates = step.value(QStringLiteral("route_candidates")).toArray();
            for (qsizetype index = 0; index < candidates.size(); ++index) {
                QJsonObject routed = candidates[index].toObject();
                routed.insert(QStringLiteral("arguments"), arguments);
                candidates[index] = routed;
            }
            step.insert(QStringLiteral("route_candidates"), candidates);
        }
        QJsonObject bound = step.value(QStringLiteral("destination_binding")).toObject();
        bound.insert(QStringLiteral("plan_version"), planVersion);
        step.insert(QStringLiteral("destination_binding"), bound);
        steps.append(step);
    }
    workflow.insert(QStringLiteral("steps"), steps);
    workflow.insert(QStringLiteral("resolution_requests"), QJsonArray {});
    workflow.insert(QStringLiteral("dispatchable_step_count"), steps.size());
    workflow.insert(QStringLiteral("plan_version"), planVersion);
    return { workflow, {} };
}

} // namespace

QStringList scenarios()
{
    return { QLatin1String(eventAndNote), QLatin1String(pageThenNote) };
}

QDateTime optionStart(const QDateTime& requestedAt, const QString& zone, int option)
{
    const QTimeZone timeZone(zone.toUtf8());
    const Option& chosen = kOptions[size_t(std::clamp(option, 1, int(kOptions.size())) - 1)];
    const QDate tomorrow = requestedAt.toTimeZone(timeZone).date().addDays(1);
    return QDateTime(tomorrow, QTime(chosen.hour, chosen.minute), timeZone);
}

Made firstWorkflow(const QString& scenario, const QJsonObject& request, const QString& runID, const QString& planID,
    const QString& catalogFingerprint, const Titles& titles)
{
    if (scenario == QLatin1String(eventAndNote))
        return eventAndNoteWorkflow(request, runID, planID, catalogFingerprint, titles);
    if (scenario == QLatin1String(pageThenNote))
        return pageThenNoteWorkflow(request, catalogFingerprint);
    return { std::nullopt, QStringLiteral("no contract plan scenario ") + scenario };
}

Made answeredWorkflow(const QString& scenario, QJsonObject basePlan, const QJsonObject& event, qint64 planVersion)
{
    if (event.value(QStringLiteral("event_kind")).toString() != QLatin1String("select_option"))
        return { std::nullopt, QStringLiteral("the scenario answers only a chosen option") };
    if (scenario == QLatin1String(eventAndNote))
        return answeredEventAndNote(std::move(basePlan), event, planVersion);
    return { std::nullopt, QStringLiteral("no contract plan scenario ") + scenario };
}

} // namespace venkal::testing::contract_workflow_plans
