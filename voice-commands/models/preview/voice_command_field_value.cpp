#include "voice-commands/models/preview/voice_command_field_value.h"

#include "voice-commands/models/voice_command_coding.h"

#include <QSet>

namespace venkal {

using namespace voice_command_coding;

namespace {

struct FieldValueTag {
    const char* payloadKey;
    const char* type;
};

// In the order of the cases of VoiceCommandFieldValue.
constexpr FieldValueTag fieldValueTags[] = {
    { "text", "text" },
    { "items", "text_list" },
    { "iso8601", "instant" },
    { "seconds", "duration_seconds" },
    { "value", "priority" },
};

} // namespace

JsonResult<VoiceCommandFieldValue> decodeVoiceCommandFieldValue(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(type, requiredString(object, QStringLiteral("type"), path));
    const QString typePath = json::joinPath(path, QStringLiteral("type"));
    int present = -1;
    int presentCount = 0;
    for (int index = 0; index < 5; ++index) {
        if (object.contains(QLatin1String(fieldValueTags[index].payloadKey))) {
            present = index;
            ++presentCount;
        }
    }
    if (presentCount != 1)
        return Unexpected { json::dataCorrupted(typePath, QStringLiteral("Field values require exactly one tagged payload.")) };
    if (type != QLatin1String(fieldValueTags[present].type))
        return Unexpected { json::dataCorrupted(typePath, QStringLiteral("Unknown field value tag.")) };
    const QString key = QLatin1String(fieldValueTags[present].payloadKey);
    const QJsonValue payload = object.value(key);
    const QString payloadPath = json::joinPath(path, key);
    switch (present) {
    case 0: {
        VENKAL_JSON_TRY(text, json::readString(payload, payloadPath));
        return VoiceCommandFieldValue { VoiceCommandFieldValue::Text { text } };
    }
    case 1: {
        VENKAL_JSON_TRY(items, json::readStringArray(payload, payloadPath));
        return VoiceCommandFieldValue { VoiceCommandFieldValue::TextList { items } };
    }
    case 2: {
        VENKAL_JSON_TRY(text, json::readString(payload, payloadPath));
        return VoiceCommandFieldValue { VoiceCommandFieldValue::Instant { text } };
    }
    case 3: {
        VENKAL_JSON_TRY(seconds, json::readInt64(payload, payloadPath));
        if (seconds <= 0)
            return Unexpected { json::dataCorrupted(payloadPath, QStringLiteral("Duration must be positive.")) };
        return VoiceCommandFieldValue { VoiceCommandFieldValue::DurationSeconds { seconds } };
    }
    default: {
        VENKAL_JSON_TRY(text, json::readString(payload, payloadPath));
        return VoiceCommandFieldValue { VoiceCommandFieldValue::Priority { text } };
    }
    }
}

OrderedJsonObject encodeVoiceCommandFieldValue(const VoiceCommandFieldValue& value)
{
    const FieldValueTag& tag = fieldValueTags[value.value.index()];
    OrderedJsonObject object;
    object.insert(QStringLiteral("type"), QLatin1String(tag.type));
    const QString key = QLatin1String(tag.payloadKey);
    std::visit(
        [&](const auto& payload) {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, VoiceCommandFieldValue::TextList>)
                object.insert(key, stringArray(payload.values));
            else
                object.insert(key, payload.value);
        },
        value.value);
    return object;
}

JsonResult<VoiceCommandSourceReference> decodeVoiceCommandSourceReference(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(segments, requiredStringArray(object, QStringLiteral("segment_ids"), path));
    VENKAL_JSON_TRY(quote, requiredString(object, QStringLiteral("quote"), path));
    VENKAL_JSON_TRY(role, requiredString(object, QStringLiteral("role"), path));
    return VoiceCommandSourceReference { segments, quote, role };
}

OrderedJsonObject encodeVoiceCommandSourceReference(const VoiceCommandSourceReference& reference)
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("segment_ids"), stringArray(reference.segmentIDs));
    object.insert(QStringLiteral("quote"), reference.quote);
    object.insert(QStringLiteral("role"), reference.role);
    return object;
}

JsonResult<QList<VoiceCommandSourceReference>> decodeVoiceCommandSourceReferences(const QJsonValue& value, const QString& path)
{
    return decodeList<VoiceCommandSourceReference>(value, path, decodeVoiceCommandSourceReference);
}

OrderedJsonArray encodeVoiceCommandSourceReferences(const QList<VoiceCommandSourceReference>& references)
{
    return encodeList(references, encodeVoiceCommandSourceReference);
}

JsonResult<VoiceCommandCanonicalField> decodeVoiceCommandCanonicalField(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(fieldValue, json::readRequired(object, QStringLiteral("value"), path, decodeVoiceCommandFieldValue));
    VENKAL_JSON_TRY(origin,
        json::readRequired(object, QStringLiteral("origin"), path, json::readRawValue<VoiceCommandFieldOrigin>));
    VENKAL_JSON_TRY(references,
        json::readRequired(object, QStringLiteral("source_refs"), path, decodeVoiceCommandSourceReferences));
    return VoiceCommandCanonicalField { fieldValue, origin, references };
}

OrderedJsonObject encodeVoiceCommandCanonicalField(const VoiceCommandCanonicalField& field)
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("value"), encodeVoiceCommandFieldValue(field.value));
    object.insert(QStringLiteral("origin"), rawValue(field.origin));
    object.insert(QStringLiteral("source_refs"), encodeVoiceCommandSourceReferences(field.sourceRefs));
    return object;
}

JsonResult<QMap<QString, VoiceCommandFieldValue>> decodeVoiceCommandFieldValueMap(const QJsonValue& value, const QString& path)
{
    return decodeMap<VoiceCommandFieldValue>(value, path, decodeVoiceCommandFieldValue);
}

OrderedJsonObject encodeVoiceCommandFieldValueMap(const QMap<QString, VoiceCommandFieldValue>& fields)
{
    return encodeMap(fields, encodeVoiceCommandFieldValue);
}

size_t qHash(const VoiceCommandValidationIssue& issue, size_t seed)
{
    return qHashMulti(seed, issue.field, static_cast<int>(issue.source));
}

JsonResult<VoiceCommandValidationIssue> VoiceCommandValidationIssue::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(field, requiredString(object, QStringLiteral("field"), path));
    VENKAL_JSON_TRY(source, json::readRequired(object, QStringLiteral("source"), path, json::readRawValue<Source>));
    return VoiceCommandValidationIssue { field, source };
}

OrderedJsonObject VoiceCommandValidationIssue::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("field"), field);
    object.insert(QStringLiteral("source"), rawValue(source));
    return object;
}

QList<VoiceCommandValidationIssue> VoiceCommandOutcomeValidation::effectiveIssues() const
{
    if (issues)
        return *issues;
    QList<VoiceCommandValidationIssue> derived;
    for (const QString& field : invalidFields)
        derived.append({ field, VoiceCommandValidationIssue::Source::upstream });
    return derived;
}

JsonResult<VoiceCommandOutcomeValidation> VoiceCommandOutcomeValidation::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(state, json::readRequired(object, QStringLiteral("state"), path, json::readRawValue<VoiceCommandValidationState>));
    VENKAL_JSON_TRY(missing, requiredStringArray(object, QStringLiteral("missing_fields"), path));
    VENKAL_JSON_TRY(invalid, requiredStringArray(object, QStringLiteral("invalid_fields"), path));
    VoiceCommandOutcomeValidation validation { state, missing, invalid, std::nullopt };
    if (!object.contains(QLatin1String("issues")))
        return validation;
    const QString issuesPath = json::joinPath(path, QStringLiteral("issues"));
    VENKAL_JSON_TRY(issues, decodeList<VoiceCommandValidationIssue>(object.value(QLatin1String("issues")), issuesPath,
                                VoiceCommandValidationIssue::decode));
    const auto ownership = [&] {
        return Unexpected { json::dataCorrupted(issuesPath, QStringLiteral("Invalid validation issue ownership")) };
    };
    if (issues.size() > 64)
        return ownership();
    const QSet<VoiceCommandValidationIssue> distinct(issues.cbegin(), issues.cend());
    if (distinct.size() != issues.size())
        return ownership();
    QSet<QString> issueFields;
    for (const VoiceCommandValidationIssue& issue : issues)
        issueFields.insert(issue.field);
    if (issueFields != QSet<QString>(invalid.cbegin(), invalid.cend()))
        return ownership();
    for (const VoiceCommandValidationIssue& issue : issues) {
        const qsizetype length = characterCount(issue.field);
        if (length == 0 || length > 128)
            return ownership();
        if (issue.source == VoiceCommandValidationIssue::Source::calendarInterval && issue.field != QLatin1String("end"))
            return ownership();
    }
    validation.issues = issues;
    return validation;
}

OrderedJsonObject VoiceCommandOutcomeValidation::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("state"), rawValue(state));
    object.insert(QStringLiteral("missing_fields"), stringArray(missingFields));
    object.insert(QStringLiteral("invalid_fields"), stringArray(invalidFields));
    // Written whenever the record has a list, an empty one too: a list decoded empty must not
    // come back as no list, which reads differently (effectiveIssues).
    if (issues)
        object.insert(QStringLiteral("issues"), encodeList(*issues, [](const auto& issue) { return issue.encode(); }));
    return object;
}

} // namespace venkal
