#include "voice-workflows/plan/voice_workflow_plan_response.h"

#include <QSet>

#include <algorithm>

namespace venkal {

using namespace plan_coding;
using json::readOptional;
using json::readOr;
using json::readRequiredNonNull;

namespace {

const QString kWorkflowKey = QStringLiteral("workflow");


JsonResult<QList<VoiceWorkflowPlanStep>> readSteps(const QJsonValue& value, const QString& path)
{
    return readList<VoiceWorkflowPlanStep>(value, path, VoiceWorkflowPlanStep::decode);
}

JsonResult<QList<VoiceWorkflowResolutionRequest>> readRequests(const QJsonValue& value, const QString& path)
{
    return readList<VoiceWorkflowResolutionRequest>(value, path, VoiceWorkflowResolutionRequest::decode);
}

template <class Record> JsonResult<Record> readV2Record(const QJsonValue& value, const QString& path)
{
    return Record::decode(value, path);
}

} // namespace

JsonResult<VoiceWorkflowIntentRoute> VoiceWorkflowIntentRoute::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(route, readRequiredNonNull(object, QStringLiteral("route"), path, json::readString));
    VENKAL_JSON_TRY(reason, readRequiredNonNull(object, QStringLiteral("reason"), path, json::readString));
    return VoiceWorkflowIntentRoute { route, reason };
}

JsonResult<VoiceWorkflowWorkflow> VoiceWorkflowWorkflow::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowWorkflow w;
    VENKAL_JSON_TRY(steps, readOr(object, QStringLiteral("steps"), path, readSteps, QList<VoiceWorkflowPlanStep>()));
    VENKAL_JSON_TRY(continuation,
        readOr(object, QStringLiteral("continuation_steps"), path, readSteps, QList<VoiceWorkflowPlanStep>()));
    VENKAL_JSON_TRY(terminalDecision, readOptional(object, QStringLiteral("terminal_decision"), path,
                                          json::readRawValue<VoiceWorkflowTerminalDecision>));
    VENKAL_JSON_TRY(terminalReason, readOptional(object, QStringLiteral("terminal_reason"), path, json::readString));
    if (terminalDecision) {
        static const char* const shape[] = { "mode", "summary", "terminal_reason", "requires_confirmation", "step_count",
            "dispatchable_step_count", "steps", "continuation_steps", "resolution_requests", "has_more_steps" };
        for (const char* key : shape) {
            if (!object.contains(QLatin1String(key)))
                return Unexpected { JsonDecodingError { JsonDecodingError::Kind::keyNotFound, path,
                    QStringLiteral("Incomplete Daved Irodedo terminal contract."), QLatin1String(key) } };
        }
        if (!terminalReason)
            return Unexpected { json::dataCorrupted(json::joinPath(path, QStringLiteral("terminal_reason")),
                QStringLiteral("Daved Irodedo terminal_reason must be a string.")) };
    }
    QSet<QString> ids;
    for (const QList<VoiceWorkflowPlanStep>* list : { &steps, &continuation }) {
        for (const VoiceWorkflowPlanStep& step : *list) {
            if (ids.contains(step.id))
                return Unexpected { json::dataCorrupted(json::joinPath(path, QStringLiteral("steps")),
                    QStringLiteral("Duplicate Daved Irodedo plan step id %1.").arg(step.id)) };
            ids.insert(step.id);
        }
    }
    w.steps = steps;
    w.continuationSteps = continuation;
    w.terminalDecision = terminalDecision;
    w.terminalReason = terminalReason;

    const qint64 dispatchable = std::count_if(steps.begin(), steps.end(), [](const auto& s) { return s.isDispatchable; });
    VENKAL_JSON_TRY(planVersion, readOr(object, QStringLiteral("plan_version"), path, json::readInt64, qint64(1)));
    VENKAL_JSON_TRY(catalog, readOr(object, QStringLiteral("catalog_fingerprint"), path, json::readString, QString()));
    VENKAL_JSON_TRY(planFingerprint, readOr(object, QStringLiteral("plan_fingerprint"), path, json::readString, QString()));
    VENKAL_JSON_TRY(mode, readOr(object, QStringLiteral("mode"), path, json::readRawValue<VoiceWorkflowPlanMode>, w.mode));
    VENKAL_JSON_TRY(summary, readOr(object, QStringLiteral("summary"), path, json::readString, QString()));
    VENKAL_JSON_TRY(reason, readOptional(object, QStringLiteral("reason"), path, json::readString));
    VENKAL_JSON_TRY(requiresConfirmation, readOr(object, QStringLiteral("requires_confirmation"), path, json::readBool, true));
    VENKAL_JSON_TRY(stepCount, readOr(object, QStringLiteral("step_count"), path, json::readInt64, qint64(steps.size())));
    VENKAL_JSON_TRY(dispatchableCount,
        readOr(object, QStringLiteral("dispatchable_step_count"), path, json::readInt64, dispatchable));
    VENKAL_JSON_TRY(requests, readOr(object, QStringLiteral("resolution_requests"), path, readRequests,
                                  QList<VoiceWorkflowResolutionRequest>()));
    VENKAL_JSON_TRY(detected, readOr(object, QStringLiteral("detected_step_count"), path, json::readInt64, stepCount));
    VENKAL_JSON_TRY(remaining, readOr(object, QStringLiteral("remaining_step_count"), path, json::readInt64, qint64(0)));
    VENKAL_JSON_TRY(hasMore, readOr(object, QStringLiteral("has_more_steps"), path, json::readBool, false));
    VENKAL_JSON_TRY(contract, readOptional(object, QStringLiteral("outcome_contract_version"), path, json::readString));
    VENKAL_JSON_TRY(removed, readOr(object, QStringLiteral("removed_outcome_ids"), path, json::readStringArray, QStringList()));
    VENKAL_JSON_TRY(order, readOr(object, QStringLiteral("outcome_order"), path, json::readStringArray, QStringList()));
    VENKAL_JSON_TRY(scopeTree,
        readOptional(object, QStringLiteral("scope_tree"), path, readV2Record<VoiceCommandV2ScopeTree>));
    VENKAL_JSON_TRY(bundle, readOptional(object, QStringLiteral("clarification_bundle"), path,
                                readV2Record<VoiceCommandV2ClarificationBundle>));
    VENKAL_JSON_TRY(overflow,
        readOptional(object, QStringLiteral("overflow_summary"), path, readV2Record<VoiceCommandV2OverflowSummary>));
    VENKAL_JSON_TRY(semantic, readOptional(object, QStringLiteral("semantic_contract_version"), path, json::readString));
    w.planVersion = planVersion;
    w.catalogFingerprint = catalog;
    w.planFingerprint = planFingerprint;
    w.mode = mode;
    w.summary = summary;
    w.reason = reason;
    w.requiresConfirmation = requiresConfirmation;
    w.stepCount = stepCount;
    w.dispatchableStepCount = dispatchableCount;
    w.resolutionRequests = requests;
    w.detectedStepCount = detected;
    w.remainingStepCount = remaining;
    w.hasMoreSteps = hasMore;
    w.outcomeContractVersion = contract;
    w.removedOutcomeIDs = removed;
    w.outcomeOrder = order;
    w.scopeTree = scopeTree;
    w.clarificationBundle = bundle;
    w.overflowSummary = overflow;
    w.semanticContractVersion = semantic;
    return w;
}

OrderedJsonObject VoiceWorkflowWorkflow::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("plan_version"), QJsonValue(planVersion));
    out.insert(QStringLiteral("catalog_fingerprint"), QJsonValue(catalogFingerprint));
    out.insert(QStringLiteral("plan_fingerprint"), QJsonValue(planFingerprint));
    out.insert(QStringLiteral("mode"), rawJson(mode));
    out.insert(QStringLiteral("summary"), QJsonValue(summary));
    insertPresent(out, QStringLiteral("reason"), reason);
    if (terminalDecision)
        out.insert(QStringLiteral("terminal_decision"), rawJson(*terminalDecision));
    insertPresent(out, QStringLiteral("terminal_reason"), terminalReason);
    out.insert(QStringLiteral("requires_confirmation"), QJsonValue(requiresConfirmation));
    out.insert(QStringLiteral("step_count"), QJsonValue(stepCount));
    out.insert(QStringLiteral("dispatchable_step_count"), QJsonValue(dispatchableStepCount));
    out.insert(QStringLiteral("steps"), encodedList(steps));
    out.insert(QStringLiteral("continuation_steps"), encodedList(continuationSteps));
    out.insert(QStringLiteral("resolution_requests"), encodedList(resolutionRequests));
    out.insert(QStringLiteral("detected_step_count"), QJsonValue(detectedStepCount));
    out.insert(QStringLiteral("remaining_step_count"), QJsonValue(remainingStepCount));
    out.insert(QStringLiteral("has_more_steps"), QJsonValue(hasMoreSteps));
    insertPresent(out, QStringLiteral("outcome_contract_version"), outcomeContractVersion);
    out.insert(QStringLiteral("removed_outcome_ids"), stringListJson(removedOutcomeIDs));
    out.insert(QStringLiteral("outcome_order"), stringListJson(outcomeOrder));
    if (scopeTree)
        out.insert(QStringLiteral("scope_tree"), scopeTree->encode());
    if (clarificationBundle)
        out.insert(QStringLiteral("clarification_bundle"), clarificationBundle->encode());
    if (overflowSummary)
        out.insert(QStringLiteral("overflow_summary"), overflowSummary->encode());
    insertPresent(out, QStringLiteral("semantic_contract_version"), semanticContractVersion);
    return out;
}

JsonResult<VoiceWorkflowPlanResponse> VoiceWorkflowPlanResponse::decode(const QByteArray& document)
{
    VENKAL_JSON_TRY(object, json::readUnicodeObjectDocument(document));
    return decode(object);
}

JsonResult<VoiceWorkflowPlanResponse> VoiceWorkflowPlanResponse::decode(const QJsonObject& object)
{
    const QString path;
    VoiceWorkflowPlanResponse r;
    VENKAL_JSON_TRY(schemaVersion, readRequiredNonNull(object, QStringLiteral("schema_version"), path, json::readInt64));
    if (schemaVersion != 2)
        return Unexpected { json::dataCorrupted(QStringLiteral("schema_version"),
            QStringLiteral("Unsupported Daved Irodedo plan schema version %1.").arg(schemaVersion)) };
    VENKAL_JSON_TRY(runID, readOptional(object, QStringLiteral("run_id"), path, json::readString));
    VENKAL_JSON_TRY(planID, readOptional(object, QStringLiteral("plan_id"), path, json::readString));
    VENKAL_JSON_TRY(transcript, readRequiredNonNull(object, QStringLiteral("transcript"), path, json::readString));
    VENKAL_JSON_TRY(inputMode, readOptional(object, QStringLiteral("input_mode"), path, json::readString));
    VENKAL_JSON_TRY(inputLanguage, readOptional(object, QStringLiteral("input_language"), path, json::readString));
    VENKAL_JSON_TRY(confidence, readOptional(object, QStringLiteral("input_language_confidence"), path, json::readDouble));
    VENKAL_JSON_TRY(source, readOptional(object, QStringLiteral("classification_source"), path, json::readString));
    VENKAL_JSON_TRY(tree, readRequiredNonNull(object, kWorkflowKey, path, VoiceWorkflowJSONValue::decode));
    VENKAL_JSON_TRY(workflow, readRequiredNonNull(object, kWorkflowKey, path, VoiceWorkflowWorkflow::decode));
    VENKAL_JSON_TRY(timing, readOptional(object, QStringLiteral("timing_ms"), path,
                                accountRecordReader<FirebaseBackendTiming>(FirebaseBackendTiming::decode)));
    VENKAL_JSON_TRY(model, readOptional(object, QStringLiteral("model"), path,
                               accountRecordReader<FirebaseBackendModel>(FirebaseBackendModel::decode)));
    VENKAL_JSON_TRY(cloudSTT, readOptional(object, QStringLiteral("cloud_stt"), path,
                                  accountRecordReader<FirebaseExpressionPolishCloudSTT>(FirebaseCloudSTTPayload::decode)));
    VENKAL_JSON_TRY(route, readOptional(object, QStringLiteral("intent_route"), path, VoiceWorkflowIntentRoute::decode));
    r.schemaVersion = schemaVersion;
    r.runID = runID;
    r.planID = planID;
    r.transcript = transcript;
    r.inputMode = inputMode;
    r.inputLanguage = inputLanguage;
    r.inputLanguageConfidence = confidence;
    r.classificationSource = source;
    r.workflow = std::move(workflow);
    r.basePlanSnapshot = VoiceWorkflowBasePlanSnapshot { std::move(tree) };
    r.timingMilliseconds = timing;
    r.model = model;
    r.cloudSTT = cloudSTT;
    r.intentRoute = route;
    return r;
}

size_t qHash(const VoiceWorkflowIntentRoute& route, size_t seed)
{
    return qHashMulti(seed, route.route, route.reason);
}

size_t qHash(const VoiceWorkflowWorkflow& w, size_t seed)
{
    seed = qHashMulti(seed, w.planVersion, w.catalogFingerprint, w.planFingerprint, w.mode, w.summary,
        w.requiresConfirmation, w.stepCount, w.dispatchableStepCount, w.detectedStepCount, w.remainingStepCount,
        w.hasMoreSteps, w.removedOutcomeIDs, w.outcomeOrder);
    for (const auto* text : { &w.reason, &w.terminalReason, &w.outcomeContractVersion, &w.semanticContractVersion })
        seed = hashOptional(*text, seed);
    seed = hashOptional(w.terminalDecision, seed);
    for (const auto* list : { &w.steps, &w.continuationSteps }) {
        for (const VoiceWorkflowPlanStep& step : *list)
            seed = qHash(step, seed);
        seed = ::qHash(list->size(), seed);
    }
    for (const VoiceWorkflowResolutionRequest& request : w.resolutionRequests)
        seed = qHash(request, seed);
    seed = hashOptional(w.scopeTree, seed);
    seed = hashOptional(w.clarificationBundle, seed);
    return hashOptional(w.overflowSummary, seed);
}

} // namespace venkal
