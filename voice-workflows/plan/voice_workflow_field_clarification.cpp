#include "voice-workflows/plan/voice_workflow_field_clarification.h"

#include "voice-workflows/plan/voice_workflow_resolution_request.h"

namespace venkal {

using namespace plan_coding;
using json::readOptional;
using json::readOr;
using json::readRequiredNonNull;

JsonResult<VoiceWorkflowFieldBinding> VoiceWorkflowFieldBinding::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(argumentKey, readOptional(object, QStringLiteral("argument_key"), path, json::readString));
    VENKAL_JSON_TRY(deriveTitleKey, readOptional(object, QStringLiteral("derive_title_key"), path, json::readString));
    VENKAL_JSON_TRY(mirror, readOr(object, QStringLiteral("mirror_argument_keys"), path, json::readStringArray, QStringList()));
    return VoiceWorkflowFieldBinding { argumentKey, deriveTitleKey, mirror };
}

OrderedJsonObject VoiceWorkflowFieldBinding::encode() const
{
    OrderedJsonObject out;
    insertPresent(out, QStringLiteral("argument_key"), argumentKey);
    insertPresent(out, QStringLiteral("derive_title_key"), deriveTitleKey);
    out.insert(QStringLiteral("mirror_argument_keys"), stringListJson(mirrorArgumentKeys));
    return out;
}

namespace {

JsonResult<QMap<QString, VoiceWorkflowFieldBinding>> readBindings(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    QMap<QString, VoiceWorkflowFieldBinding> bindings;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        VENKAL_JSON_TRY(binding, VoiceWorkflowFieldBinding::decode(it.value(), json::joinPath(path, it.key())));
        bindings.insert(it.key(), binding);
    }
    return bindings;
}

} // namespace

JsonResult<VoiceWorkflowFieldClarification> VoiceWorkflowFieldClarification::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowFieldClarification c;
    VENKAL_JSON_TRY(kind, readRequiredNonNull(object, QStringLiteral("kind"), path, json::readString));
    VENKAL_JSON_TRY(field, readRequiredNonNull(object, QStringLiteral("field"), path, json::readString));
    VENKAL_JSON_TRY(prompt, readRequiredNonNull(object, QStringLiteral("prompt"), path, json::readString));
    c.kind = kind;
    c.field = field;
    c.prompt = prompt;
    struct OptionalText {
        const char* key;
        std::optional<QString> VoiceWorkflowFieldClarification::*member;
    };
    using C = VoiceWorkflowFieldClarification;
    const OptionalText before[] = { { "input_hint", &C::inputHint }, { "value_format", &C::valueFormat },
        { "resolved_date", &C::resolvedDate }, { "resolved_start_time", &C::resolvedStartTime },
        { "resolved_end_time", &C::resolvedEndTime } };
    for (const OptionalText& text : before) {
        VENKAL_JSON_TRY(read, readOptional(object, QLatin1String(text.key), path, json::readString));
        c.*text.member = read;
    }
    VENKAL_JSON_TRY(duration, readOptional(object, QStringLiteral("resolved_duration_minutes"), path, json::readInt64));
    c.resolvedDurationMinutes = duration;
    const OptionalText after[] = { { "time_zone", &C::timeZone }, { "time_period", &C::timePeriod },
        { "argument_key", &C::argumentKey }, { "derive_title_key", &C::deriveTitleKey } };
    for (const OptionalText& text : after) {
        VENKAL_JSON_TRY(read, readOptional(object, QLatin1String(text.key), path, json::readString));
        c.*text.member = read;
    }
    VENKAL_JSON_TRY(mirror, readOr(object, QStringLiteral("mirror_argument_keys"), path, json::readStringArray, QStringList()));
    VENKAL_JSON_TRY(bindings, readOr(object, QStringLiteral("candidate_bindings"), path, readBindings,
                                  QMap<QString, VoiceWorkflowFieldBinding>()));
    c.mirrorArgumentKeys = mirror;
    c.candidateBindings = bindings;
    return c;
}

OrderedJsonObject VoiceWorkflowFieldClarification::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("kind"), QJsonValue(kind));
    out.insert(QStringLiteral("field"), QJsonValue(field));
    out.insert(QStringLiteral("prompt"), QJsonValue(prompt));
    insertPresent(out, QStringLiteral("input_hint"), inputHint);
    insertPresent(out, QStringLiteral("value_format"), valueFormat);
    insertPresent(out, QStringLiteral("resolved_date"), resolvedDate);
    insertPresent(out, QStringLiteral("resolved_start_time"), resolvedStartTime);
    insertPresent(out, QStringLiteral("resolved_end_time"), resolvedEndTime);
    insertPresent(out, QStringLiteral("resolved_duration_minutes"), resolvedDurationMinutes);
    insertPresent(out, QStringLiteral("time_zone"), timeZone);
    insertPresent(out, QStringLiteral("time_period"), timePeriod);
    insertPresent(out, QStringLiteral("argument_key"), argumentKey);
    insertPresent(out, QStringLiteral("derive_title_key"), deriveTitleKey);
    out.insert(QStringLiteral("mirror_argument_keys"), stringListJson(mirrorArgumentKeys));
    OrderedJsonObject bindings;
    for (auto it = candidateBindings.constBegin(); it != candidateBindings.constEnd(); ++it)
        bindings.insert(it.key(), it.value().encode());
    out.insert(QStringLiteral("candidate_bindings"), std::move(bindings));
    return out;
}

VoiceWorkflowClarificationApplication VoiceWorkflowClarificationApplicationPolicy::application(
    const VoiceWorkflowResolutionRequest& request, const VoiceWorkflowResolutionOption* selectedOption,
    bool hasCustomInput, bool hasFocusedFieldClarification, bool isContentAction)
{
    using A = VoiceWorkflowClarificationApplication;
    const bool fieldInput = request.kind == QLatin1String("field_input");
    const bool destinationChoice = request.kind == QLatin1String("destination_choice");
    if (isContentAction) {
        if (fieldInput && hasFocusedFieldClarification)
            return A::focusedField;
        if (destinationChoice && !hasCustomInput && selectedOption && !isBlank(selectedOption->serverID)
            && !isBlank(selectedOption->toolName))
            return A::selectedDestination;
    }
    if (request.resolutionMode == QLatin1String("plan_revision"))
        return A::planRevision;
    if (request.kind == QLatin1String("workflow_revision") || request.kind == QLatin1String("action_choice"))
        return A::planRevision;
    if (hasCustomInput && !fieldInput)
        return A::planRevision;
    if (selectedOption && selectedOption->resolutionMode == QLatin1String("plan_revision"))
        return A::planRevision;
    if (isContentAction && fieldInput && !hasFocusedFieldClarification)
        return A::planRevision;
    return destinationChoice ? A::selectedDestination : A::focusedField;
}

size_t qHash(const VoiceWorkflowFieldBinding& b, size_t seed)
{
    seed = hashOptional(b.argumentKey, seed);
    seed = hashOptional(b.deriveTitleKey, seed);
    return qHash(b.mirrorArgumentKeys, seed);
}

size_t qHash(const VoiceWorkflowFieldClarification& c, size_t seed)
{
    seed = qHashMulti(seed, c.kind, c.field, c.prompt, c.mirrorArgumentKeys);
    for (const auto* text : { &c.inputHint, &c.valueFormat, &c.resolvedDate, &c.resolvedStartTime, &c.resolvedEndTime,
             &c.timeZone, &c.timePeriod, &c.argumentKey, &c.deriveTitleKey })
        seed = hashOptional(*text, seed);
    seed = hashOptional(c.resolvedDurationMinutes, seed);
    return hashMap(c.candidateBindings, seed);
}

} // namespace venkal
