#include "voice-workflows/plan/voice_workflow_resolution_event.h"

#include "voice-workflows/plan/voice_workflow_plan_coding.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"

namespace venkal {

using namespace plan_coding;

namespace {

VoiceWorkflowResolutionEvent commonEvent(const VoiceWorkflowResolutionRequest& request,
    VoiceWorkflowResolutionEventKind kind, const VoiceWorkflowBasePlanSnapshot& basePlan)
{
    VoiceWorkflowResolutionEvent event;
    event.runID = request.runID.value_or(QString());
    event.planID = request.planID.value_or(QString());
    event.requestID = request.id;
    event.stepID = request.stepID;
    event.basePlanVersion = request.planVersion ? *request.planVersion
                                                : basePlan.integerValue(QStringLiteral("plan_version")).value_or(1);
    event.catalogFingerprint = request.catalogFingerprint ? *request.catalogFingerprint : basePlan.catalogFingerprint();
    event.eventKind = kind;
    event.field = request.field;
    event.valueFormat = request.valueFormat;
    event.basePlan = basePlan;
    return event;
}

} // namespace

VoiceWorkflowResolutionEvent VoiceWorkflowResolutionEvent::selecting(const VoiceWorkflowResolutionRequest& request,
    const VoiceWorkflowResolutionOption& option, const VoiceWorkflowBasePlanSnapshot& basePlan)
{
    VoiceWorkflowResolutionEvent event = commonEvent(request, VoiceWorkflowResolutionEventKind::selectOption, basePlan);
    event.optionID = option.optionID;
    event.bindingToken = option.bindingToken;
    event.writeSignature = option.writeSignature;
    return event;
}

VoiceWorkflowResolutionEvent VoiceWorkflowResolutionEvent::custom(
    const VoiceWorkflowResolutionRequest& request, const QString& text, const VoiceWorkflowBasePlanSnapshot& basePlan)
{
    VoiceWorkflowResolutionEvent event = commonEvent(request, VoiceWorkflowResolutionEventKind::submitCustom, basePlan);
    event.customText = text;
    return event;
}

VoiceWorkflowResolutionEvent VoiceWorkflowResolutionEvent::control(const VoiceWorkflowResolutionRequest& request,
    VoiceWorkflowResolutionEventKind kind, const VoiceWorkflowBasePlanSnapshot& basePlan)
{
    return commonEvent(request, kind, basePlan);
}

OrderedJsonObject VoiceWorkflowResolutionEvent::encode() const
{
    OrderedJsonObject out = envelope();
    out.insert(QStringLiteral("base_plan"), basePlan.encode());
    return out;
}

QByteArray VoiceWorkflowResolutionEvent::toJson() const
{
    QByteArray out = envelope().toJson();
    out.chop(1); // the envelope's closing brace; the base plan comes last
    out.append(",\"base_plan\":");
    basePlan.value.writeJson(out);
    out.append('}');
    return out;
}

OrderedJsonObject VoiceWorkflowResolutionEvent::envelope() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("schema_version"), QJsonValue(QLatin1String(kVoiceWorkflowResolutionEventSchema)));
    out.insert(QStringLiteral("run_id"), QJsonValue(runID));
    out.insert(QStringLiteral("plan_id"), QJsonValue(planID));
    out.insert(QStringLiteral("request_id"), QJsonValue(requestID));
    out.insert(QStringLiteral("step_id"), QJsonValue(stepID));
    out.insert(QStringLiteral("base_plan_version"), QJsonValue(basePlanVersion));
    out.insert(QStringLiteral("catalog_fingerprint"), QJsonValue(catalogFingerprint));
    out.insert(QStringLiteral("event_kind"), rawJson(eventKind));
    insertPresent(out, QStringLiteral("option_id"), optionID);
    insertPresent(out, QStringLiteral("binding_token"), bindingToken);
    insertPresent(out, QStringLiteral("write_signature"), writeSignature);
    insertPresent(out, QStringLiteral("custom_text"), customText);
    insertPresent(out, QStringLiteral("field"), field);
    insertPresent(out, QStringLiteral("value_format"), valueFormat);
    return out;
}

OrderedJsonObject VoiceWorkflowRevisionContext::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("clarification_id"), QJsonValue(clarificationID));
    insertPresent(out, QStringLiteral("step_id"), stepID);
    insertPresent(out, QStringLiteral("field"), field);
    out.insert(QStringLiteral("question"), QJsonValue(question));
    out.insert(QStringLiteral("answer"), QJsonValue(answer));
    out.insert(QStringLiteral("answer_source"), QJsonValue(answerSource));
    insertPresent(out, QStringLiteral("resolution_mode"), resolutionMode);
    insertPresent(out, QStringLiteral("value_format"), valueFormat);
    out.insert(QStringLiteral("base_plan_version"), QJsonValue(basePlanVersion));
    return out;
}

size_t qHash(const VoiceWorkflowRevisionContext& c, size_t seed)
{
    seed = qHashMulti(seed, c.clarificationID, c.question, c.answer, c.answerSource, c.basePlanVersion);
    for (const auto* text : { &c.stepID, &c.field, &c.resolutionMode, &c.valueFormat })
        seed = hashOptional(*text, seed);
    return seed;
}

} // namespace venkal
