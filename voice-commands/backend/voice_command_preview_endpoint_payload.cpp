#include "voice-commands/backend/voice_command_preview_endpoint_payload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace venkal {

namespace {

template <class T> void insertText(OrderedJsonObject& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object.insert(QString::fromLatin1(key), QJsonValue(*value));
}

void insertList(OrderedJsonObject& object, const char* key, const std::optional<QStringList>& value)
{
    if (value)
        object.insert(QString::fromLatin1(key), QJsonArray::fromStringList(*value));
}

template <class T> void insertRecord(OrderedJsonObject& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object.insert(QString::fromLatin1(key), value->encode());
}

template <class T> void insertRecords(OrderedJsonObject& object, const char* key, const std::optional<QList<T>>& values)
{
    if (!values)
        return;
    OrderedJsonArray array;
    for (const T& value : *values)
        array.append(value.encode());
    object.insert(QString::fromLatin1(key), std::move(array));
}

// A member as a decoder of optional members reads it: absent or null is none, any other type
// fails the whole body.
bool readText(const QJsonObject& object, const QString& key, std::optional<QString>& into)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    into = value.toString();
    return true;
}

bool readBool(const QJsonObject& object, const QString& key, std::optional<bool>& into)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isBool())
        return false;
    into = value.toBool();
    return true;
}

} // namespace

QStringList PreviewEndpointPayload::voiceClientCapabilities()
{
    return { QStringLiteral("voice_command_preview_v1"), QStringLiteral("voice_command_atomic_confirm_v2"),
        QStringLiteral("voice_command_capability_profiles_v1"), QStringLiteral("voice_command_validation_issues_v1"),
        QStringLiteral("voice_command_semantic_context_v1"), QStringLiteral("voice_command_source_inputs_v1") };
}

OrderedJsonObject PreviewEndpointPayload::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("entry_point"), entryPoint);
    insertText(object, "source_text", sourceText);
    insertText(object, "user_instruction", userInstruction);
    insertText(object, "source_revision", sourceRevision);
    insertText(object, "instruction_revision", instructionRevision);
    insertText(object, "correction_text", correctionText);
    insertList(object, "correction_outcome_ids", correctionOutcomeIDs);
    insertList(object, "correction_attention_ids", correctionAttentionIDs);
    insertRecord(object, "correction_candidate", correctionCandidate);
    insertRecord(object, "correction_receipt", correctionReceipt);
    object.insert(QStringLiteral("operation"), operation);
    insertText(object, "transcript", transcript);
    insertText(object, "run_id", runID);
    insertText(object, "interface_language", interfaceLanguage);
    insertText(object, "input_language", inputLanguage);
    insertText(object, "current_datetime", currentDateTime);
    insertText(object, "current_time_zone", currentTimeZone);
    insertText(object, "current_locale", currentLocale);
    insertRecord(object, "capability_snapshot", capabilitySnapshot);
    insertRecords(object, "app_preferences", appPreferences);
    insertRecord(object, "preview_plan", previewPlan);
    insertRecord(object, "confirmed_plan", confirmedPlan);
    insertRecord(object, "patch", patch);
    insertText(object, "preview_version", previewVersion);
    insertText(object, "plan_id", planID);
    insertText(object, "base_version", baseVersion);
    if (mutations)
        object.insert(QStringLiteral("mutations"), encodeVoiceCommandPreviewMutations(*mutations));
    insertRecord(object, "operation_manifest", operationManifest);
    insertText(object, "profile_id", profileID);
    insertText(object, "capability_revision", capabilityRevision);
    insertText(object, "client_mutation_id", clientMutationID);
    object.insert(QStringLiteral("client_capabilities"), QJsonArray::fromStringList(clientCapabilities));
    return object;
}

std::optional<VoiceCommandPreviewErrorPayload> VoiceCommandPreviewErrorPayload::decode(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    VoiceCommandPreviewErrorPayload payload;
    // "message" is not used, but a body whose message is not text is no error body either.
    std::optional<QString> message;
    if (!readText(object, QStringLiteral("message"), message) || !readText(object, QStringLiteral("error"), payload.error)
        || !readText(object, QStringLiteral("error_code"), payload.errorCode)
        || !readBool(object, QStringLiteral("retryable"), payload.retryable)
        || !readText(object, QStringLiteral("diagnostic_id"), payload.diagnosticID))
        return std::nullopt;
    const QJsonValue extra = object.value(QStringLiteral("extra"));
    if (!extra.isUndefined() && !extra.isNull()) {
        if (!extra.isObject())
            return std::nullopt;
        if (!readBool(extra.toObject(), QStringLiteral("retryable"), payload.extraRetryable)
            || !readText(extra.toObject(), QStringLiteral("diagnostic_id"), payload.extraDiagnosticID))
            return std::nullopt;
    }
    return payload;
}

} // namespace venkal
