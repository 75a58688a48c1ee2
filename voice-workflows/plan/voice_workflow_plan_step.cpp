#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QUuid>

#include <algorithm>

namespace venkal {

using namespace plan_coding;
using json::readOptional;
using json::readOr;
using json::readRequiredNonNull;

namespace {

// The decision never fails: a value that is not a string reads as the empty string, and every
// string the table does not name is an exception.
VoiceWorkflowStepDecision lenientDecision(const QJsonValue& value)
{
    using D = VoiceWorkflowStepDecision;
    static const QMap<QString, D> aliases {
        { "auto", D::autoExecute },
        { "auto_execute", D::autoExecute },
        { "ask_action", D::clarifyAction },
        { "clarify_action", D::clarifyAction },
        { "ask_destination", D::clarifyDestination },
        { "clarify_destination", D::clarifyDestination },
        { "ask_field_or_safety", D::clarifyField },
        { "clarify_field", D::clarifyField },
        { "clarify_transcript", D::clarifyTranscript },
        { "clarify_instruction", D::clarifyInstruction },
        { "no_action", D::noAction },
    };
    return aliases.value(value.isString() ? value.toString() : QString(), D::exception);
}

template <class T, class Decode> auto listReader(Decode decode)
{
    return [decode](const QJsonValue& value, const QString& path) { return readList<T>(value, path, decode); };
}

} // namespace

JsonResult<VoiceWorkflowPlanStepTarget> VoiceWorkflowPlanStepTarget::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(serverID, readRequiredNonNull(object, QStringLiteral("server_id"), path, json::readString));
    VENKAL_JSON_TRY(serverName, readRequiredNonNull(object, QStringLiteral("server_name"), path, json::readString));
    VENKAL_JSON_TRY(toolName, readRequiredNonNull(object, QStringLiteral("tool_name"), path, json::readString));
    VENKAL_JSON_TRY(displayName, readRequiredNonNull(object, QStringLiteral("display_name"), path, json::readString));
    return VoiceWorkflowPlanStepTarget { serverID, serverName, toolName, displayName };
}

OrderedJsonObject VoiceWorkflowPlanStepTarget::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("server_id"), QJsonValue(serverID));
    out.insert(QStringLiteral("server_name"), QJsonValue(serverName));
    out.insert(QStringLiteral("tool_name"), QJsonValue(toolName));
    out.insert(QStringLiteral("display_name"), QJsonValue(displayName));
    return out;
}

bool VoiceWorkflowPlanStep::hasValidLockedDestinationBinding() const
{
    if (!destinationBinding || !destinationBinding->hasLockedExactRoute())
        return false;
    const VoiceWorkflowDestinationBinding& binding = *destinationBinding;
    return binding.serverID->compare(target.serverID, Qt::CaseInsensitive) == 0 && binding.toolName == target.toolName
        && binding.operationKind == kind;
}

bool VoiceWorkflowPlanStep::onlyAmbiguousDestinationNeedsConfirmation() const
{
    return requiresConfirmation && !confirmationReasons.isEmpty()
        && std::all_of(confirmationReasons.begin(), confirmationReasons.end(),
            [](const QString& reason) { return reason == QLatin1String("ambiguous_destination"); })
        && routeCandidates.size() > 1;
}

VoiceWorkflowIntentCategory VoiceWorkflowPlanStep::intentCategory() const
{
    return VoiceWorkflowOperationDefaults::forKind(kind).intentCategory;
}

VoiceWorkflowActionMode VoiceWorkflowPlanStep::defaultActionMode() const
{
    return VoiceWorkflowOperationDefaults::forKind(kind).actionMode;
}

VoiceWorkflowFormatProfile VoiceWorkflowPlanStep::defaultFormatProfile() const
{
    return VoiceWorkflowOperationDefaults::forKind(kind).formatProfile;
}

JsonResult<VoiceWorkflowPlanStep> VoiceWorkflowPlanStep::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowPlanStep s;
    const auto text = [&](const char* key) { return readOptional(object, QLatin1String(key), path, json::readString); };
    const auto number = [&](const char* key) { return readOptional(object, QLatin1String(key), path, json::readDouble); };
    const auto texts = [&](const char* key) {
        return readOr(object, QLatin1String(key), path, json::readStringArray, QStringList());
    };

    VENKAL_JSON_TRY(fields, readOr(object, QStringLiteral("fields"), path, readStringMap, QMap<QString, QString>()));
    VENKAL_JSON_TRY(id, text("id"));
    s.fields = fields;
    s.id = id ? *id : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    VENKAL_JSON_TRY(outcomeID, text("outcome_id"));
    VENKAL_JSON_TRY(effectID, text("effect_id"));
    VENKAL_JSON_TRY(ordinal, readOptional(object, QStringLiteral("utterance_action_ordinal"), path, json::readInt64));
    VENKAL_JSON_TRY(index, readOr(object, QStringLiteral("index"), path, json::readInt64, qint64(0)));
    VENKAL_JSON_TRY(kind, readOr(object, QStringLiteral("kind"), path, json::readString, s.kind));
    VENKAL_JSON_TRY(status, readOr(object, QStringLiteral("status"), path, json::readRawValue<VoiceWorkflowPlanStepStatus>, s.status));
    VENKAL_JSON_TRY(target, readOr(object, QStringLiteral("target"), path, VoiceWorkflowPlanStepTarget::decode, s.target));
    VENKAL_JSON_TRY(arguments, readOr(object, QStringLiteral("arguments"), path, readStringMap, fields));
    VENKAL_JSON_TRY(safety, readOr(object, QStringLiteral("safety_policy"), path,
                                json::readRawValue<VoiceWorkflowActionSafetyPolicy>, s.safetyPolicy));
    VENKAL_JSON_TRY(requiresConfirmation, readOr(object, QStringLiteral("requires_confirmation"), path, json::readBool, true));
    VENKAL_JSON_TRY(needsClarification, readOr(object, QStringLiteral("needs_clarification"), path, json::readBool, true));
    VENKAL_JSON_TRY(dispatchable, readOr(object, QStringLiteral("is_dispatchable"), path, json::readBool, false));
    s.outcomeID = outcomeID;
    s.effectID = effectID;
    s.utteranceActionOrdinal = ordinal;
    s.index = index;
    s.kind = kind;
    s.status = status;
    s.target = target;
    s.arguments = arguments;
    s.safetyPolicy = safety;
    s.requiresConfirmation = requiresConfirmation;
    s.needsClarification = needsClarification;
    s.isDispatchable = dispatchable;

    VENKAL_JSON_TRY(actionMode, readOptional(object, QStringLiteral("action_mode"), path, json::readRawValue<VoiceWorkflowActionMode>));
    VENKAL_JSON_TRY(formatProfile,
        readOptional(object, QStringLiteral("format_profile"), path, json::readRawValue<VoiceWorkflowFormatProfile>));
    VENKAL_JSON_TRY(productProfile, text("product_profile"));
    VENKAL_JSON_TRY(contentPreview, text("content_preview"));
    VENKAL_JSON_TRY(reason, text("reason"));
    VENKAL_JSON_TRY(summary, text("summary"));
    VENKAL_JSON_TRY(score, readOr(object, QStringLiteral("score"), path, json::readDouble, 0.0));
    VENKAL_JSON_TRY(missingCapability, text("missing_capability"));
    VENKAL_JSON_TRY(contentLanguage, text("content_language"));
    VENKAL_JSON_TRY(confirmationReasons, texts("confirmation_reasons"));
    VENKAL_JSON_TRY(candidates, readOr(object, QStringLiteral("route_candidates"), path,
                                    listReader<VoiceWorkflowCandidate>(VoiceWorkflowCandidate::decode),
                                    QList<VoiceWorkflowCandidate>()));
    VENKAL_JSON_TRY(actionConfidence, number("action_confidence"));
    VENKAL_JSON_TRY(routeConfidence, number("route_confidence"));
    VENKAL_JSON_TRY(routeMargin, number("route_margin"));
    if (const auto decision = json::presentValue(object, QStringLiteral("decision")))
        s.decision = lenientDecision(*decision);
    VENKAL_JSON_TRY(decisionSource, text("decision_source"));
    VENKAL_JSON_TRY(resolvedFields, texts("resolved_fields"));
    VENKAL_JSON_TRY(unresolvedFields, texts("unresolved_fields"));
    VENKAL_JSON_TRY(conflictingFields, texts("conflicting_fields"));
    VENKAL_JSON_TRY(confidences, readOr(object, QStringLiteral("field_confidences"), path, readDoubleMap, QMap<QString, double>()));
    VENKAL_JSON_TRY(sources, readOr(object, QStringLiteral("field_sources"), path, readStringMap, QMap<QString, QString>()));
    VENKAL_JSON_TRY(canonical, readOptional(object, QStringLiteral("canonical_text_payload"), path, readStringMap));
    VENKAL_JSON_TRY(clarification,
        readOptional(object, QStringLiteral("clarification"), path, VoiceWorkflowFieldClarification::decode));
    VENKAL_JSON_TRY(evidence, readOr(object, QStringLiteral("destination_evidence"), path,
                                  listReader<VoiceWorkflowDestinationEvidence>(VoiceWorkflowDestinationEvidence::decode),
                                  QList<VoiceWorkflowDestinationEvidence>()));
    VENKAL_JSON_TRY(binding,
        readOptional(object, QStringLiteral("destination_binding"), path, VoiceWorkflowDestinationBinding::decode));
    VENKAL_JSON_TRY(dependencies, texts("dependency_outcome_ids"));
    VENKAL_JSON_TRY(dispatchPolicy, readOptional(object, QStringLiteral("dispatch_policy"), path,
                                        json::readRawValue<VoiceWorkflowOutcomeDispatchPolicy>));
    s.actionMode = actionMode;
    s.formatProfile = formatProfile;
    s.productProfile = productProfile;
    s.contentPreview = contentPreview;
    s.reason = reason;
    s.summary = summary;
    s.score = score;
    s.missingCapability = missingCapability;
    s.contentLanguage = contentLanguage;
    s.confirmationReasons = confirmationReasons;
    s.routeCandidates = candidates;
    s.actionConfidence = actionConfidence;
    s.routeConfidence = routeConfidence;
    s.routeMargin = routeMargin;
    s.decisionSource = decisionSource;
    s.resolvedFields = resolvedFields;
    s.unresolvedFields = unresolvedFields;
    s.conflictingFields = conflictingFields;
    s.fieldConfidences = confidences;
    s.fieldSources = sources;
    s.canonicalTextPayload = canonical;
    s.clarification = clarification;
    s.destinationEvidence = evidence;
    s.destinationBinding = binding;
    s.dependencyOutcomeIDs = dependencies;
    s.dispatchPolicy = dispatchPolicy;
    return s;
}

OrderedJsonObject VoiceWorkflowPlanStep::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("id"), QJsonValue(id));
    insertPresent(out, QStringLiteral("outcome_id"), outcomeID);
    insertPresent(out, QStringLiteral("effect_id"), effectID);
    insertPresent(out, QStringLiteral("utterance_action_ordinal"), utteranceActionOrdinal);
    out.insert(QStringLiteral("index"), QJsonValue(index));
    out.insert(QStringLiteral("kind"), QJsonValue(kind));
    out.insert(QStringLiteral("status"), rawJson(status));
    out.insert(QStringLiteral("target"), target.encode());
    out.insert(QStringLiteral("fields"), QJsonValue(stringMapObject(fields)));
    out.insert(QStringLiteral("arguments"), QJsonValue(stringMapObject(arguments)));
    out.insert(QStringLiteral("safety_policy"), rawJson(safetyPolicy));
    out.insert(QStringLiteral("requires_confirmation"), QJsonValue(requiresConfirmation));
    out.insert(QStringLiteral("needs_clarification"), QJsonValue(needsClarification));
    out.insert(QStringLiteral("is_dispatchable"), QJsonValue(isDispatchable));
    if (actionMode)
        out.insert(QStringLiteral("action_mode"), rawJson(*actionMode));
    if (formatProfile)
        out.insert(QStringLiteral("format_profile"), rawJson(*formatProfile));
    insertPresent(out, QStringLiteral("product_profile"), productProfile);
    insertPresent(out, QStringLiteral("content_preview"), contentPreview);
    insertPresent(out, QStringLiteral("reason"), reason);
    insertPresent(out, QStringLiteral("summary"), summary);
    out.insert(QStringLiteral("score"), QJsonValue(score));
    insertPresent(out, QStringLiteral("missing_capability"), missingCapability);
    insertPresent(out, QStringLiteral("content_language"), contentLanguage);
    out.insert(QStringLiteral("confirmation_reasons"), stringListJson(confirmationReasons));
    out.insert(QStringLiteral("route_candidates"), encodedList(routeCandidates));
    insertPresent(out, QStringLiteral("action_confidence"), actionConfidence);
    insertPresent(out, QStringLiteral("route_confidence"), routeConfidence);
    insertPresent(out, QStringLiteral("route_margin"), routeMargin);
    if (decision)
        out.insert(QStringLiteral("decision"), rawJson(*decision));
    insertPresent(out, QStringLiteral("decision_source"), decisionSource);
    out.insert(QStringLiteral("resolved_fields"), stringListJson(resolvedFields));
    out.insert(QStringLiteral("unresolved_fields"), stringListJson(unresolvedFields));
    out.insert(QStringLiteral("conflicting_fields"), stringListJson(conflictingFields));
    out.insert(QStringLiteral("field_confidences"), QJsonValue(doubleMapObject(fieldConfidences)));
    out.insert(QStringLiteral("field_sources"), QJsonValue(stringMapObject(fieldSources)));
    insertPresent(out, QStringLiteral("canonical_text_payload"), canonicalTextPayload);
    if (clarification)
        out.insert(QStringLiteral("clarification"), clarification->encode());
    out.insert(QStringLiteral("destination_evidence"), encodedList(destinationEvidence));
    if (destinationBinding)
        out.insert(QStringLiteral("destination_binding"), destinationBinding->encode());
    out.insert(QStringLiteral("dependency_outcome_ids"), stringListJson(dependencyOutcomeIDs));
    if (dispatchPolicy)
        out.insert(QStringLiteral("dispatch_policy"), rawJson(*dispatchPolicy));
    return out;
}

size_t qHash(const VoiceWorkflowPlanStepTarget& t, size_t seed)
{
    return qHashMulti(seed, t.serverID, t.serverName, t.toolName, t.displayName);
}

size_t qHash(const VoiceWorkflowPlanStep& s, size_t seed)
{
    seed = qHashMulti(seed, s.id, s.index, s.kind, s.status, s.target, s.safetyPolicy, s.requiresConfirmation,
        s.needsClarification, s.isDispatchable, s.score);
    for (const auto* text : { &s.outcomeID, &s.effectID, &s.productProfile, &s.contentPreview, &s.reason, &s.summary,
             &s.missingCapability, &s.contentLanguage, &s.decisionSource })
        seed = hashOptional(*text, seed);
    for (const auto* number : { &s.actionConfidence, &s.routeConfidence, &s.routeMargin })
        seed = hashOptional(*number, seed);
    seed = hashOptional(s.utteranceActionOrdinal, seed);
    seed = hashOptional(s.actionMode, seed);
    seed = hashOptional(s.formatProfile, seed);
    seed = hashOptional(s.decision, seed);
    seed = hashOptional(s.dispatchPolicy, seed);
    seed = hashMap(s.fields, seed);
    seed = hashMap(s.arguments, seed + 1);
    seed = hashMap(s.fieldConfidences, seed + 1);
    seed = hashMap(s.fieldSources, seed + 1);
    seed = s.canonicalTextPayload ? hashMap(*s.canonicalTextPayload, seed + 1) : seed;
    seed = qHashMulti(seed, s.confirmationReasons, s.resolvedFields, s.unresolvedFields, s.conflictingFields,
        s.dependencyOutcomeIDs);
    for (const VoiceWorkflowCandidate& candidate : s.routeCandidates)
        seed = qHash(candidate, seed);
    for (const VoiceWorkflowDestinationEvidence& evidence : s.destinationEvidence)
        seed = qHash(evidence, seed);
    seed = hashOptional(s.clarification, seed);
    return hashOptional(s.destinationBinding, seed);
}

} // namespace venkal
