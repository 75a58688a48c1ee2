#include "app/assistants/history/expression_history_entry.h"

#include "app/assistants/text/expression_json_values.h"
#include "app/recording/pipeline_timing_json.h"
#include "app/settings/translation_target_language.h"
#include "app/storage/raw_value_enum.h"

#include <array>

namespace venkal {

namespace {

namespace history_keys {
const QString id = QStringLiteral("id");
const QString createdAt = QStringLiteral("createdAt");
const QString outputText = QStringLiteral("outputText");
const QString transcript = QStringLiteral("transcript");
const QString agentID = QStringLiteral("agentID");
const QString agentName = QStringLiteral("agentName");
const QString flowKind = QStringLiteral("flowKind");
const QString recordingDurationSeconds = QStringLiteral("recordingDurationSeconds");
const QString characterCount = QStringLiteral("characterCount");
const QString deliveredCharacterCount = QStringLiteral("deliveredCharacterCount");
const QString pipelineTiming = QStringLiteral("pipelineTiming");
const QString audioProcessingDuration = QStringLiteral("audioProcessingDuration");
const QString deliveryAppIdentifier = QStringLiteral("deliveryAppIdentifier");
const QString confirmedInsertion = QStringLiteral("confirmedInsertion");
const QString expressionPolishQualityAttribution = QStringLiteral("expressionPolishQualityAttribution");
const QString translationTargetLanguage = QStringLiteral("translationTargetLanguage");
const QString learningCard = QStringLiteral("learningCard");
const QString learningCardBasis = QStringLiteral("learningCardBasis");
const QString learningCardDiagnostic = QStringLiteral("learningCardDiagnostic");

// Every key the entry models; the rest of a stored object is kept as it stands.
const std::array<const QString*, 19> modelled { &id, &createdAt, &outputText, &transcript, &agentID, &agentName,
    &flowKind, &recordingDurationSeconds, &characterCount, &deliveredCharacterCount, &pipelineTiming, &audioProcessingDuration,
    &deliveryAppIdentifier, &confirmedInsertion, &expressionPolishQualityAttribution, &translationTargetLanguage,
    &learningCard, &learningCardBasis, &learningCardDiagnostic };
} // namespace history_keys

JsonResult<AudioProcessingDuration> readHistoryAudioDuration(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    if (const std::optional<AudioProcessingDuration> duration = AudioProcessingDuration::fromJson(object))
        return *duration;
    return Unexpected { json::dataCorrupted(path, QStringLiteral("Expected \"originalSeconds\" and \"processedSeconds\" numbers")) };
}

// The learning values read as this build reads them; a value present that does not read is kept.
template <typename T, typename Decode>
KeptStoredValue<T> readKeptLearningValue(const QJsonObject& object, const QString& key, Decode&& decode)
{
    const std::optional<QJsonValue> stored = json::presentValue(object, key);
    if (!stored)
        return {};
    JsonResult<T> decoded = decode(*stored);
    if (!decoded)
        return KeptStoredValue<T>::unread(*stored);
    return KeptStoredValue<T>(std::move(decoded).value());
}

template <typename T> void writeKeptLearningValue(QJsonObject& object, const QString& key, const KeptStoredValue<T>& kept)
{
    if (kept.value())
        object.insert(key, kept.value()->toJson());
    else if (!kept.unreadValue().isUndefined())
        object.insert(key, kept.unreadValue());
}

} // namespace

JsonResult<ExpressionHistoryEntry> ExpressionHistoryEntry::decode(const QJsonValue& value, const QString& path)
{
    using namespace json;
    namespace keys = history_keys;
    VENKAL_JSON_TRY(object, readObject(value, path));
    ExpressionHistoryEntry entry;

    VENKAL_JSON_TRY(id, readRequiredNonNull(object, keys::id, path, expression_json::readUuid));
    VENKAL_JSON_TRY(createdAt, readRequiredNonNull(object, keys::createdAt, path, expression_json::readDate));
    VENKAL_JSON_TRY(outputText, readRequired(object, keys::outputText, path, readString));
    VENKAL_JSON_TRY(transcript, readRequired(object, keys::transcript, path, readString));
    VENKAL_JSON_TRY(agentID, readOptional(object, keys::agentID, path, expression_json::readUuid));
    VENKAL_JSON_TRY(agentName, readRequired(object, keys::agentName, path, readString));
    VENKAL_JSON_TRY(flowKind, readOptional(object, keys::flowKind, path, readRawValue<AgentFlowKind>));
    VENKAL_JSON_TRY(duration, readRequired(object, keys::recordingDurationSeconds, path, readDouble));
    VENKAL_JSON_TRY(characterCount, readRequired(object, keys::characterCount, path, expression_json::readInt64));
    VENKAL_JSON_TRY(delivered, readOptional(object, keys::deliveredCharacterCount, path, expression_json::readInt64));
    VENKAL_JSON_TRY(timing, readOptional(object, keys::pipelineTiming, path, decodePipelineTiming));
    VENKAL_JSON_TRY(audio, readOptional(object, keys::audioProcessingDuration, path, readHistoryAudioDuration));
    VENKAL_JSON_TRY(app, readOptional(object, keys::deliveryAppIdentifier, path, readString));
    VENKAL_JSON_TRY(confirmed, readOptional(object, keys::confirmedInsertion, path, expression_json::readBool));
    VENKAL_JSON_TRY(attribution, readOptional(object, keys::expressionPolishQualityAttribution, path,
                                     ExpressionPolishQualityAttribution::decode));
    VENKAL_JSON_TRY(target, readOptional(object, keys::translationTargetLanguage, path, readRawValue<TranslationTargetLanguage>));
    VENKAL_JSON_TRY(diagnostic, readOptional(object, keys::learningCardDiagnostic, path, readString));

    entry.id = id;
    entry.createdAt = createdAt;
    entry.outputText = std::move(outputText);
    entry.transcript = std::move(transcript);
    entry.agentID = agentID;
    entry.agentName = std::move(agentName);
    entry.flowKind = flowKind;
    entry.recordingDurationSeconds = duration;
    entry.characterCount = characterCount;
    entry.deliveredCharacterCount = delivered;
    entry.pipelineTiming = std::move(timing);
    entry.audioProcessingDuration = audio;
    entry.deliveryAppIdentifier = std::move(app);
    entry.confirmedInsertion = confirmed;
    entry.expressionPolishQualityAttribution = std::move(attribution);
    entry.translationTargetLanguage = target;
    entry.learningCard = readKeptLearningValue<LearningCardOutcome>(object, keys::learningCard, [](const QJsonValue& stored) {
        return stored.isObject() ? LearningCardOutcome::decode(stored.toObject())
                                 : JsonResult<LearningCardOutcome>(Unexpected { typeMismatch({}, "Dictionary") });
    });
    entry.learningCardBasis = readKeptLearningValue<LearningCardTextBasis>(
        object, keys::learningCardBasis, [](const QJsonValue& stored) { return LearningCardTextBasis::decode(stored); });
    entry.learningCardDiagnostic = std::move(diagnostic);

    for (const QString* key : keys::modelled)
        object.remove(*key);
    // A removal leaves the parsed object's storage whole, every text of the entry in it: kept as
    // it stands, the few unknown keys held the entry's texts a second time, all day. They are
    // copied into an object of their own.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        entry.unknownFields.insert(it.key(), it.value());
    return entry;
}

QJsonObject ExpressionHistoryEntry::toJson() const
{
    namespace keys = history_keys;
    QJsonObject object = unknownFields;
    object.insert(keys::id, expression_json::uuidValue(id));
    object.insert(keys::createdAt, expression_json::dateValue(createdAt));
    object.insert(keys::outputText, outputText.toString());
    object.insert(keys::transcript, transcript.toString());
    if (agentID)
        object.insert(keys::agentID, expression_json::uuidValue(*agentID));
    object.insert(keys::agentName, agentName);
    if (flowKind)
        object.insert(keys::flowKind, rawValue(*flowKind));
    object.insert(keys::recordingDurationSeconds, recordingDurationSeconds);
    object.insert(keys::characterCount, characterCount);
    if (deliveredCharacterCount)
        object.insert(keys::deliveredCharacterCount, *deliveredCharacterCount);
    if (pipelineTiming)
        object.insert(keys::pipelineTiming, pipelineTimingJson(*pipelineTiming));
    if (audioProcessingDuration)
        object.insert(keys::audioProcessingDuration, audioProcessingDuration->toJson());
    if (deliveryAppIdentifier)
        object.insert(keys::deliveryAppIdentifier, *deliveryAppIdentifier);
    if (confirmedInsertion)
        object.insert(keys::confirmedInsertion, *confirmedInsertion);
    if (expressionPolishQualityAttribution)
        object.insert(keys::expressionPolishQualityAttribution, expressionPolishQualityAttribution->toJson());
    if (translationTargetLanguage)
        object.insert(keys::translationTargetLanguage, rawValue(*translationTargetLanguage));
    writeKeptLearningValue(object, keys::learningCard, learningCard);
    writeKeptLearningValue(object, keys::learningCardBasis, learningCardBasis);
    if (learningCardDiagnostic)
        object.insert(keys::learningCardDiagnostic, *learningCardDiagnostic);
    return object;
}

QJsonObject DeliveredHistoryRecord::toJson() const
{
    QJsonObject object { { QStringLiteral("entry"), entry.toJson() } };
    if (dataNamespace)
        object.insert(QStringLiteral("dataNamespace"), *dataNamespace);
    return object;
}

std::optional<DeliveredHistoryRecord> DeliveredHistoryRecord::fromJson(const QJsonObject& object)
{
    JsonResult<ExpressionHistoryEntry> entry = ExpressionHistoryEntry::decode(object.value(QStringLiteral("entry")));
    if (!entry)
        return std::nullopt;
    DeliveredHistoryRecord record { *entry, std::nullopt };
    if (const QJsonValue space = object.value(QStringLiteral("dataNamespace")); space.isString())
        record.dataNamespace = space.toString();
    else if (!space.isUndefined())
        return std::nullopt;
    return record;
}

QSet<QUuid> historyEntryIDs(const QList<ExpressionHistoryEntry>& entries)
{
    QSet<QUuid> ids;
    for (const ExpressionHistoryEntry& entry : entries)
        ids.insert(entry.id);
    return ids;
}

} // namespace venkal
