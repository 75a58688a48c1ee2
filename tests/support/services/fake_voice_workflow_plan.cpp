#include "tests/support/services/fake_voice_workflow_plan.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QUuid>

namespace venkal::testing {

namespace {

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

} // namespace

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
        QStringLiteral("confirmation_status"), QStringLiteral("validate_confirmation") };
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
        { QStringLiteral("plan"), [this](const Call& call) { return plan(call); } },
    };
    m_backend.setFunctionAnswer(QStringLiteral("voice_workflow_plan"),
        [this](const VenkalFakeBackend::FunctionCall& call, const VenkalFakeBackend::Admission& admission) {
            return answer(call, admission);
        });
}

FakeVoiceWorkflowPlan::~FakeVoiceWorkflowPlan()
{
    m_backend.setFunctionAnswer(QStringLiteral("voice_workflow_plan"), {});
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
    m_log << QStringLiteral("%1 %2 -> %3%4%5")
                 .arg(call.operation.isEmpty() ? QStringLiteral("(no operation)") : call.operation,
                     call.clientMutationID.value_or(QStringLiteral("-")),
                     call.status ? QString::number(call.status) : QStringLiteral("(no answer)"),
                     call.replayed ? QStringLiteral(" [replayed]") : QString(),
                     call.scripted ? QStringLiteral(" [scripted]") : QString());
}

LoopbackHttpResponse FakeVoiceWorkflowPlan::answer(
    const VenkalFakeBackend::FunctionCall& functionCall, const VenkalFakeBackend::Admission& admission)
{
    Call call;
    call.test = functionCall.test;
    call.accountID = admission.accountID;
    const QJsonDocument document = QJsonDocument::fromJson(functionCall.request.body);
    call.body = document.object();
    call.operation = call.body.value(QStringLiteral("operation")).toString();
    if (!call.body.contains(QStringLiteral("operation")) && call.body.value(QStringLiteral("entry_point")).isString())
        call.operation = QStringLiteral("plan");
    if (const QJsonValue id = call.body.value(QStringLiteral("client_mutation_id")); id.isString())
        call.clientMutationID = id.toString();

    std::optional<Script> script;
    if (auto& queue = m_scripts[call.operation]; !queue.empty()) {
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
    const bool planning = call.operation == QLatin1String("plan");
    if (call.body.isEmpty() || !call.body.value(QStringLiteral("entry_point")).isString()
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
    return { 200, plan.toObject() };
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

FakeVoiceWorkflowPlan::Answer FakeVoiceWorkflowPlan::plan(const Call&)
{
    if (plans.empty())
        return { 404, errorBody(QStringLiteral("no_scripted_plan")) };
    QJsonObject next = std::move(plans.front());
    plans.pop_front();
    return { 200, next };
}

} // namespace venkal::testing
