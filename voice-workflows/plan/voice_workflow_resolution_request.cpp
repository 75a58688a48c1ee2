#include "voice-workflows/plan/voice_workflow_resolution_request.h"

#include <QSet>

#include <algorithm>

namespace venkal {

using namespace plan_coding;
using json::readOptional;
using json::readOr;

namespace {

const QStringList kKnownKinds { "action_choice", "destination_choice", "field_input", "transcript_choice",
    "workflow_revision" };
const QStringList kKnownSkipActions { "none", "skip_optional_field", "remove_outcome" };

// The key under which an option counts once among the grounded options, or nothing.
std::optional<QString> groundingKey(const VoiceWorkflowResolutionOption& option, bool versioned)
{
    if (versioned) {
        if (option.optionID.trimmed().isEmpty() || isBlank(option.bindingToken) || isBlank(option.writeSignature))
            return std::nullopt;
        return QStringLiteral("write:") + trimmed(option.writeSignature);
    }
    if (!isBlank(option.serverID) && !isBlank(option.toolName))
        return QStringLiteral("destination:") + trimmed(option.serverID) + QLatin1Char(':') + trimmed(option.toolName);
    if (!isBlank(option.actionKind))
        return QStringLiteral("action:") + trimmed(option.actionKind);
    if (!isBlank(option.fieldValue))
        return QStringLiteral("field:") + trimmed(option.fieldValue);
    if (!option.id.trimmed().isEmpty())
        return QStringLiteral("id:") + option.id.trimmed();
    return std::nullopt;
}

} // namespace

JsonResult<VoiceWorkflowResolutionOption> VoiceWorkflowResolutionOption::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowResolutionOption o;
    VENKAL_JSON_TRY(id, readOr(object, QStringLiteral("id"), path, json::readString, QString()));
    VENKAL_JSON_TRY(optionID, readOr(object, QStringLiteral("option_id"), path, json::readString, QString()));
    VENKAL_JSON_TRY(label, readOr(object, QStringLiteral("label"), path, json::readString, QString()));
    VENKAL_JSON_TRY(subtitle, readOr(object, QStringLiteral("subtitle"), path, json::readString, QString()));
    VENKAL_JSON_TRY(providerID, readOptional(object, QStringLiteral("provider_id"), path, json::readString));
    VENKAL_JSON_TRY(serverID, readOptional(object, QStringLiteral("server_id"), path, json::readString));
    VENKAL_JSON_TRY(toolName, readOptional(object, QStringLiteral("tool_name"), path, json::readString));
    VENKAL_JSON_TRY(actionKind, readOptional(object, QStringLiteral("action_kind"), path, json::readString));
    VENKAL_JSON_TRY(fieldValue, readOptional(object, QStringLiteral("field_value"), path, json::readString));
    VENKAL_JSON_TRY(bindingToken, readOptional(object, QStringLiteral("binding_token"), path, json::readString));
    VENKAL_JSON_TRY(writeSignature, readOptional(object, QStringLiteral("write_signature"), path, json::readString));
    VENKAL_JSON_TRY(mode, readOr(object, QStringLiteral("resolution_mode"), path, json::readString, o.resolutionMode));
    o.id = id;
    o.optionID = optionID;
    o.label = label;
    o.subtitle = subtitle;
    o.providerID = providerID;
    o.serverID = serverID;
    o.toolName = toolName;
    o.actionKind = actionKind;
    o.fieldValue = fieldValue;
    o.bindingToken = bindingToken;
    o.writeSignature = writeSignature;
    o.resolutionMode = mode;
    return o;
}

OrderedJsonObject VoiceWorkflowResolutionOption::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("id"), QJsonValue(id));
    out.insert(QStringLiteral("option_id"), QJsonValue(optionID));
    out.insert(QStringLiteral("label"), QJsonValue(label));
    out.insert(QStringLiteral("subtitle"), QJsonValue(subtitle));
    insertPresent(out, QStringLiteral("provider_id"), providerID);
    insertPresent(out, QStringLiteral("server_id"), serverID);
    insertPresent(out, QStringLiteral("tool_name"), toolName);
    insertPresent(out, QStringLiteral("action_kind"), actionKind);
    insertPresent(out, QStringLiteral("field_value"), fieldValue);
    insertPresent(out, QStringLiteral("binding_token"), bindingToken);
    insertPresent(out, QStringLiteral("write_signature"), writeSignature);
    out.insert(QStringLiteral("resolution_mode"), QJsonValue(resolutionMode));
    return out;
}

bool VoiceWorkflowResolutionRequest::hasVersionedResolutionContext() const
{
    return resolutionMode == QLatin1String("resolution_event") && !isBlank(runID) && !isBlank(planID) && planVersion
        && *planVersion > 0 && !isBlank(catalogFingerprint) && !id.trimmed().isEmpty() && !stepID.trimmed().isEmpty();
}

QList<VoiceWorkflowResolutionOption> VoiceWorkflowResolutionRequest::groundedOptions() const
{
    const bool versioned = hasVersionedResolutionContext();
    QSet<QString> keys;
    QList<VoiceWorkflowResolutionOption> grounded;
    for (const VoiceWorkflowResolutionOption& option : options) {
        const std::optional<QString> key = groundingKey(option, versioned);
        if (!key || keys.contains(*key))
            continue;
        keys.insert(*key);
        grounded.append(option);
    }
    return grounded;
}

bool VoiceWorkflowResolutionRequest::hasMalformedVersionedOptions() const
{
    if (!hasVersionedResolutionContext())
        return false;
    return std::any_of(options.begin(), options.end(), [](const VoiceWorkflowResolutionOption& option) {
        return option.optionID.trimmed().isEmpty() || isBlank(option.bindingToken) || isBlank(option.writeSignature);
    });
}

bool VoiceWorkflowResolutionRequest::hasValidOutcomeScope() const
{
    if (stepID.trimmed().isEmpty() || stepID.trimmed() != stepID)
        return false;
    if (scope == QLatin1String("step") || scope == QLatin1String("workflow"))
        return affectedOutcomeIDs.isEmpty();
    if (scope != QLatin1String("shared") || affectedOutcomeIDs.size() < 2)
        return false;
    QSet<QString> seen;
    for (const QString& outcome : affectedOutcomeIDs) {
        if (outcome.trimmed() != outcome || seen.contains(outcome))
            return false;
        seen.insert(outcome);
    }
    return seen.contains(stepID);
}

QStringList VoiceWorkflowResolutionRequest::affectedOutcomes() const
{
    return scope == QLatin1String("shared") ? affectedOutcomeIDs : QStringList { stepID };
}

bool VoiceWorkflowResolutionRequest::allowsOutcomeRemoval(qint64 workflowStepCount) const
{
    return hasVersionedResolutionContext() && scope == QLatin1String("step")
        && skipAction == QLatin1String("remove_outcome") && workflowStepCount > 1;
}

bool VoiceWorkflowResolutionRequest::hasValidVoiceCommandV2HUDMetadata() const
{
    if (!kKnownKinds.contains(kind) || field.trimmed().isEmpty() || prompt.trimmed().isEmpty())
        return false;
    if (!kKnownSkipActions.contains(skipAction) || (skipAction == QLatin1String("skip_optional_field") && required))
        return false;
    for (const VoiceWorkflowResolutionOption& option : options) {
        if (option.label.trimmed().isEmpty())
            return false;
    }
    const qsizetype count = options.size();
    if (control == QLatin1String("single_select"))
        return !allowCustom && count >= 2 && count <= 5 && groundedOptions().size() == count;
    if (control == QLatin1String("single_select_with_custom"))
        return allowCustom && count >= 1 && count <= 5 && groundedOptions().size() == count;
    if (control == QLatin1String("text_input"))
        return count == 0 && allowCustom;
    return false;
}

JsonResult<VoiceWorkflowResolutionRequest> VoiceWorkflowResolutionRequest::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowResolutionRequest r;
    VENKAL_JSON_TRY(id, readOr(object, QStringLiteral("id"), path, json::readString, QString()));
    VENKAL_JSON_TRY(runID, readOptional(object, QStringLiteral("run_id"), path, json::readString));
    VENKAL_JSON_TRY(planID, readOptional(object, QStringLiteral("plan_id"), path, json::readString));
    VENKAL_JSON_TRY(planVersion, readOptional(object, QStringLiteral("plan_version"), path, json::readInt64));
    VENKAL_JSON_TRY(fingerprint, readOptional(object, QStringLiteral("catalog_fingerprint"), path, json::readString));
    VENKAL_JSON_TRY(kind, readOr(object, QStringLiteral("kind"), path, json::readString, r.kind));
    VENKAL_JSON_TRY(field, readOr(object, QStringLiteral("field"), path, json::readString, r.field));
    VENKAL_JSON_TRY(prompt, readOr(object, QStringLiteral("prompt"), path, json::readString, QString()));
    VENKAL_JSON_TRY(inputHint, readOptional(object, QStringLiteral("input_hint"), path, json::readString));
    VENKAL_JSON_TRY(valueFormat, readOptional(object, QStringLiteral("value_format"), path, json::readString));
    VENKAL_JSON_TRY(stepID, readOr(object, QStringLiteral("step_id"), path, json::readString, QString()));
    VENKAL_JSON_TRY(stepIndex, readOr(object, QStringLiteral("step_index"), path, json::readInt64, qint64(0)));
    VENKAL_JSON_TRY(scope, readOr(object, QStringLiteral("scope"), path, json::readString, r.scope));
    VENKAL_JSON_TRY(affected, readOr(object, QStringLiteral("affected_outcome_ids"), path, json::readStringArray, QStringList()));
    VENKAL_JSON_TRY(control, readOr(object, QStringLiteral("control"), path, json::readString, r.control));
    VENKAL_JSON_TRY(required, readOr(object, QStringLiteral("required"), path, json::readBool, true));
    VENKAL_JSON_TRY(allowCustom, readOr(object, QStringLiteral("allow_custom"), path, json::readBool, true));
    VENKAL_JSON_TRY(skipAction, readOr(object, QStringLiteral("skip_action"), path, json::readString, r.skipAction));
    VENKAL_JSON_TRY(mode, readOr(object, QStringLiteral("resolution_mode"), path, json::readString, r.resolutionMode));
    const auto readOptions = [](const QJsonValue& v, const QString& p) {
        return readList<VoiceWorkflowResolutionOption>(v, p, VoiceWorkflowResolutionOption::decode);
    };
    VENKAL_JSON_TRY(options, readOr(object, QStringLiteral("options"), path, readOptions, QList<VoiceWorkflowResolutionOption>()));
    r.id = id;
    r.runID = runID;
    r.planID = planID;
    r.planVersion = planVersion;
    r.catalogFingerprint = fingerprint;
    r.kind = kind;
    r.field = field;
    r.prompt = prompt;
    r.inputHint = inputHint;
    r.valueFormat = valueFormat;
    r.stepID = stepID;
    r.stepIndex = stepIndex;
    r.scope = scope;
    r.affectedOutcomeIDs = affected;
    r.control = control;
    r.required = required;
    r.allowCustom = allowCustom;
    r.skipAction = skipAction;
    r.resolutionMode = mode;
    r.options = options;
    return r;
}

OrderedJsonObject VoiceWorkflowResolutionRequest::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("id"), QJsonValue(id));
    insertPresent(out, QStringLiteral("run_id"), runID);
    insertPresent(out, QStringLiteral("plan_id"), planID);
    insertPresent(out, QStringLiteral("plan_version"), planVersion);
    insertPresent(out, QStringLiteral("catalog_fingerprint"), catalogFingerprint);
    out.insert(QStringLiteral("kind"), QJsonValue(kind));
    out.insert(QStringLiteral("field"), QJsonValue(field));
    out.insert(QStringLiteral("prompt"), QJsonValue(prompt));
    insertPresent(out, QStringLiteral("input_hint"), inputHint);
    insertPresent(out, QStringLiteral("value_format"), valueFormat);
    out.insert(QStringLiteral("step_id"), QJsonValue(stepID));
    out.insert(QStringLiteral("step_index"), QJsonValue(stepIndex));
    out.insert(QStringLiteral("scope"), QJsonValue(scope));
    out.insert(QStringLiteral("affected_outcome_ids"), stringListJson(affectedOutcomeIDs));
    out.insert(QStringLiteral("control"), QJsonValue(control));
    out.insert(QStringLiteral("required"), QJsonValue(required));
    out.insert(QStringLiteral("allow_custom"), QJsonValue(allowCustom));
    out.insert(QStringLiteral("skip_action"), QJsonValue(skipAction));
    out.insert(QStringLiteral("resolution_mode"), QJsonValue(resolutionMode));
    out.insert(QStringLiteral("options"), encodedList(options));
    return out;
}

size_t qHash(const VoiceWorkflowResolutionOption& o, size_t seed)
{
    seed = qHashMulti(seed, o.id, o.optionID, o.label, o.subtitle, o.resolutionMode);
    for (const auto* field : { &o.providerID, &o.serverID, &o.toolName, &o.actionKind, &o.fieldValue, &o.bindingToken,
             &o.writeSignature })
        seed = hashOptional(*field, seed);
    return seed;
}

size_t qHash(const VoiceWorkflowResolutionRequest& r, size_t seed)
{
    seed = qHashMulti(seed, r.id, r.kind, r.field, r.prompt, r.stepID, r.stepIndex, r.scope, r.affectedOutcomeIDs, r.control);
    seed = qHashMulti(seed, r.required, r.allowCustom, r.skipAction, r.resolutionMode);
    for (const auto* field : { &r.runID, &r.planID, &r.catalogFingerprint, &r.inputHint, &r.valueFormat })
        seed = hashOptional(*field, seed);
    seed = hashOptional(r.planVersion, seed);
    for (const VoiceWorkflowResolutionOption& option : r.options)
        seed = qHash(option, seed);
    return seed;
}

} // namespace venkal
