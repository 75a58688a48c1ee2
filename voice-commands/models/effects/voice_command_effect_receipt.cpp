#include "voice-commands/models/effects/voice_command_effect_receipt.h"

#include "voice-commands/models/voice_command_coding.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QPair>

#include <algorithm>

namespace venkal {

using namespace voice_command_coding;

JsonResult<VoiceCommandEffectReceipt> VoiceCommandEffectReceipt::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceCommandEffectReceipt receipt;
    if (auto error = readTexts(object, path, { { "effect_key", &receipt.effectKey }, { "outcome_id", &receipt.outcomeID } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(state, json::readRequired(object, QStringLiteral("state"), path, json::readRawValue<VoiceCommandEffectState>));
    receipt.state = state;
    VENKAL_JSON_TRY(fact,
        json::readRequired(object, QStringLiteral("adapter_fact"), path, json::readRawValue<VoiceCommandAdapterFactCode>));
    receipt.adapterFact = fact;
    if (auto error = readOptionalText(object, path, "provider_object_reference", receipt.providerObjectReference))
        return Unexpected { *error };
    if (auto error = readTexts(object, path, { { "evidence_kind", &receipt.evidenceKind } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(attempt, requiredInt64(object, QStringLiteral("attempt"), path));
    receipt.attempt = attempt;
    VENKAL_JSON_TRY(retry, requiredBool(object, QStringLiteral("retry_allowed"), path));
    receipt.retryAllowed = retry;
    if (auto error = readTexts(object, path, { { "updated_at", &receipt.updatedAt } }))
        return Unexpected { *error };
    if (auto error = readOptionalText(object, path, "failure_reason", receipt.failureReason))
        return Unexpected { *error };
    if (auto error = readOptionalText(object, path, "provider_title", receipt.providerTitle))
        return Unexpected { *error };
    return receipt;
}

OrderedJsonObject VoiceCommandEffectReceipt::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("effect_key"), effectKey);
    object.insert(QStringLiteral("outcome_id"), outcomeID);
    object.insert(QStringLiteral("state"), rawValue(state));
    object.insert(QStringLiteral("adapter_fact"), rawValue(adapterFact));
    insertIfPresent(object, QStringLiteral("provider_object_reference"), providerObjectReference);
    object.insert(QStringLiteral("evidence_kind"), evidenceKind);
    object.insert(QStringLiteral("attempt"), attempt);
    object.insert(QStringLiteral("retry_allowed"), retryAllowed);
    object.insert(QStringLiteral("updated_at"), updatedAt);
    insertIfPresent(object, QStringLiteral("failure_reason"), failureReason);
    insertIfPresent(object, QStringLiteral("provider_title"), providerTitle);
    return object;
}

void VoiceCommandEffectReceipt::appendJson(QByteArray& out) const
{
    const auto field = [&out](const char* key, bool first = false) {
        if (!first)
            out.append(',');
        out.append('"');
        out.append(key);
        out.append("\":");
    };
    out.append('{');
    field("effect_key", true);
    appendJsonString(out, effectKey);
    field("outcome_id");
    appendJsonString(out, outcomeID);
    field("state");
    appendJsonString(out, rawValue(state));
    field("adapter_fact");
    appendJsonString(out, rawValue(adapterFact));
    if (providerObjectReference) {
        field("provider_object_reference");
        appendJsonString(out, *providerObjectReference);
    }
    field("evidence_kind");
    appendJsonString(out, evidenceKind);
    field("attempt");
    out.append(QByteArray::number(attempt));
    field("retry_allowed");
    out.append(retryAllowed ? "true" : "false");
    field("updated_at");
    appendJsonString(out, updatedAt);
    if (failureReason) {
        field("failure_reason");
        appendJsonString(out, *failureReason);
    }
    if (providerTitle) {
        field("provider_title");
        appendJsonString(out, *providerTitle);
    }
    out.append('}');
}

size_t qHash(const VoiceCommandEffectReceipt& receipt, size_t seed)
{
    return qHashMulti(seed, receipt.effectKey, receipt.outcomeID, rawValue(receipt.state), rawValue(receipt.adapterFact),
        receipt.providerObjectReference.has_value(), receipt.providerObjectReference.value_or(QString()), receipt.evidenceKind,
        receipt.attempt, receipt.retryAllowed, receipt.updatedAt, receipt.failureReason.value_or(QString()),
        receipt.providerTitle.value_or(QString()));
}

JsonResult<VoiceCommandEffectResult> VoiceCommandEffectResult::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceCommandEffectResult result;
    if (auto error = readTexts(object, path, { { "contract", &result.contract }, { "run_id", &result.runID }, { "plan_id", &result.planID } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(version, requiredInt64(object, QStringLiteral("preview_version"), path));
    result.previewVersion = version;
    VENKAL_JSON_TRY(aggregate, json::readRequired(object, QStringLiteral("aggregate_state"), path,
                                   json::readRawValue<VoiceCommandAggregateEffectState>));
    result.aggregateState = aggregate;
    VENKAL_JSON_TRY(receipts, json::readRequired(object, QStringLiteral("receipts"), path, [](const QJsonValue& list, const QString& at) {
        return decodeList<VoiceCommandEffectReceipt>(
            list, at, [](const QJsonValue& element, const QString& elementAt) { return VoiceCommandEffectReceipt::decode(element, elementAt); });
    }));
    result.receipts = std::move(receipts);
    return result;
}

JsonResult<VoiceCommandEffectResult> VoiceCommandEffectResult::decode(const QByteArray& document)
{
    return decodeDocument(document, [](const QJsonValue& value, const QString& path) { return decode(value, path); });
}

OrderedJsonObject VoiceCommandEffectResult::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("contract"), contract);
    object.insert(QStringLiteral("run_id"), runID);
    object.insert(QStringLiteral("plan_id"), planID);
    object.insert(QStringLiteral("preview_version"), previewVersion);
    object.insert(QStringLiteral("aggregate_state"), rawValue(aggregateState));
    object.insert(QStringLiteral("receipts"), encodeList(receipts, [](const VoiceCommandEffectReceipt& receipt) { return receipt.encode(); }));
    return object;
}

VoiceCommandAggregateEffectState voiceCommandAggregateEffectState(const QList<VoiceCommandEffectReceipt>& receipts)
{
    using State = VoiceCommandEffectState;
    const auto all = [&](auto test) { return std::all_of(receipts.cbegin(), receipts.cend(), [&](const auto& r) { return test(r.state); }); };
    if (std::any_of(receipts.cbegin(), receipts.cend(), [](const auto& r) { return r.state == State::outcomeUnknown; }))
        return VoiceCommandAggregateEffectState::outcomeUnknown;
    if (all([](State s) { return s == State::created; }))
        return VoiceCommandAggregateEffectState::created;
    if (all([](State s) { return s == State::created || s == State::accepted; }))
        return VoiceCommandAggregateEffectState::completed;
    if (all([](State s) { return s == State::cancelled; }))
        return VoiceCommandAggregateEffectState::cancelled;
    if (all([](State s) { return s == State::failedBeforeWrite || s == State::failed; }))
        return VoiceCommandAggregateEffectState::failed;
    return VoiceCommandAggregateEffectState::partial;
}

VoiceCommandEffectResult voiceCommandPlaceholderEffectResult(
    const QString& runID, const QString& planID, qint64 previewVersion, const QList<QPair<QString, QString>>& effectKeyAndOutcomeIDs)
{
    QList<VoiceCommandEffectReceipt> receipts;
    receipts.reserve(effectKeyAndOutcomeIDs.size());
    for (const auto& [effectKey, outcomeID] : effectKeyAndOutcomeIDs) {
        receipts.append({ effectKey, outcomeID, VoiceCommandEffectState::prepared, VoiceCommandAdapterFactCode::notIssued,
            std::nullopt, QStringLiteral("not_issued"), 1, false, QString() });
    }
    return { VoiceCommandEffectResult::currentContract, runID, planID, previewVersion, VoiceCommandAggregateEffectState::partial,
        std::move(receipts) };
}

QString voiceCommandEffectTimestamp(const QDateTime& instant)
{
    return instant.toUTC().toString(Qt::ISODate);
}

} // namespace venkal
