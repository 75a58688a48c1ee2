#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"

#include "platform/system/files/hmac_sha256_key.h"
#include "voice-commands/models/voice_command_coding.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QTimeZone>

#include <cmath>

namespace venkal {

namespace {

using namespace voice_command_coding;

// 2001-01-01 00:00:00 UTC, the origin of the stored dates.
constexpr qint64 referenceEpochMilliseconds = 978307200000;
// Beyond this a date's milliseconds would not fit; no snapshot lives that long.
constexpr double largestDateSeconds = 1.0e12;

// Whether every number written so far was finite; a non-finite one fails the whole encoding.
struct NumberCheck {
    bool finite = true;

    QJsonValue number(double value)
    {
        finite = finite && std::isfinite(value);
        return value;
    }
    QJsonValue date(const QDateTime& date)
    {
        if (!date.isValid()) {
            finite = false;
            return 0;
        }
        return double(date.toMSecsSinceEpoch() - referenceEpochMilliseconds) / 1000.0;
    }
};

JsonResult<QDateTime> readDate(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(seconds, json::readDouble(value, path));
    if (!std::isfinite(seconds) || std::fabs(seconds) > largestDateSeconds)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("The date is out of range.")) };
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)) + referenceEpochMilliseconds, QTimeZone::utc());
}

JsonResult<QUuid> readUuid(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(text, json::readString(value, path));
    const QUuid uuid = QUuid::fromString(text);
    // Only the canonical 36-character form, as it is written.
    if (uuid.isNull() || text.size() != 36)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Attempted to decode UUID from invalid UUID string.")) };
    return uuid;
}

QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

OrderedJsonObject encodeSourceContext(const VoiceCommandPreviewSourceContext& context, NumberCheck& numbers)
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("referenceNow"), numbers.date(context.referenceNow));
    object.insert(QStringLiteral("timeZoneIdentifier"), context.timeZoneIdentifier);
    object.insert(QStringLiteral("inputLanguage"), context.inputLanguage);
    object.insert(QStringLiteral("localeIdentifier"), context.localeIdentifier);
    return object;
}

JsonResult<VoiceCommandPreviewSourceContext> decodeSourceContext(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(referenceNow, json::readRequired(object, QStringLiteral("referenceNow"), path, readDate));
    VoiceCommandPreviewSourceContext context;
    context.referenceNow = referenceNow;
    if (auto failure = readTexts(object, path, { { "timeZoneIdentifier", &context.timeZoneIdentifier },
            { "inputLanguage", &context.inputLanguage }, { "localeIdentifier", &context.localeIdentifier } }))
        return Unexpected { *failure };
    return context;
}

OrderedJsonObject encodeFormattingContext(const VoiceCommandPreviewFormattingContext& context, NumberCheck& numbers)
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("interfaceLanguage"), rawValue(context.interfaceLanguage));
    object.insert(QStringLiteral("timeZoneIdentifier"), context.timeZoneIdentifier);
    if (context.sourceContext)
        object.insert(QStringLiteral("sourceContext"), encodeSourceContext(*context.sourceContext, numbers));
    if (context.savingsPreparationSeconds)
        object.insert(QStringLiteral("savingsPreparationSeconds"), numbers.number(*context.savingsPreparationSeconds));
    if (context.preparedSavings) {
        if (context.preparedSavings->observedSeconds)
            numbers.number(*context.preparedSavings->observedSeconds);
        object.insert(QStringLiteral("preparedSavings"), QJsonValue(context.preparedSavings->toJson()));
    }
    return object;
}

JsonResult<HomeSavingsObservation::PreparedWorkflow> decodePreparedSavings(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    auto prepared = HomeSavingsObservation::PreparedWorkflow::fromJson(object);
    if (!prepared)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("The prepared savings are not readable.")) };
    return *prepared;
}

JsonResult<VoiceCommandPreviewFormattingContext> decodeFormattingContext(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(language, json::readRequired(object, QStringLiteral("interfaceLanguage"), path, json::readRawValue<InterfaceLanguage>));
    VENKAL_JSON_TRY(zone, requiredString(object, QStringLiteral("timeZoneIdentifier"), path));
    VENKAL_JSON_TRY(source, json::readOptional(object, QStringLiteral("sourceContext"), path, decodeSourceContext));
    VENKAL_JSON_TRY(seconds, json::readOptional(object, QStringLiteral("savingsPreparationSeconds"), path, json::readDouble));
    VENKAL_JSON_TRY(savings, json::readOptional(object, QStringLiteral("preparedSavings"), path, decodePreparedSavings));
    return VoiceCommandPreviewFormattingContext { language, zone, source, seconds, savings };
}

JsonResult<VoiceCommandPreviewPlan> decodeRecoveredPlan(const QJsonValue& value, const QString& path)
{
    return VoiceCommandPreviewPlan::decode(value, path);
}

JsonResult<QMap<QString, QString>> decodeLabels(const QJsonValue& value, const QString& path)
{
    return decodeMap<QString>(value, path, json::readString);
}

OrderedJsonObject encodeRequalification(const VoiceCommandPreviewRequalification& requalification)
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("basePlan"), requalification.basePlan.encode());
    object.insert(QStringLiteral("clientMutationID"), requalification.clientMutationID);
    object.insert(QStringLiteral("capabilitySnapshot"), requalification.capabilitySnapshot.encode());
    object.insert(QStringLiteral("appPreferences"),
        encodeList(requalification.appPreferences, [](const VoiceCommandAppPreference& preference) { return preference.encode(); }));
    if (requalification.targetLabels)
        object.insert(QStringLiteral("targetLabels"), encodeMap(*requalification.targetLabels, [](const QString& label) { return QJsonValue(label); }));
    return object;
}

JsonResult<VoiceCommandPreviewRequalification> decodeRequalification(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(basePlan, json::readRequired(object, QStringLiteral("basePlan"), path, decodeRecoveredPlan));
    VENKAL_JSON_TRY(clientMutationID, requiredString(object, QStringLiteral("clientMutationID"), path));
    VENKAL_JSON_TRY(snapshot, json::readRequired(object, QStringLiteral("capabilitySnapshot"), path,
        [](const QJsonValue& v, const QString& p) { return VoiceCommandCapabilitySnapshot::decode(v, p); }));
    VENKAL_JSON_TRY(preferences, json::readRequired(object, QStringLiteral("appPreferences"), path, [](const QJsonValue& v, const QString& p) {
        return decodeList<VoiceCommandAppPreference>(v, p, [](const QJsonValue& e, const QString& q) { return VoiceCommandAppPreference::decode(e, q); });
    }));
    VENKAL_JSON_TRY(labels, json::readOptional(object, QStringLiteral("targetLabels"), path, decodeLabels));
    return VoiceCommandPreviewRequalification { basePlan, clientMutationID, snapshot, preferences, labels };
}

template <class T> OrderedJsonArray encodeRecords(const QList<T>& records)
{
    return encodeList(records, [](const T& record) { return record.encode(); });
}

template <class T> auto recordListReader()
{
    return [](const QJsonValue& value, const QString& path) {
        return decodeList<T>(value, path, [](const QJsonValue& element, const QString& elementPath) { return T::decode(element, elementPath); });
    };
}

JsonResult<QSet<QString>> readStringSet(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(list, json::readStringArray(value, path));
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

bool VoiceCommandPreviewRecoverySnapshot::satisfiesInvariants() const
{
    if (previewPlan.has_value() == confirmedPlan.has_value())
        return false;
    if (requalification) {
        if (!previewPlan || *previewPlan != requalification->basePlan || requalification->clientMutationID.isEmpty() || submission
            || confirmedPlan)
            return false;
    }
    if (submission) {
        if (!previewPlan || *previewPlan != submission->basePlan || submission->baseVersion != submission->basePlan.version
            || submission->mutations != pendingMutations.value_or(QList<VoiceCommandPreviewMutation> {})
            || submission->clientMutationID.isEmpty() || confirmedPlan)
            return false;
        if (scopeMutations && VoiceCommandPreviewReducer::confirmationMutations(*scopeMutations) != submission->mutations)
            return false;
    }
    return true;
}

std::optional<QByteArray> VoiceCommandPreviewRecoverySnapshot::encode() const
{
    NumberCheck numbers;
    OrderedJsonObject object;
    object.insert(QStringLiteral("createdAt"), numbers.date(createdAt));
    object.insert(QStringLiteral("accountScopeDigest"), accountScopeDigest);
    object.insert(QStringLiteral("environment"), environment);
    if (agentID)
        object.insert(QStringLiteral("agentID"), uuidText(*agentID));
    if (formattingContext)
        object.insert(QStringLiteral("formattingContext"), encodeFormattingContext(*formattingContext, numbers));
    if (pendingMutations)
        object.insert(QStringLiteral("pendingMutations"), encodeVoiceCommandPreviewMutations(*pendingMutations));
    if (previewPlan)
        object.insert(QStringLiteral("previewPlan"), previewPlan->encode());
    if (confirmedPlan)
        object.insert(QStringLiteral("confirmedPlan"), confirmedPlan->encode());
    if (submission)
        object.insert(QStringLiteral("submission"), submission->encode());
    if (requalification)
        object.insert(QStringLiteral("requalification"), encodeRequalification(*requalification));
    if (requestCorrection)
        object.insert(QStringLiteral("requestCorrection"), requestCorrection->encode());
    if (automaticallyExcludedOutcomeIDs) {
        QStringList ids(automaticallyExcludedOutcomeIDs->cbegin(), automaticallyExcludedOutcomeIDs->cend());
        ids.sort();
        object.insert(QStringLiteral("automaticallyExcludedOutcomeIDs"), QJsonValue(stringArray(ids)));
    }
    if (scopeMutations)
        object.insert(QStringLiteral("scopeMutations"), encodeVoiceCommandPreviewMutations(*scopeMutations));
    if (notCreatedOutcomes)
        object.insert(QStringLiteral("notCreatedOutcomes"), encodeRecords(*notCreatedOutcomes));
    if (notCreatedAttentionItems)
        object.insert(QStringLiteral("notCreatedAttentionItems"), encodeRecords(*notCreatedAttentionItems));
    if (sourceInputs)
        object.insert(QStringLiteral("sourceInputs"), encodeRecords(*sourceInputs));
    if (canonicalOutcomes)
        object.insert(QStringLiteral("canonicalOutcomes"), encodeRecords(*canonicalOutcomes));
    if (!numbers.finite)
        return std::nullopt;
    return object.toJson();
}

JsonResult<VoiceCommandPreviewRecoverySnapshot> VoiceCommandPreviewRecoverySnapshot::decode(const QByteArray& document)
{
    VENKAL_JSON_TRY(object, json::readUnicodeObjectDocument(document));
    const QString path;
    VoiceCommandPreviewRecoverySnapshot snapshot;
    VENKAL_JSON_TRY(createdAt, json::readRequired(object, QStringLiteral("createdAt"), path, readDate));
    VENKAL_JSON_TRY(digest, requiredString(object, QStringLiteral("accountScopeDigest"), path));
    VENKAL_JSON_TRY(environment, requiredString(object, QStringLiteral("environment"), path));
    snapshot.createdAt = createdAt;
    snapshot.accountScopeDigest = digest;
    snapshot.environment = environment;
    VENKAL_JSON_TRY(agentID, json::readOptional(object, QStringLiteral("agentID"), path, readUuid));
    snapshot.agentID = agentID;
    VENKAL_JSON_TRY(formatting, json::readOptional(object, QStringLiteral("formattingContext"), path, decodeFormattingContext));
    snapshot.formattingContext = formatting;
    VENKAL_JSON_TRY(pending, json::readOptional(object, QStringLiteral("pendingMutations"), path, decodeVoiceCommandPreviewMutations));
    snapshot.pendingMutations = pending;
    VENKAL_JSON_TRY(previewPlan, json::readOptional(object, QStringLiteral("previewPlan"), path, decodeRecoveredPlan));
    snapshot.previewPlan = previewPlan;
    VENKAL_JSON_TRY(confirmedPlan, json::readOptional(object, QStringLiteral("confirmedPlan"), path,
        [](const QJsonValue& v, const QString& p) { return VoiceCommandConfirmedPlan::decode(v, p); }));
    snapshot.confirmedPlan = confirmedPlan;
    VENKAL_JSON_TRY(submission, json::readOptional(object, QStringLiteral("submission"), path,
        [](const QJsonValue& v, const QString& p) { return VoiceCommandConfirmPreviewRequest::decode(v, p); }));
    snapshot.submission = submission;
    VENKAL_JSON_TRY(requalification, json::readOptional(object, QStringLiteral("requalification"), path, decodeRequalification));
    snapshot.requalification = requalification;
    VENKAL_JSON_TRY(correction, json::readOptional(object, QStringLiteral("requestCorrection"), path,
        [](const QJsonValue& v, const QString& p) { return VoiceCommandPendingRequestCorrection::decode(v, p); }));
    snapshot.requestCorrection = correction;
    VENKAL_JSON_TRY(excluded, json::readOptional(object, QStringLiteral("automaticallyExcludedOutcomeIDs"), path, readStringSet));
    snapshot.automaticallyExcludedOutcomeIDs = excluded;
    VENKAL_JSON_TRY(scope, json::readOptional(object, QStringLiteral("scopeMutations"), path, decodeVoiceCommandPreviewMutations));
    snapshot.scopeMutations = scope;
    VENKAL_JSON_TRY(notCreated, json::readOptional(object, QStringLiteral("notCreatedOutcomes"), path, recordListReader<VoiceCommandPreviewOutcome>()));
    snapshot.notCreatedOutcomes = notCreated;
    VENKAL_JSON_TRY(notCreatedAttention, json::readOptional(object, QStringLiteral("notCreatedAttentionItems"), path,
        recordListReader<VoiceCommandPreviewAttentionItem>()));
    snapshot.notCreatedAttentionItems = notCreatedAttention;
    VENKAL_JSON_TRY(sourceInputs, json::readOptional(object, QStringLiteral("sourceInputs"), path, recordListReader<VoiceCommandSourceInput>()));
    snapshot.sourceInputs = sourceInputs;
    VENKAL_JSON_TRY(canonical, json::readOptional(object, QStringLiteral("canonicalOutcomes"), path, recordListReader<VoiceCommandPreviewOutcome>()));
    snapshot.canonicalOutcomes = canonical;
    return snapshot;
}

QString VoiceCommandPreviewRecoverySnapshot::scopeDigest(const QString& accountScope)
{
    const Sha256Digest digest = sha256(accountScope.toUtf8());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size())).toHex());
}

} // namespace venkal
