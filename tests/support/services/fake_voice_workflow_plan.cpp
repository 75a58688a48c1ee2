#include "tests/support/services/fake_voice_workflow_plan.h"

#include "tests/support/services/fake_content_action_plans.h"
#include "tests/support/services/fake_contract_workflow_plans.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <utility>

namespace venkal::testing {

namespace {

// The hour a reminder whose day is left open was said for.
constexpr int kOpenDayHour = 15;

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject errorBody(const QString& code, const QString& error = {})
{
    QJsonObject body { { QStringLiteral("error_code"), code } };
    if (!error.isEmpty())
        body.insert(QStringLiteral("error"), error);
    return body;
}

// The backend's receipt signature: opaque to the client, but of the shape it checks.
QString signatureOf(const QJsonObject& receipt)
{
    return FakeVoiceWorkflowPlan::digest("fake-receipt-key" + compact(receipt));
}

// The "Authorization" value with everything after the scheme hidden.
QString redacted(const std::optional<QByteArray>& authorization)
{
    if (!authorization)
        return QStringLiteral("(no authorization)");
    const QString value = QString::fromUtf8(*authorization);
    const qsizetype space = value.indexOf(QLatin1Char(' '));
    return (space < 0 ? QStringLiteral("[redacted]") : value.left(space) + QStringLiteral(" [redacted]"));
}

// The parts of a multipart/form-data body, in order; false when the body is not one.
struct FormPart {
    QString name;
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray value;
};

std::optional<QList<FormPart>> formParts(const QByteArray& contentType, const QByteArray& body)
{
    static const QRegularExpression boundaryPattern(QStringLiteral("boundary=([^;]+)"));
    const auto match = boundaryPattern.match(QString::fromLatin1(contentType));
    if (!contentType.startsWith("multipart/form-data") || !match.hasMatch())
        return std::nullopt;
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    if (!body.startsWith(delimiter + "\r\n") || !body.endsWith(delimiter + "--\r\n"))
        return std::nullopt;
    QList<FormPart> parts;
    qsizetype at = delimiter.size() + 2;
    const QByteArray separator = "\r\n" + delimiter;
    while (at < body.size()) {
        const qsizetype end = body.indexOf(separator, at);
        if (end < 0)
            return std::nullopt;
        const QByteArray part = body.mid(at, end - at);
        const qsizetype headersEnd = part.indexOf("\r\n\r\n");
        if (headersEnd < 0)
            return std::nullopt;
        FormPart parsed;
        for (const QByteArray& line : part.left(headersEnd).split('\n')) {
            const QByteArray header = line.trimmed();
            if (header.startsWith("Content-Disposition: form-data; ")) {
                static const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
                static const QRegularExpression file(QStringLiteral("filename=\"([^\"]*)\""));
                const QString text = QString::fromUtf8(header);
                parsed.name = name.match(text).captured(1);
                if (const auto found = file.match(text); found.hasMatch())
                    parsed.fileName = found.captured(1);
            } else if (header.startsWith("Content-Type: ")) {
                parsed.contentType = header.mid(14);
            }
        }
        parsed.value = part.mid(headersEnd + 4);
        parts.append(parsed);
        at = end + separator.size();
        if (body.mid(at, 2) == "--")
            break;
        at += 2;
    }
    return parts;
}

// The connection a planning backend would choose for an outcome of the connector kind: the
// first enabled, ready one of the request's capability snapshot (a JSON text in a recording's
// form) with a default target.
std::optional<QJsonObject> readyConnection(const QJsonValue& snapshot, const QString& connectorKind)
{
    const QJsonObject object = snapshot.isString() ? QJsonDocument::fromJson(snapshot.toString().toUtf8()).object() : snapshot.toObject();
    for (const QJsonValue& value : object.value(QStringLiteral("connections")).toArray()) {
        const QJsonObject connection = value.toObject();
        if (connection.value(QStringLiteral("connector_kind")).toString() == connectorKind
            && connection.value(QStringLiteral("enabled")).toBool()
            && connection.value(QStringLiteral("availability")).toString() == QLatin1String("ready")
            && connection.value(QStringLiteral("default_target_token")).isString())
            return connection;
    }
    return std::nullopt;
}

// The reviewed profile an outcome is planned with, by what it writes into.
struct PlannedProfile {
    const char* outcomeKind;
    const char* profileID;
    const char* connectorID;
    const char* connectorKind;
    const char* schemaFingerprint;
    const char* toolName;
    const char* readToolName;
    const char* objectIDPath;
    QStringList verifiedFields;
};

const PlannedProfile& vaultNoteProfile()
{
    static const PlannedProfile profile { "note", "obsidian.create_note.v1", "obsidian", "obsidian_vault", "obsidian-note-schema-1",
        "obsidian.create_note", "obsidian.read_note", "path", { QStringLiteral("title"), QStringLiteral("content") } };
    return profile;
}

const PlannedProfile& reminderProfile()
{
    static const PlannedProfile profile { "reminder", "apple_reminders.create_reminder.v1", "apple_reminders", "apple_reminders",
        "apple-reminders-schema-1", "apple_reminders.create_reminder", "apple_reminders.read_reminder", "id",
        { QStringLiteral("title"), QStringLiteral("due_datetime") } };
    return profile;
}

const PlannedProfile& calendarEventProfile()
{
    static const PlannedProfile profile { "calendar_event", "apple_calendar.create_event.v1", "apple_calendar", "apple_calendar",
        "apple-calendar-schema-1", "apple_calendar.create_event", "apple_calendar.read_event", "id",
        { QStringLiteral("title"), QStringLiteral("start_date"), QStringLiteral("end_date") } };
    return profile;
}

const PlannedProfile& notesAppProfile()
{
    static const PlannedProfile profile { "note", "apple_notes.create_note.v1", "apple_notes", "apple_notes", "apple-notes-schema-1",
        "apple_notes.create_note", "apple_notes.read_note", "id", { QStringLiteral("title"), QStringLiteral("content") } };
    return profile;
}

const PlannedProfile& mailDraftProfile()
{
    static const PlannedProfile profile { "draft", "apple_mail.create_draft.v1", "apple_mail", "apple_mail", "apple-mail-schema-1",
        "apple_mail.create_draft", "apple_mail.read_draft", "id", { QStringLiteral("subject"), QStringLiteral("body") } };
    return profile;
}

// The argument a field the user edits is written as, by the profile: the backend projects the
// kind's fields onto the app's arguments, which do not always share their names.
QString projectedFieldName(const QString& profileID, const QString& field)
{
    static const struct {
        const PlannedProfile& profile;
        const char* field;
        const char* argument;
    } renamed[] = {
        { reminderProfile(), "item", "title" },
        { reminderProfile(), "due", "due_datetime" },
        { notesAppProfile(), "body", "content" },
        { vaultNoteProfile(), "body", "content" },
    };
    for (const auto& rename : renamed) {
        if (profileID == QLatin1String(rename.profile.profileID) && field == QLatin1String(rename.field))
            return QLatin1String(rename.argument);
    }
    return field;
}

// The app an outcome is offered into: the connection's instance and destination revision as
// the snapshot sent them, the reviewed profile, and the target (the connection's default unless
// named).
QJsonObject offeredApp(const PlannedProfile& profile, const QJsonObject& connection, const QJsonValue& target)
{
    const QJsonValue instance = connection.value(QStringLiteral("connector_instance_id"));
    const QJsonValue revision = connection.value(QStringLiteral("destination_revision"));
    return QJsonObject { { QStringLiteral("profile_id"), QLatin1String(profile.profileID) },
        { QStringLiteral("connector_id"), QLatin1String(profile.connectorID) },
        { QStringLiteral("display_name_key"), QLatin1String(profile.connectorID) },
        { QStringLiteral("connector_kind"), QLatin1String(profile.connectorKind) }, { QStringLiteral("connector_instance_id"), instance },
        { QStringLiteral("schema_fingerprint"), QLatin1String(profile.schemaFingerprint) },
        { QStringLiteral("tool_name"), QLatin1String(profile.toolName) }, { QStringLiteral("capability_revision"), revision },
        { QStringLiteral("destination_revision"), revision }, { QStringLiteral("execution_location"), QStringLiteral("macos") },
        { QStringLiteral("target_token"), target }, { QStringLiteral("read_tool_name"), QLatin1String(profile.readToolName) },
        { QStringLiteral("object_id_path"), QLatin1String(profile.objectIDPath) },
        { QStringLiteral("read_object_id_argument"), QLatin1String(profile.objectIDPath) },
        { QStringLiteral("verified_fields"), QJsonArray::fromStringList(profile.verifiedFields) },
        { QStringLiteral("success_evidence"), QStringLiteral("readback") }, { QStringLiteral("routing_source"), QStringLiteral("default") } };
}

// What a confirmation freezes of an offered app.
QJsonObject frozenApp(const QJsonObject& app)
{
    QJsonObject frozen;
    for (const char* key : { "profile_id", "connector_id", "connector_kind", "connector_instance_id", "tool_name", "schema_fingerprint",
             "destination_revision", "target_token", "capability_revision", "execution_location", "read_tool_name",
             "object_id_path", "read_object_id_argument", "verified_fields", "success_evidence" })
        frozen.insert(QLatin1String(key), app.value(QLatin1String(key)));
    return frozen;
}

// One ready outcome into the connection, as a preview plan's outcome and as the confirmed
// outcome a confirmation freezes from it: both name the connection's instance, destination
// revision and default target exactly as the snapshot sent them, and the reviewed profile. The
// preview's fields are the kind's own (`canonical`, what the client validates), its projection
// the profile's arguments (`projected`, what is written). Effect keys are the plan's own, as a
// server mints them: a program keeps an effect's receipt by its key, so a key seen before is an
// effect done before and is never written again.
std::pair<QJsonObject, QJsonObject> plannedOutcome(const PlannedProfile& profile, const QJsonObject& connection, const QString& planID,
    const QString& id, const QJsonObject& canonicalValues, const QJsonObject& projected, const QString& quote, int segment)
{
    const QJsonObject app = offeredApp(profile, connection, connection.value(QStringLiteral("default_target_token")));
    QJsonObject canonical;
    for (auto field = canonicalValues.constBegin(); field != canonicalValues.constEnd(); ++field) {
        canonical.insert(field.key(),
            QJsonObject { { QStringLiteral("value"), field.value() }, { QStringLiteral("origin"), QStringLiteral("explicit_source") },
                { QStringLiteral("source_refs"), QJsonArray {} } });
    }
    const QJsonObject outcome { { QStringLiteral("outcome_id"), id }, { QStringLiteral("kind"), QLatin1String(profile.outcomeKind) },
        { QStringLiteral("source_refs"),
            QJsonArray { QJsonObject { { QStringLiteral("segment_ids"), QJsonArray { QStringLiteral("s%1").arg(segment) } },
                { QStringLiteral("quote"), quote }, { QStringLiteral("role"), QStringLiteral("request") } } } },
        { QStringLiteral("canonical_fields"), canonical }, { QStringLiteral("selected_app"), app },
        { QStringLiteral("app_alternatives"), QJsonArray {} }, { QStringLiteral("projected_fields"), projected },
        { QStringLiteral("validation"),
            QJsonObject { { QStringLiteral("state"), QStringLiteral("ready") }, { QStringLiteral("missing_fields"), QJsonArray {} },
                { QStringLiteral("invalid_fields"), QJsonArray {} } } },
        { QStringLiteral("availability"),
            QJsonObject { { QStringLiteral("state"), QStringLiteral("ready") }, { QStringLiteral("action"), QJsonValue() },
                { QStringLiteral("reason"), QJsonValue() } } } };
    QJsonObject frozen = frozenApp(app);
    frozen.insert(QStringLiteral("outcome_id"), id);
    frozen.insert(QStringLiteral("kind"), QLatin1String(profile.outcomeKind));
    frozen.insert(QStringLiteral("projected_fields"), projected);
    frozen.insert(QStringLiteral("effect_key"), QStringLiteral("effect-%1-%2").arg(planID, id));
    return { outcome, frozen };
}

// An outcome that waits for its app to be connected: its fields as planned, no app chosen, and
// the app's connection as the one way to make it.
QJsonObject awaitingConnectionOutcome(const PlannedProfile& profile, const QString& id, const QJsonObject& canonicalValues,
    const QJsonObject& projected, const QString& quote, int segment, const QString& instance)
{
    QJsonObject canonical;
    for (auto field = canonicalValues.constBegin(); field != canonicalValues.constEnd(); ++field) {
        canonical.insert(field.key(),
            QJsonObject { { QStringLiteral("value"), field.value() }, { QStringLiteral("origin"), QStringLiteral("explicit_source") },
                { QStringLiteral("source_refs"), QJsonArray {} } });
    }
    return QJsonObject { { QStringLiteral("outcome_id"), id }, { QStringLiteral("kind"), QLatin1String(profile.outcomeKind) },
        { QStringLiteral("source_refs"),
            QJsonArray { QJsonObject { { QStringLiteral("segment_ids"), QJsonArray { QStringLiteral("s%1").arg(segment) } },
                { QStringLiteral("quote"), quote }, { QStringLiteral("role"), QStringLiteral("request") } } } },
        { QStringLiteral("canonical_fields"), canonical }, { QStringLiteral("app_alternatives"), QJsonArray {} },
        { QStringLiteral("projected_fields"), projected },
        { QStringLiteral("validation"),
            QJsonObject { { QStringLiteral("state"), QStringLiteral("ready") }, { QStringLiteral("missing_fields"), QJsonArray {} },
                { QStringLiteral("invalid_fields"), QJsonArray {} } } },
        { QStringLiteral("availability"),
            QJsonObject { { QStringLiteral("state"), QStringLiteral("connect_required") },
                { QStringLiteral("action"), QStringLiteral("connect_app") },
                { QStringLiteral("reason"), QStringLiteral("connector_not_connected") },
                { QStringLiteral("recovery_options"),
                    QJsonArray { QJsonObject { { QStringLiteral("connector_id"), QLatin1String(profile.connectorID) },
                        { QStringLiteral("connector_instance_id"), instance.isEmpty() ? QJsonValue() : QJsonValue(instance) },
                        { QStringLiteral("action"), QStringLiteral("connect_app") } } } } } } };
}

QJsonObject textValue(const QString& text)
{
    return QJsonObject { { QStringLiteral("type"), QStringLiteral("text") }, { QStringLiteral("text"), text } };
}

// Where and when the request was made: its "current_time_zone" and the moment of its
// "current_datetime" there (this machine's zone, and now, for what it leaves out).
QDateTime requestMoment(const QJsonObject& body, const QDateTime& now)
{
    QTimeZone zone(body.value(QStringLiteral("current_time_zone")).toString().toUtf8());
    if (!zone.isValid())
        zone = QTimeZone::systemTimeZone();
    QDateTime instant = QDateTime::fromString(body.value(QStringLiteral("current_datetime")).toString(), Qt::ISODate);
    if (!instant.isValid())
        instant = now;
    return instant.toTimeZone(zone);
}

// `time` on `day` in `zone`, with its offset, as an instant's "iso8601".
QString instantText(const QDate& day, QTime time, const QTimeZone& zone)
{
    const QDateTime at(day, time, zone);
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
}

// The "workflow" of a plan without steps, as the planner answers what it cannot write.
QJsonObject stepsFreeWorkflow()
{
    return QJsonObject { { QStringLiteral("plan_version"), 1 }, { QStringLiteral("catalog_fingerprint"), QString() },
        { QStringLiteral("terminal_decision"), QStringLiteral("no_action") },
        { QStringLiteral("terminal_reason"), QStringLiteral("Nothing to write.") },
        { QStringLiteral("mode"), QStringLiteral("none") }, { QStringLiteral("summary"), QString() },
        { QStringLiteral("requires_confirmation"), false }, { QStringLiteral("step_count"), 0 },
        { QStringLiteral("dispatchable_step_count"), 0 }, { QStringLiteral("steps"), QJsonArray() },
        { QStringLiteral("continuation_steps"), QJsonArray() }, { QStringLiteral("resolution_requests"), QJsonArray() },
        { QStringLiteral("has_more_steps"), false },
        { QStringLiteral("semantic_contract_version"), QStringLiteral("venkal.voice-quick-command-semantics.v8") },
        { QStringLiteral("outcome_contract_version"), QStringLiteral("venkal.voice-command.v2") } };
}

} // namespace

FakeVoiceWorkflowPlan::Script FakeVoiceWorkflowPlan::Script::redirect(const QUrl& target)
{
    Script script;
    script.redirectTo = target;
    return script;
}

FakeVoiceWorkflowPlan::Script FakeVoiceWorkflowPlan::Script::error(int status, const QString& code, const QString& error)
{
    Script script;
    script.status = status;
    script.body = compact(errorBody(code, error));
    return script;
}

FakeVoiceWorkflowPlan::Script FakeVoiceWorkflowPlan::Script::raw(int status, const QByteArray& body)
{
    Script script;
    script.status = status;
    script.body = body;
    return script;
}

FakeVoiceWorkflowPlan::Script FakeVoiceWorkflowPlan::Script::edited(std::function<void(QJsonObject& body)> edit)
{
    Script script;
    script.edit = std::move(edit);
    return script;
}

FakeVoiceWorkflowPlan::Script FakeVoiceWorkflowPlan::Script::delayed(std::chrono::milliseconds delay)
{
    Script script;
    script.delay = delay;
    return script;
}

FakeVoiceWorkflowPlan::Script FakeVoiceWorkflowPlan::Script::dropped()
{
    Script script;
    script.dropAfterReading = true;
    return script;
}

FakeVoiceWorkflowPlan::Script FakeVoiceWorkflowPlan::Script::held()
{
    Script script;
    script.hold = true;
    return script;
}

const QStringList& FakeVoiceWorkflowPlan::operations()
{
    static const QStringList names { QStringLiteral("requalify_preview"), QStringLiteral("prepare_request_correction"),
        QStringLiteral("accept_request_correction"), QStringLiteral("confirm_preview"),
        QStringLiteral("confirmation_status"), QStringLiteral("validate_confirmation"), QStringLiteral("create_preview"),
        QStringLiteral("list_preference_options"), QStringLiteral("resolve") };
    return names;
}

const QStringList& FakeVoiceWorkflowPlan::entryPoints()
{
    static const QStringList names { QStringLiteral("voice_quick_command"), QStringLiteral("content_actions") };
    return names;
}

QString FakeVoiceWorkflowPlan::digest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

FakeVoiceWorkflowPlan::FakeVoiceWorkflowPlan(VenkalFakeBackend& backend) : m_backend(backend)
{
    m_operations = {
        { QStringLiteral("requalify_preview"), [this](const Call& call) { return requalify(call); } },
        { QStringLiteral("prepare_request_correction"), [this](const Call& call) { return prepareCorrection(call); } },
        { QStringLiteral("accept_request_correction"), [this](const Call& call) { return acceptCorrection(call); } },
        { QStringLiteral("confirm_preview"), [this](const Call& call) { return confirm(call); } },
        { QStringLiteral("confirmation_status"), [this](const Call& call) { return confirmationStatus(call); } },
        { QStringLiteral("validate_confirmation"), [this](const Call& call) { return validateConfirmation(call); } },
        { QStringLiteral("create_preview"), [this](const Call& call) { return createPreview(call); } },
        { QStringLiteral("list_preference_options"), [this](const Call& call) { return listPreferenceOptions(call); } },
        { QStringLiteral("resolve"), [this](const Call& call) { return resolve(call); } },
    };
    for (const QString& entryPoint : entryPoints())
        m_operations.emplace(QStringLiteral("plan:") + entryPoint, [this](const Call& call) { return planRequest(call); });
    m_backend.setFunctionAnswer(QStringLiteral("voice_workflow_plan"),
        [this](const VenkalFakeBackend::FunctionCall& call, const VenkalFakeBackend::Admission& admission) {
            return answer(call, admission);
        });
}

FakeVoiceWorkflowPlan::~FakeVoiceWorkflowPlan()
{
    m_backend.setFunctionAnswer(QStringLiteral("voice_workflow_plan"), {});
}

std::optional<FakeVoiceWorkflowPlan::Script> FakeVoiceWorkflowPlan::castScriptNamed(const QString& name)
{
    static const struct {
        const char* name;
        int status;
        const char* code;
    } refusals[] = {
        { "unauthorized", 401, "unauthorized" },
        { "access_denied", 403, "access_denied" },
        { "upgrade_required", 426, "voice_workflow_client_upgrade_required" },
        { "rate_limited", 429, "voice_workflow_rate_limited" },
        { "unavailable", 503, "voice_command_preview_unavailable" },
        { "server_error", 500, "internal_error" },
        { "no_notes_app", 422, "no_ready_notes_app" },
    };
    if (name == QLatin1String("held"))
        return Script::held();
    for (const auto& refusal : refusals) {
        if (name == QLatin1String(refusal.name))
            return Script::error(refusal.status, QLatin1String(refusal.code));
    }
    return std::nullopt;
}

void FakeVoiceWorkflowPlan::enqueue(const QString& operation, Script script)
{
    m_scripts[operation].push_back(std::move(script));
}

QList<FakeVoiceWorkflowPlan::Call> FakeVoiceWorkflowPlan::callsOf(const QString& operation) const
{
    QList<Call> matching;
    for (const Call& call : m_calls) {
        if (call.operation == operation)
            matching.append(call);
    }
    return matching;
}

QDateTime FakeVoiceWorkflowPlan::now() const
{
    return m_backend.clock ? m_backend.clock() : QDateTime::currentDateTimeUtc();
}

void FakeVoiceWorkflowPlan::record(const Call& call)
{
    m_calls.append(call);
    m_rawLog << QStringLiteral("POST %1 %2 %3")
                    .arg(call.test ? QStringLiteral("/voice_workflow_plan_test") : QStringLiteral("/voice_workflow_plan"),
                        call.authorization, QString::fromUtf8(call.rawBody));
    m_log << QStringLiteral("%1 %2 -> %3%4%5")
                 .arg(call.operation.isEmpty() ? QStringLiteral("(no operation)") : call.operation,
                     call.clientMutationID.value_or(QStringLiteral("-")),
                     call.status ? QString::number(call.status) : QStringLiteral("(no answer)"),
                     call.replayed ? QStringLiteral(" [replayed]") : QString(),
                     call.scripted ? QStringLiteral(" [scripted]") : QString());
    Q_EMIT requestLogged(m_log.last());
}

LoopbackHttpResponse FakeVoiceWorkflowPlan::answer(
    const VenkalFakeBackend::FunctionCall& functionCall, const VenkalFakeBackend::Admission& admission)
{
    Call call;
    call.test = functionCall.test;
    call.accountID = admission.accountID;
    call.rawBody = functionCall.request.body;
    call.authorization = redacted(functionCall.request.header("Authorization"));
    if (const auto parts = formParts(functionCall.request.header("Content-Type").value_or(QByteArray()), call.rawBody)) {
        call.multipart = true;
        for (const FormPart& part : *parts) {
            if (part.fileName) {
                call.fileFieldName = part.name;
                call.fileName = *part.fileName;
                call.fileContentType = part.contentType;
                call.fileBytes = part.value;
                continue;
            }
            if (!call.fileFieldName.isEmpty())
                m_violations << QStringLiteral("a form field after the file part: ") + part.name;
            call.formFieldNames << part.name;
            const QString value = QString::fromUtf8(part.value);
            if (part.name == QLatin1String("client_capabilities"))
                call.body.insert(part.name, QJsonDocument::fromJson(part.value).array());
            else
                call.body.insert(part.name, value);
        }
    } else {
        call.body = QJsonDocument::fromJson(call.rawBody).object();
    }
    call.operation = call.body.value(QStringLiteral("operation")).toString();
    if (call.operation.isEmpty() && call.body.contains(QStringLiteral("resolution_event")))
        call.operation = QStringLiteral("resolve");
    else if (call.operation.isEmpty() && call.body.contains(QStringLiteral("entry_point")))
        call.operation = QStringLiteral("plan:") + call.body.value(QStringLiteral("entry_point")).toString();
    if (const QJsonValue id = call.body.value(QStringLiteral("client_mutation_id")); id.isString())
        call.clientMutationID = id.toString();

    std::optional<Script> script;
    const bool castPlanning = call.operation == QLatin1String("create_preview") && !call.multipart
        && call.body.value(QStringLiteral("entry_point")).toString() == QLatin1String("content_cast");
    if (castPlanning && !castScripts.empty()) {
        script = std::move(castScripts.front());
        castScripts.pop_front();
    } else if (auto& queue = m_scripts[call.operation]; !queue.empty()) {
        script = std::move(queue.front());
        queue.pop_front();
    }
    if (script && script->hold) {
        script->hold = false;
        return m_backend.holdFunctionAnswer([this, call, script] { return respond(call, script); });
    }
    return respond(call, script);
}

LoopbackHttpResponse FakeVoiceWorkflowPlan::respond(Call call, const std::optional<Script>& script)
{
    call.scripted = script.has_value();
    // The operations that change something on the backend are idempotent; a status query is not.
    const bool idempotent = call.operation != QLatin1String("confirmation_status");
    const QString replayKey = idempotent && call.clientMutationID
        ? call.accountID + QLatin1Char('/') + call.operation + QLatin1Char('/') + *call.clientMutationID
        : QString();
    if (!replayKey.isEmpty() && !script) {
        if (const auto answered = m_answered.find(replayKey); answered != m_answered.end()) {
            call.replayed = true;
            call.status = answered->second.status;
            record(call);
            return answered->second;
        }
    }

    Answer made;
    const auto operation = m_operations.find(call.operation);
    const bool planning = call.operation == QLatin1String("resolve") || call.operation.startsWith(QLatin1String("plan:"));
    if (planning)
        checkPlanningBody(call);
    if (call.operation.startsWith(QLatin1String("plan:")) && operation == m_operations.end())
        made = { 400, errorBody(QStringLiteral("unsupported_entry_point")) };
    else if (call.body.isEmpty() || !call.body.value(QStringLiteral("entry_point")).isString()
        || (!planning && !call.body.value(QStringLiteral("client_capabilities")).isArray()))
        made = { 400, errorBody(QStringLiteral("invalid_request"), QStringLiteral("The request body is not a preview request.")) };
    else if (operation == m_operations.end())
        made = { 400, errorBody(QStringLiteral("unsupported_operation")) };
    else
        made = operation->second(call);

    LoopbackHttpResponse response;
    response.headers.emplaceBack("Content-Type", "application/json");
    response.status = made.status;
    if (script && script->edit)
        script->edit(made.body);
    response.body = compact(made.body);
    if (script && script->status)
        response.status = *script->status;
    if (script && script->body)
        response.body = *script->body;
    if (script && script->redirectTo) {
        response.status = 307;
        response.body.clear();
        response.headers.emplaceBack("Location", script->redirectTo->toEncoded());
    }
    call.status = response.status;
    // What the backend did stands, even when its answer never reaches the client.
    if (!replayKey.isEmpty() && response.status >= 200 && response.status <= 299)
        m_answered[replayKey] = response;
    if (script && script->dropAfterReading) {
        call.status = 0;
        record(call);
        response.raw = QByteArray();
        return response;
    }
    if (script && script->delay.count() > 0) {
        const QByteArray framed = response.body;
        response.chunkSize = int(framed.size() / 2 + 120);
        response.chunkDelay = script->delay;
    }
    record(call);
    return response;
}

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::requalify(const Call& call)
{
    const QJsonValue plan = call.body.value(QStringLiteral("preview_plan"));
    if (!plan.isObject() || !call.clientMutationID)
        return { 400, errorBody(QStringLiteral("invalid_request")) };
    // A new version of the same plan, as the planning backend answers.
    QJsonObject requalified = plan.toObject();
    requalified.insert(QStringLiteral("version"), requalified.value(QStringLiteral("version")).toInteger() + 1);
    const QString planID = requalified.value(QStringLiteral("plan_id")).toString();
    const auto awaiting = m_awaitingReminders.find(planID);
    const std::optional<QJsonObject> list
        = readyConnection(call.body.value(QStringLiteral("capability_snapshot")), QStringLiteral("apple_reminders"));
    if (awaiting == m_awaitingReminders.end() || !list)
        return { 200, requalified };
    // The task list is connected now: each waiting reminder is planned into it, and the plan,
    // whole again, is confirmed in its own order.
    QJsonArray outcomes = requalified.value(QStringLiteral("outcomes")).toArray();
    QJsonArray confirmed;
    qsizetype ready = 0;
    for (qsizetype index = 0; index < outcomes.size(); ++index) {
        const QString id = outcomes.at(index).toObject().value(QStringLiteral("outcome_id")).toString();
        if (const auto reminder = awaiting->second.find(id); reminder != awaiting->second.end()) {
            const AwaitingReminder& made = reminder->second;
            auto [outcome, frozen]
                = plannedOutcome(reminderProfile(), *list, planID, id, made.canonical, made.projected, made.quote, made.segment);
            // A cast's item keeps what asked for it: a cast's plan whose item names none is refused.
            const QJsonValue basis = outcomes.at(index).toObject().value(QStringLiteral("intent_basis"));
            if (!basis.isUndefined())
                outcome.insert(QStringLiteral("intent_basis"), basis);
            outcomes.replace(index, outcome);
            confirmed.append(frozen);
        } else {
            for (const QJsonValue& frozen : std::as_const(confirmedOutcomes)) {
                if (frozen.toObject().value(QStringLiteral("outcome_id")).toString() == id)
                    confirmed.append(frozen);
            }
        }
        if (outcomes.at(index).toObject().value(QStringLiteral("availability")).toObject().value(QStringLiteral("state")).toString()
            == QLatin1String("ready"))
            ++ready;
    }
    m_awaitingReminders.erase(awaiting);
    confirmedOutcomes = confirmed;
    requalified.insert(QStringLiteral("outcomes"), outcomes);
    requalified.insert(QStringLiteral("state"), QStringLiteral("ready_for_confirmation"));
    requalified.insert(QStringLiteral("confirmation_allowed"), true);
    requalified.insert(QStringLiteral("summary"),
        QJsonObject { { QStringLiteral("active_count"), outcomes.size() }, { QStringLiteral("ready_count"), ready },
            { QStringLiteral("attention_count"), outcomes.size() - ready } });
    return { 200, requalified };
}

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::prepareCorrection(const Call& call)
{
    const QJsonValue base = call.body.value(QStringLiteral("preview_plan"));
    const QString text = call.body.value(QStringLiteral("correction_text")).toString();
    if (!base.isObject() || !call.clientMutationID || text.trimmed().isEmpty())
        return { 400, errorBody(QStringLiteral("invalid_request")) };
    QJsonObject candidate = base.toObject();
    candidate.insert(QStringLiteral("version"), candidate.value(QStringLiteral("version")).toInteger() + 1);
    const qint64 issued = now().toSecsSinceEpoch();
    QJsonObject receipt { { QStringLiteral("key_id"), QStringLiteral("fake-correction-key") },
        { QStringLiteral("base_digest"), digest(compact(base.toObject())) },
        { QStringLiteral("candidate_digest"), digest(compact(candidate)) },
        { QStringLiteral("client_mutation_id"), *call.clientMutationID },
        { QStringLiteral("account_scope_digest"), digest(call.accountID.toUtf8()) },
        { QStringLiteral("environment"), environment(call) }, { QStringLiteral("issued_at"), issued },
        { QStringLiteral("expires_at"), issued + 1800 } };
    receipt.insert(QStringLiteral("signature"), signatureOf(receipt));
    return { 200, QJsonObject { { QStringLiteral("candidate"), candidate }, { QStringLiteral("receipt"), receipt } } };
}

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::acceptCorrection(const Call& call)
{
    const QJsonObject candidate = call.body.value(QStringLiteral("correction_candidate")).toObject();
    const QJsonObject receipt = call.body.value(QStringLiteral("correction_receipt")).toObject();
    const QJsonObject base = call.body.value(QStringLiteral("preview_plan")).toObject();
    if (candidate.isEmpty() || receipt.isEmpty() || base.isEmpty())
        return { 400, errorBody(QStringLiteral("invalid_request")) };
    if (receipt.value(QStringLiteral("candidate_digest")).toString() != digest(compact(candidate))
        || receipt.value(QStringLiteral("base_digest")).toString() != digest(compact(base))
        || receipt.value(QStringLiteral("account_scope_digest")).toString() != digest(call.accountID.toUtf8()))
        return { 409, errorBody(QStringLiteral("request_correction_stale"), QStringLiteral("The preview changed.")) };
    return { 200, candidate };
}

QJsonArray FakeVoiceWorkflowPlan::withMutations(const QJsonArray& planned, const QJsonArray& mutations) const
{
    QJsonArray outcomes = planned;
    const auto indexOf = [&outcomes](const QJsonValue& id) -> qsizetype {
        for (qsizetype index = 0; index < outcomes.size(); ++index) {
            if (outcomes.at(index).toObject().value(QStringLiteral("outcome_id")) == id)
                return index;
        }
        return -1;
    };
    for (const QJsonValue& value : mutations) {
        const QJsonObject mutation = value.toObject();
        const QString operation = mutation.value(QStringLiteral("operation")).toString();
        const qsizetype index = indexOf(mutation.value(QStringLiteral("outcome_id")));
        if (index < 0)
            continue;
        if (operation == QLatin1String("remove_outcome")) {
            outcomes.removeAt(index);
            continue;
        }
        QJsonObject outcome = outcomes.at(index).toObject();
        const auto openDay = m_openDueZones.find(outcome.value(QStringLiteral("outcome_id")).toString());
        if (operation == QLatin1String("set_date") && openDay != m_openDueZones.end()) {
            // The day chosen for the time that was said.
            const QDate day = QDate::fromString(mutation.value(QStringLiteral("value")).toObject().value(QStringLiteral("text")).toString(), Qt::ISODate);
            QJsonObject projected = outcome.value(QStringLiteral("projected_fields")).toObject();
            if (day.isValid())
                projected.insert(QStringLiteral("due_datetime"),
                    QJsonObject { { QStringLiteral("type"), QStringLiteral("instant") },
                        { QStringLiteral("iso8601"), instantText(day, QTime(kOpenDayHour, 0), openDay->second) } });
            outcome.insert(QStringLiteral("projected_fields"), projected);
        } else if (operation == QLatin1String("set_field") || operation == QLatin1String("set_date")) {
            QJsonObject projected = outcome.value(QStringLiteral("projected_fields")).toObject();
            const QString field = projectedFieldName(
                outcome.value(QStringLiteral("profile_id")).toString(), mutation.value(QStringLiteral("field_name")).toString());
            if (mutation.value(QStringLiteral("value")).isObject())
                projected.insert(field, mutation.value(QStringLiteral("value")));
            else
                projected.remove(field);
            outcome.insert(QStringLiteral("projected_fields"), projected);
        } else if (operation == QLatin1String("select_target")) {
            outcome.insert(QStringLiteral("target_token"), mutation.value(QStringLiteral("target_token")));
        } else if (operation == QLatin1String("select_app")) {
            // An app offered at planning brings its own binding; its target is the one chosen.
            const QString connector = mutation.value(QStringLiteral("connector_id")).toString();
            const QJsonObject alternative
                = appAlternatives.value(outcome.value(QStringLiteral("outcome_id")).toString()).value(connector).toObject();
            for (auto it = alternative.constBegin(); it != alternative.constEnd(); ++it)
                outcome.insert(it.key(), it.value());
            outcome.insert(QStringLiteral("connector_id"), connector);
            if (mutation.contains(QStringLiteral("connector_instance_id")))
                outcome.insert(QStringLiteral("connector_instance_id"), mutation.value(QStringLiteral("connector_instance_id")));
            if (mutation.value(QStringLiteral("target_token")).isString())
                outcome.insert(QStringLiteral("target_token"), mutation.value(QStringLiteral("target_token")));
        }
        outcomes.replace(index, outcome);
    }
    return outcomes;
}

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::confirm(const Call& call)
{
    const QJsonObject plan = call.body.value(QStringLiteral("preview_plan")).toObject();
    const QString planID = call.body.value(QStringLiteral("plan_id")).toString();
    if (plan.isEmpty() || planID.isEmpty() || !call.clientMutationID || !call.body.value(QStringLiteral("mutations")).isArray())
        return { 400, errorBody(QStringLiteral("invalid_request")) };
    const qint64 version = plan.value(QStringLiteral("version")).toInteger();
    if (planID != plan.value(QStringLiteral("plan_id")).toString()
        || call.body.value(QStringLiteral("base_version")).toInteger(-1) != version)
        return { 409, errorBody(QStringLiteral("preview_stale"), QStringLiteral("The preview changed.")) };

    const bool cast = call.body.value(QStringLiteral("entry_point")).toString() == QLatin1String("content_cast");
    const QJsonArray confirmedOutcomes = appliesSentMutations
        ? withMutations(this->confirmedOutcomes, call.body.value(QStringLiteral("mutations")).toArray())
        : this->confirmedOutcomes;
    const QDateTime instant = now();
    const qint64 issued = instant.toSecsSinceEpoch();
    QJsonArray orderedIDs;
    QJsonArray bindings;
    for (const QJsonValue& value : confirmedOutcomes) {
        const QJsonObject outcome = value.toObject();
        orderedIDs.append(outcome.value(QStringLiteral("outcome_id")));
        QJsonObject binding;
        for (const char* key : { "outcome_id", "profile_id", "connector_id", "connector_instance_id", "tool_name",
                 "schema_fingerprint", "destination_revision", "target_token", "capability_revision", "effect_key" }) {
            if (outcome.contains(QLatin1String(key)))
                binding.insert(QLatin1String(key), outcome.value(QLatin1String(key)));
        }
        binding.insert(QStringLiteral("projection_digest"),
            digest(compact(outcome.value(QStringLiteral("projected_fields")).toObject())));
        bindings.append(binding);
    }
    QJsonObject receipt { { QStringLiteral("version"),
                              cast ? QStringLiteral("venkal.vurevov-uzed.preview-receipt.v1")
                                   : QStringLiteral("venkal.voice-command.preview-receipt.v1") },
        { QStringLiteral("algorithm"), QStringLiteral("HMAC-SHA256") }, { QStringLiteral("key_id"), QStringLiteral("fake-key-1") },
        { QStringLiteral("account_scope_digest"), digest(call.accountID.toUtf8()) },
        { QStringLiteral("environment"), environment(call) }, { QStringLiteral("plan_id"), planID },
        { QStringLiteral("preview_version"), version }, { QStringLiteral("plan_digest"), digest(compact(plan)) },
        { QStringLiteral("ordered_outcome_ids"), orderedIDs }, { QStringLiteral("bindings"), bindings },
        { QStringLiteral("issued_at"), issued }, { QStringLiteral("expires_at"), issued + 1800 } };
    if (cast)
        receipt.insert(QStringLiteral("policy_scope"), QStringLiteral("content_cast_preview_v1"));
    receipt.insert(QStringLiteral("signature"), signatureOf(receipt));
    QJsonObject confirmed { { QStringLiteral("contract"), confirmedContract },
        { QStringLiteral("run_id"), plan.value(QStringLiteral("run_id")) }, { QStringLiteral("plan_id"), planID },
        { QStringLiteral("preview_version"), version }, { QStringLiteral("plan_digest"), digest(compact(plan)) },
        { QStringLiteral("confirmed_at"), instant.toUTC().toString(Qt::ISODate) },
        { QStringLiteral("outcomes"), confirmedOutcomes }, { QStringLiteral("confirmation_receipt"), receipt },
        { QStringLiteral("server_time"), double(instant.toMSecsSinceEpoch()) / 1000.0 } };
    if (cast)
        confirmed.insert(QStringLiteral("policy_scope"), QStringLiteral("content_cast_preview_v1"));
    m_acceptedConfirmations.insert(planID + QLatin1Char('/') + *call.clientMutationID);
    return { 200, confirmed };
}

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::confirmationStatus(const Call& call)
{
    const QString planID = call.body.value(QStringLiteral("plan_id")).toString();
    if (planID.isEmpty() || !call.clientMutationID)
        return { 400, errorBody(QStringLiteral("invalid_request")) };
    return { 200,
        QJsonObject { { QStringLiteral("accepted"),
            m_acceptedConfirmations.contains(planID + QLatin1Char('/') + *call.clientMutationID) } } };
}

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::validateConfirmation(const Call& call)
{
    if (!call.body.value(QStringLiteral("confirmed_plan")).isObject())
        return { 400, errorBody(QStringLiteral("invalid_request")) };
    return { 200,
        QJsonObject { { QStringLiteral("valid"), confirmationValid },
            { QStringLiteral("server_time"), double(now().toMSecsSinceEpoch()) / 1000.0 } } };
}

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::listPreferenceOptions(const Call& call)
{
    const QJsonValue snapshot = call.body.value(QStringLiteral("capability_snapshot"));
    if (!snapshot.isObject())
        return { 400, errorBody(QStringLiteral("invalid_request")) };
    QJsonArray options;
    if (preferenceOptions) {
        options = *preferenceOptions;
    } else {
        for (const QJsonValue& value : snapshot.toObject().value(QStringLiteral("connections")).toArray()) {
            const QJsonObject connection = value.toObject();
            if (!connection.value(QStringLiteral("enabled")).toBool())
                continue;
            const QString kind = connection.value(QStringLiteral("connector_kind")).toString();
            for (const QJsonValue& manifest : connection.value(QStringLiteral("operation_manifests")).toArray()) {
                const QString outcomeKind = manifest.toObject().value(QStringLiteral("outcome_kind")).toString();
                for (const QJsonValue& token : connection.value(QStringLiteral("target_tokens")).toArray()) {
                    options.append(QJsonObject { { QStringLiteral("outcome_kind"), outcomeKind },
                        { QStringLiteral("profile_id"), kind + QLatin1Char('.') + outcomeKind },
                        { QStringLiteral("connector_id"), kind },
                        { QStringLiteral("connector_instance_id"), connection.value(QStringLiteral("connector_instance_id")) },
                        { QStringLiteral("capability_revision"), connection.value(QStringLiteral("destination_revision")) },
                        { QStringLiteral("target_token"), token } });
                }
            }
        }
    }
    return { 200, QJsonObject { { QStringLiteral("contract"), QStringLiteral("venkal.voice-command.preference-options.v1") },
                      { QStringLiteral("options"), options } } };
}

void FakeVoiceWorkflowPlan::checkPlanningBody(const Call& call)
{
    for (auto it = call.body.constBegin(); it != call.body.constEnd(); ++it) {
        if (it.value().isNull())
            m_violations << QStringLiteral("%1: \"%2\" is null").arg(call.operation, it.key());
    }
    if (!call.body.value(QStringLiteral("tool_catalog")).isArray())
        m_violations << call.operation + QStringLiteral(": no \"tool_catalog\"");
    for (const char* key : { "interface_language", "current_datetime", "current_time_zone", "current_locale" }) {
        if (!call.body.value(QLatin1String(key)).isString())
            m_violations << call.operation + QStringLiteral(": no \"%1\"").arg(QLatin1String(key));
    }
    if (call.operation != QLatin1String("resolve"))
        return;
    for (const char* key : { "command", "source_text", "revision_context", "client_capabilities" }) {
        if (call.body.contains(QLatin1String(key)))
            m_violations << QStringLiteral("resolve: carries \"%1\"").arg(QLatin1String(key));
    }
}

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::createPreview(const Call& call)
{
    const QString runID = call.body.value(QStringLiteral("run_id")).toString();
    if (runID.isEmpty())
        return { 400, errorBody(QStringLiteral("invalid_request")) };
    if (call.multipart && (call.fileFieldName != QLatin1String("audio") || call.fileBytes.isEmpty()))
        return { 400, errorBody(QStringLiteral("missing_audio")) };
    Answer planned;
    if (!vaultNoteTitles.isEmpty() || !reminderTitles.isEmpty() || !appNoteTitles.isEmpty() || !mailDraftSubjects.isEmpty()
        || !eventTitles.isEmpty()) {
        planned = plannedPreview(call, runID);
    } else if (createdPreview.isEmpty()) {
        return { 503, errorBody(QStringLiteral("voice_command_preview_unavailable")) };
    } else {
        planned.body = createdPreview;
        planned.body.insert(QStringLiteral("run_id"), runID);
    }
    // A cast's plan names the source and instruction it was made for, as the request sent them,
    // and each of its items what asked for it (the request, unless the plan says otherwise); a
    // plan given whole keeps a context of its own.
    const bool cast = !call.multipart && call.body.value(QStringLiteral("entry_point")).toString() == QLatin1String("content_cast");
    if (planned.status == 200 && cast && !planned.body.contains(QStringLiteral("cast_context"))) {
        QJsonObject context { { QStringLiteral("policy"), QStringLiteral("content_cast_preview_v1") } };
        for (const char* key : { "source_revision", "instruction_revision", "source_text", "user_instruction" })
            context.insert(QLatin1String(key), call.body.value(QLatin1String(key)).toString());
        planned.body.insert(QStringLiteral("cast_context"), context);
        QJsonArray outcomes = planned.body.value(QStringLiteral("outcomes")).toArray();
        for (qsizetype index = 0; index < outcomes.size(); ++index) {
            QJsonObject outcome = outcomes.at(index).toObject();
            if (!outcome.contains(QStringLiteral("intent_basis")))
                outcome.insert(QStringLiteral("intent_basis"), QStringLiteral("explicit_request"));
            outcomes.replace(index, outcome);
        }
        planned.body.insert(QStringLiteral("outcomes"), outcomes);
    }
    return planned;
}

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::plannedPreview(const Call& call, const QString& runID)
{
    const QJsonValue snapshot = call.body.value(QStringLiteral("capability_snapshot"));
    QJsonArray outcomes;
    QJsonArray confirmed;
    QStringList said;
    const QString planID = QStringLiteral("plan-vault-notes-%1").arg(++m_planCount);
    QMap<QString, QJsonObject> offered;
    qsizetype waiting = 0;
    m_openDueZones.clear();
    if (!reminderTitles.isEmpty()) {
        const std::optional<QJsonObject> list = readyConnection(snapshot, QStringLiteral("apple_reminders"));
        if (!list && !remindersAwaitConnection)
            return { 422, errorBody(QStringLiteral("no_ready_reminders"), QStringLiteral("The capability snapshot offers no ready task list.")) };
        const QDateTime made = requestMoment(call.body, now());
        const QTimeZone dueZone = remindersDueZone.isEmpty() ? made.timeZone() : QTimeZone(remindersDueZone);
        const QString due = instantText(remindersDueDay.isValid() ? remindersDueDay : made.date().addDays(1), QTime(9, 0), dueZone);
        for (const QString& title : reminderTitles) {
            const QJsonObject dueValue { { QStringLiteral("type"), QStringLiteral("instant") }, { QStringLiteral("iso8601"), due } };
            QJsonObject canonical { { QStringLiteral("item"), textValue(title) }, { QStringLiteral("due"), dueValue } };
            QJsonObject projected { { QStringLiteral("title"), textValue(title) }, { QStringLiteral("due_datetime"), dueValue } };
            if (remindersDayOpen) {
                canonical.remove(QStringLiteral("due"));
                projected.remove(QStringLiteral("due_datetime"));
            }
            const QString quote = QStringLiteral("remind me to ") + title.toLower()
                + (remindersDayOpen ? QStringLiteral(" at three") : QStringLiteral(" tomorrow"));
            const QString id = QStringLiteral("reminder-%1").arg(outcomes.size() + 1);
            const int segment = int(outcomes.size()) + 1;
            said.append(quote);
            if (!list) {
                outcomes.append(awaitingConnectionOutcome(reminderProfile(), id, canonical, projected, quote, segment, remindersAwaitInstance));
                m_awaitingReminders[planID][id] = AwaitingReminder { canonical, projected, quote, segment };
                ++waiting;
                continue;
            }
            auto [outcome, frozen] = plannedOutcome(reminderProfile(), *list, planID, id, canonical, projected, quote, segment);
            // The list's other targets are offered beside its default one.
            QJsonArray others;
            for (const QJsonValue& token : list->value(QStringLiteral("target_tokens")).toArray()) {
                if (token != list->value(QStringLiteral("default_target_token")))
                    others.append(offeredApp(reminderProfile(), *list, token));
            }
            outcome.insert(QStringLiteral("app_alternatives"), others);
            if (remindersDayOpen) {
                // The time was said, the day was not: the user picks it among the next two.
                outcome.insert(QStringLiteral("validation"),
                    QJsonObject { { QStringLiteral("state"), QStringLiteral("needs_input") },
                        { QStringLiteral("missing_fields"), QJsonArray { QStringLiteral("due") } },
                        { QStringLiteral("invalid_fields"), QJsonArray {} } });
                outcome.insert(QStringLiteral("temporal_clarification"),
                    QJsonObject { { QStringLiteral("due"),
                                      QJsonObject { { QStringLiteral("hour"), kOpenDayHour }, { QStringLiteral("minute"), 0 },
                                          { QStringLiteral("timezone"), QString::fromUtf8(made.timeZone().id()) },
                                          { QStringLiteral("source_refs"), QJsonArray {} } } },
                        { QStringLiteral("reference_now"), made.toOffsetFromUtc(made.offsetFromUtc()).toString(Qt::ISODate) },
                        { QStringLiteral("date_choices"),
                            QJsonArray { made.date().addDays(1).toString(Qt::ISODate), made.date().addDays(2).toString(Qt::ISODate) } } });
                m_openDueZones[id] = made.timeZone();
                ++waiting;
            }
            outcomes.append(outcome);
            confirmed.append(frozen);
        }
    }
    if (!vaultNoteTitles.isEmpty()) {
        const std::optional<QJsonObject> vault = readyConnection(snapshot, QStringLiteral("obsidian_vault"));
        if (!vault)
            return { 422, errorBody(QStringLiteral("no_ready_vault"), QStringLiteral("The capability snapshot offers no ready vault.")) };
        // A ready Notes app is offered beside the vault, written with its own arguments.
        const std::optional<QJsonObject> notesApp = readyConnection(snapshot, QLatin1String(notesAppProfile().connectorKind));
        for (qsizetype index = 0; index < vaultNoteTitles.size(); ++index) {
            const QString& title = vaultNoteTitles[index];
            const QString id = QStringLiteral("note-%1").arg(index + 1);
            // The note's body is the vault's "content" argument, as it is the Notes app's.
            const QJsonObject canonical { { QStringLiteral("title"), textValue(title) }, { QStringLiteral("body"), textValue(title + QLatin1Char('.')) } };
            const QJsonObject projected { { QStringLiteral("title"), textValue(title) }, { QStringLiteral("content"), textValue(title + QLatin1Char('.')) } };
            auto [outcome, frozen] = plannedOutcome(vaultNoteProfile(), *vault, planID, id, canonical, projected, title, int(outcomes.size()) + 1);
            if (notesApp) {
                const QJsonObject offer = offeredApp(notesAppProfile(), *notesApp, notesApp->value(QStringLiteral("default_target_token")));
                outcome.insert(QStringLiteral("app_alternatives"), QJsonArray { offer });
                QJsonObject moved = frozenApp(offer);
                moved.insert(QStringLiteral("projected_fields"),
                    QJsonObject { { QStringLiteral("title"), textValue(title) }, { QStringLiteral("content"), textValue(title + QLatin1Char('.')) } });
                offered.insert(id, QJsonObject { { QLatin1String(notesAppProfile().connectorID), moved } });
            }
            outcomes.append(outcome);
            confirmed.append(frozen);
            said.append(title);
        }
    }
    if (!appNoteTitles.isEmpty()) {
        const std::optional<QJsonObject> notesApp = readyConnection(snapshot, QLatin1String(notesAppProfile().connectorKind));
        if (!notesApp)
            return { 422, errorBody(QStringLiteral("no_ready_notes_app"), QStringLiteral("The capability snapshot offers no ready notes app.")) };
        for (qsizetype index = 0; index < appNoteTitles.size(); ++index) {
            const QString& title = appNoteTitles[index];
            const QJsonObject canonical { { QStringLiteral("title"), textValue(title) }, { QStringLiteral("body"), textValue(title + QLatin1Char('.')) } };
            const QJsonObject projected { { QStringLiteral("title"), textValue(title) }, { QStringLiteral("content"), textValue(title + QLatin1Char('.')) } };
            const auto [outcome, frozen] = plannedOutcome(notesAppProfile(), *notesApp, planID, QStringLiteral("app-note-%1").arg(index + 1),
                canonical, projected, title, int(outcomes.size()) + 1);
            outcomes.append(outcome);
            confirmed.append(frozen);
            said.append(title);
        }
    }
    if (!eventTitles.isEmpty()) {
        std::optional<QJsonObject> calendar = readyConnection(snapshot, QLatin1String(calendarEventProfile().connectorKind));
        if (!calendar)
            return { 422, errorBody(QStringLiteral("no_ready_calendar"), QStringLiteral("The capability snapshot offers no ready calendar.")) };
        if (eventsIntoOtherCalendar) {
            const QJsonValue defaultToken = calendar->value(QStringLiteral("default_target_token"));
            const QJsonArray tokens = calendar->value(QStringLiteral("target_tokens")).toArray();
            const auto other = std::find_if(tokens.begin(), tokens.end(), [&](const QJsonValue& token) { return token != defaultToken; });
            if (other == tokens.end())
                return { 422, errorBody(QStringLiteral("no_other_calendar"), QStringLiteral("The capability snapshot offers one calendar only.")) };
            calendar->insert(QStringLiteral("default_target_token"), *other);
        }
        const QDateTime made = requestMoment(call.body, now());
        // The event's zone is one the time-zone database lists, as a planner names it: a machine
        // set to "Etc/UTC" has one the panel does not take.
        const QByteArray madeZone = eventsZone.isEmpty() ? made.timeZone().id() : eventsZone;
        const QString zone = QTimeZone::isTimeZoneIdAvailable(madeZone) ? QString::fromUtf8(madeZone) : QStringLiteral("Europe/Berlin");
        const QTimeZone clock = eventsZone.isEmpty() ? made.timeZone() : QTimeZone(eventsZone);
        for (qsizetype index = 0; index < eventTitles.size(); ++index) {
            const QString& title = eventTitles[index];
            const QDate day = eventsDays.value(index, made.date().addDays(1));
            const QJsonObject start { { QStringLiteral("type"), QStringLiteral("instant") },
                { QStringLiteral("iso8601"), instantText(day, QTime(10, 0), clock) } };
            const QTime ends = eventsDurationMinutes > 0 ? QTime(10, 0).addSecs(eventsDurationMinutes * 60) : QTime(11, 0);
            const QJsonObject end { { QStringLiteral("type"), QStringLiteral("instant") },
                { QStringLiteral("iso8601"), instantText(day, ends, clock) } };
            const QJsonObject canonical { { QStringLiteral("subject"), textValue(title) }, { QStringLiteral("start"), start },
                { QStringLiteral("end"), end }, { QStringLiteral("timezone"), textValue(zone) } };
            QJsonObject projected { { QStringLiteral("title"), textValue(title) }, { QStringLiteral("start_date"), start },
                { QStringLiteral("end_date"), end }, { QStringLiteral("time_zone"), textValue(zone) } };
            if (eventsDurationMinutes > 0) {
                projected.remove(QStringLiteral("end_date"));
                projected.insert(QStringLiteral("duration_minutes"), textValue(QString::number(eventsDurationMinutes)));
            }
            const auto [outcome, frozen] = plannedOutcome(calendarEventProfile(), *calendar, planID, QStringLiteral("event-%1").arg(index + 1),
                canonical, projected, title, int(outcomes.size()) + 1);
            outcomes.append(outcome);
            confirmed.append(frozen);
            said.append(title);
        }
    }
    if (!mailDraftSubjects.isEmpty()) {
        const std::optional<QJsonObject> mail = readyConnection(snapshot, QLatin1String(mailDraftProfile().connectorKind));
        if (!mail)
            return { 422, errorBody(QStringLiteral("no_ready_mail"), QStringLiteral("The capability snapshot offers no ready mail account.")) };
        for (qsizetype index = 0; index < mailDraftSubjects.size(); ++index) {
            const QString& subject = mailDraftSubjects[index];
            const QJsonObject fields { { QStringLiteral("subject"), textValue(subject) }, { QStringLiteral("body"), textValue(subject + QLatin1Char('.')) } };
            const auto [outcome, frozen] = plannedOutcome(mailDraftProfile(), *mail, planID, QStringLiteral("draft-%1").arg(index + 1),
                fields, fields, subject, int(outcomes.size()) + 1);
            outcomes.append(outcome);
            confirmed.append(frozen);
            said.append(subject);
        }
    }
    confirmedOutcomes = confirmed;
    appAlternatives = offered;
    return { 200,
        QJsonObject { { QStringLiteral("contract"), QStringLiteral("venkal.voice-command.preview.v1") },
            { QStringLiteral("run_id"), runID }, { QStringLiteral("plan_id"), planID }, { QStringLiteral("version"), 1 },
            { QStringLiteral("state"), m_openDueZones.empty() ? QStringLiteral("ready_for_confirmation") : QStringLiteral("needs_input") },
            { QStringLiteral("outcomes"), outcomes }, { QStringLiteral("attention_items"), QJsonArray {} },
            { QStringLiteral("summary"),
                QJsonObject { { QStringLiteral("active_count"), outcomes.size() },
                    { QStringLiteral("ready_count"), outcomes.size() - waiting }, { QStringLiteral("attention_count"), waiting } } },
            { QStringLiteral("confirmation_allowed"), outcomes.size() > waiting },
            { QStringLiteral("source_inputs"),
                QJsonArray { QJsonObject { { QStringLiteral("input_id"), QStringLiteral("in-1") },
                    { QStringLiteral("origin"), QStringLiteral("original") },
                    { QStringLiteral("text"), said.join(QStringLiteral(" and ")) } } } } } };
}

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::planRequest(const Call& call)
{
    if (!plans.empty()) {
        QJsonObject next = std::move(plans.front());
        plans.pop_front();
        return { 200, next };
    }
    const QString entryPoint = call.body.value(QStringLiteral("entry_point")).toString();
    const auto chosen = workflowsByEntryPoint.find(entryPoint);
    QJsonObject workflow = chosen == workflowsByEntryPoint.end() ? stepsFreeWorkflow() : chosen->second;
    const QString fingerprint
        = digest(QJsonDocument(call.body.value(QStringLiteral("tool_catalog")).toArray()).toJson(QJsonDocument::Compact));
    const QString runID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const QString planID = QStringLiteral("plan-%1").arg(m_planCount + 1);
    if (!contentActionScenario.isEmpty() && entryPoint == QLatin1String("content_actions")) {
        content_action_plans::Answer made = content_action_plans::answer(contentActionScenario, call.body, fingerprint, contentActionTitles);
        if (made.status != 200 || !made.body.value(QStringLiteral("workflow")).isObject())
            return { made.status, made.body };
        QJsonObject planned = made.body.value(QStringLiteral("workflow")).toObject();
        planned.insert(QStringLiteral("plan_version"), 1);
        planned.insert(QStringLiteral("catalog_fingerprint"), fingerprint);
        made.body.insert(QStringLiteral("workflow"), planned);
        made.body.insert(QStringLiteral("run_id"), runID);
        made.body.insert(QStringLiteral("plan_id"), planID);
        ++m_planCount;
        m_planVersions[planID] = 1;
        return { 200, made.body };
    }
    if (!contractScenario.isEmpty() && entryPoint == QLatin1String("voice_quick_command")) {
        contract_workflow_plans::Made made
            = contract_workflow_plans::firstWorkflow(contractScenario, call.body, runID, planID, fingerprint, contractTitles);
        if (!made.workflow)
            return { 422, errorBody(QStringLiteral("voice_workflow_plan_failed"), made.error) };
        workflow = std::move(*made.workflow);
    }
    workflow.insert(QStringLiteral("plan_version"), 1);
    workflow.insert(QStringLiteral("catalog_fingerprint"), fingerprint);
    ++m_planCount;
    m_planVersions[planID] = 1;
    const QJsonValue words = call.body.contains(QStringLiteral("transcript")) ? call.body.value(QStringLiteral("transcript"))
                                                                               : call.body.value(QStringLiteral("command"));
    return { 200,
        QJsonObject { { QStringLiteral("schema_version"), 2 }, { QStringLiteral("run_id"), runID },
            { QStringLiteral("plan_id"), planID }, { QStringLiteral("transcript"), words.toString() },
            { QStringLiteral("workflow"), workflow } } };
}

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::resolve(const Call& call)
{
    const QJsonObject event = call.body.value(QStringLiteral("resolution_event")).toObject();
    const QString planID = event.value(QStringLiteral("plan_id")).toString();
    const QString kind = event.value(QStringLiteral("event_kind")).toString();
    const qint64 baseVersion = event.value(QStringLiteral("base_plan_version")).toInteger(-1);
    QJsonObject workflow = event.value(QStringLiteral("base_plan")).toObject();
    static const QStringList kinds { QStringLiteral("select_option"), QStringLiteral("submit_custom"),
        QStringLiteral("cancel"), QStringLiteral("skip_optional_field"), QStringLiteral("remove_outcome") };
    if (planID.isEmpty() || workflow.isEmpty() || !kinds.contains(kind)
        || event.value(QStringLiteral("schema_version")).toString() != QLatin1String("venkal.voice-workflow-resolution-event.v1"))
        return { 400, errorBody(QStringLiteral("voice_workflow_resolution_invalid_event")) };
    if (const auto known = m_planVersions.find(planID); known != m_planVersions.end() && known->second != baseVersion)
        return { 409, QJsonObject { { QStringLiteral("error"), QStringLiteral("voice_workflow_resolution_stale") },
                          { QStringLiteral("message"), QStringLiteral("The plan changed.") }, { QStringLiteral("retryable"), false } } };
    if (kind == QLatin1String("cancel") || kind == QLatin1String("remove_outcome")) {
        const QJsonObject empty = stepsFreeWorkflow();
        for (auto it = empty.constBegin(); it != empty.constEnd(); ++it) {
            if (it.key() != QLatin1String("catalog_fingerprint") && !it.key().endsWith(QLatin1String("_contract_version")))
                workflow.insert(it.key(), it.value());
        }
    }
    if (!contractScenario.isEmpty() && kind == QLatin1String("select_option")) {
        contract_workflow_plans::Made made
            = contract_workflow_plans::answeredWorkflow(contractScenario, workflow, event, baseVersion + 1);
        if (!made.workflow)
            return { 400, errorBody(QStringLiteral("voice_workflow_resolution_invalid_event"), made.error) };
        workflow = std::move(*made.workflow);
    }
    workflow.insert(QStringLiteral("plan_version"), baseVersion + 1);
    m_planVersions[planID] = baseVersion + 1;
    return { 200,
        QJsonObject { { QStringLiteral("schema_version"), 2 }, { QStringLiteral("run_id"), event.value(QStringLiteral("run_id")) },
            { QStringLiteral("plan_id"), planID }, { QStringLiteral("transcript"), call.body.value(QStringLiteral("transcript")) },
            { QStringLiteral("workflow"), workflow } } };
}

} // namespace venkal::testing

#include "moc_fake_voice_workflow_plan.cpp"
