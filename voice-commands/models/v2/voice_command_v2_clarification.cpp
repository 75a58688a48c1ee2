#include "voice-commands/models/v2/voice_command_v2_clarification.h"

#include "voice-commands/models/voice_command_coding.h"

#include <QHashFunctions>

namespace venkal {

using namespace voice_command_coding;

JsonResult<VoiceCommandV2ClarificationOption> VoiceCommandV2ClarificationOption::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(id, requiredString(object, QStringLiteral("option_id"), path));
    VENKAL_JSON_TRY(opaque, requiredString(object, QStringLiteral("opaque_value"), path));
    VENKAL_JSON_TRY(label, requiredString(object, QStringLiteral("safe_label"), path));
    return VoiceCommandV2ClarificationOption { id, opaque, label };
}

OrderedJsonObject VoiceCommandV2ClarificationOption::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("option_id"), optionID);
    object.insert(QStringLiteral("opaque_value"), opaqueValue);
    object.insert(QStringLiteral("safe_label"), safeLabel);
    return object;
}

JsonResult<VoiceCommandV2ClarificationItem> VoiceCommandV2ClarificationItem::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(id, requiredString(object, QStringLiteral("item_id"), path));
    VENKAL_JSON_TRY(outcomes, requiredStringArray(object, QStringLiteral("outcome_ids"), path));
    VENKAL_JSON_TRY(field, requiredString(object, QStringLiteral("field_name"), path));
    VENKAL_JSON_TRY(reason, requiredString(object, QStringLiteral("reason_code"), path));
    VENKAL_JSON_TRY(observed, requiredInt64(object, QStringLiteral("observed_value_count"), path));
    VENKAL_JSON_TRY(candidates, requiredInt64(object, QStringLiteral("candidate_count"), path));
    VENKAL_JSON_TRY(rejected, requiredStringArray(object, QStringLiteral("rejected_resolution_rules"), path));
    VENKAL_JSON_TRY(prompt, requiredString(object, QStringLiteral("prompt_key"), path));
    VENKAL_JSON_TRY(mode, requiredString(object, QStringLiteral("answer_mode"), path));
    VENKAL_JSON_TRY(options, json::readOptional(object, QStringLiteral("options"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<VoiceCommandV2ClarificationOption>(list, listPath, VoiceCommandV2ClarificationOption::decode);
    }));
    return VoiceCommandV2ClarificationItem { id, outcomes, field, reason, observed, candidates, rejected, prompt, mode,
        options.value_or(QList<VoiceCommandV2ClarificationOption> {}) };
}

OrderedJsonObject VoiceCommandV2ClarificationItem::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("item_id"), itemID);
    object.insert(QStringLiteral("outcome_ids"), stringArray(outcomeIDs));
    object.insert(QStringLiteral("field_name"), fieldName);
    object.insert(QStringLiteral("reason_code"), reasonCode);
    object.insert(QStringLiteral("observed_value_count"), observedValueCount);
    object.insert(QStringLiteral("candidate_count"), candidateCount);
    object.insert(QStringLiteral("rejected_resolution_rules"), stringArray(rejectedResolutionRules));
    object.insert(QStringLiteral("prompt_key"), promptKey);
    object.insert(QStringLiteral("answer_mode"), answerMode);
    object.insert(QStringLiteral("options"), encodeList(options, [](const auto& option) { return option.encode(); }));
    return object;
}

JsonResult<VoiceCommandV2ClarificationBundle> VoiceCommandV2ClarificationBundle::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(bundle, requiredString(object, QStringLiteral("bundle_id"), path));
    VENKAL_JSON_TRY(run, requiredString(object, QStringLiteral("run_id"), path));
    VENKAL_JSON_TRY(revision, requiredInt64(object, QStringLiteral("plan_revision"), path));
    VENKAL_JSON_TRY(items, json::readRequired(object, QStringLiteral("items"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<VoiceCommandV2ClarificationItem>(list, listPath, VoiceCommandV2ClarificationItem::decode);
    }));
    VENKAL_JSON_TRY(expires, requiredString(object, QStringLiteral("expires_at"), path));
    return VoiceCommandV2ClarificationBundle { bundle, run, revision, items, expires };
}

OrderedJsonObject VoiceCommandV2ClarificationBundle::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("bundle_id"), bundleID);
    object.insert(QStringLiteral("run_id"), runID);
    object.insert(QStringLiteral("plan_revision"), planRevision);
    object.insert(QStringLiteral("items"), encodeList(items, [](const auto& item) { return item.encode(); }));
    object.insert(QStringLiteral("expires_at"), expiresAt);
    return object;
}

JsonResult<VoiceCommandV2OverflowAction> VoiceCommandV2OverflowAction::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(ordinal, requiredInt64(object, QStringLiteral("ordinal"), path));
    VENKAL_JSON_TRY(family, requiredString(object, QStringLiteral("action_family"), path));
    VENKAL_JSON_TRY(target, requiredString(object, QStringLiteral("target_kind"), path));
    return VoiceCommandV2OverflowAction { ordinal, family, target };
}

OrderedJsonObject VoiceCommandV2OverflowAction::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("ordinal"), ordinal);
    object.insert(QStringLiteral("action_family"), actionFamily);
    object.insert(QStringLiteral("target_kind"), targetKind);
    return object;
}

JsonResult<VoiceCommandV2OverflowSummary> VoiceCommandV2OverflowSummary::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(code, requiredString(object, QStringLiteral("error_code"), path));
    VENKAL_JSON_TRY(count, requiredInt64(object, QStringLiteral("detected_outcome_count"), path));
    VENKAL_JSON_TRY(actions, json::readRequired(object, QStringLiteral("actions"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<VoiceCommandV2OverflowAction>(list, listPath, VoiceCommandV2OverflowAction::decode);
    }));
    VENKAL_JSON_TRY(groups, json::readRequired(object, QStringLiteral("suggested_groups"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<QList<qint64>>(list, listPath, [](const QJsonValue& group, const QString& groupPath) {
            return decodeList<qint64>(group, groupPath, json::readInt64);
        });
    }));
    return VoiceCommandV2OverflowSummary { code, count, actions, groups };
}

OrderedJsonObject VoiceCommandV2OverflowSummary::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("error_code"), errorCode);
    object.insert(QStringLiteral("detected_outcome_count"), detectedOutcomeCount);
    object.insert(QStringLiteral("actions"), encodeList(actions, [](const auto& action) { return action.encode(); }));
    OrderedJsonArray groups;
    for (const QList<qint64>& group : suggestedGroups) {
        QJsonArray members;
        for (const qint64 member : group)
            members.append(member);
        groups.append(QJsonValue(members));
    }
    object.insert(QStringLiteral("suggested_groups"), groups);
    return object;
}

size_t qHash(const VoiceCommandV2ClarificationOption& option, size_t seed)
{
    return qHashMulti(seed, option.optionID, option.opaqueValue, option.safeLabel);
}

size_t qHash(const VoiceCommandV2ClarificationItem& item, size_t seed)
{
    seed = qHashMulti(seed, item.itemID, qHashRange(item.outcomeIDs.cbegin(), item.outcomeIDs.cend()), item.outcomeIDs.size(),
        item.fieldName, item.reasonCode, item.observedValueCount, item.candidateCount);
    seed = qHashMulti(seed, qHashRange(item.rejectedResolutionRules.cbegin(), item.rejectedResolutionRules.cend()),
        item.rejectedResolutionRules.size(), item.promptKey, item.answerMode);
    return qHashMulti(seed, qHashRange(item.options.cbegin(), item.options.cend()), item.options.size());
}

size_t qHash(const VoiceCommandV2ClarificationBundle& bundle, size_t seed)
{
    return qHashMulti(seed, bundle.bundleID, bundle.runID, bundle.planRevision,
        qHashRange(bundle.items.cbegin(), bundle.items.cend()), bundle.items.size(), bundle.expiresAt);
}

size_t qHash(const VoiceCommandV2OverflowAction& action, size_t seed)
{
    return qHashMulti(seed, action.ordinal, action.actionFamily, action.targetKind);
}

size_t qHash(const VoiceCommandV2OverflowSummary& summary, size_t seed)
{
    seed = qHashMulti(seed, summary.errorCode, summary.detectedOutcomeCount,
        qHashRange(summary.actions.cbegin(), summary.actions.cend()), summary.actions.size(), summary.suggestedGroups.size());
    for (const QList<qint64>& group : summary.suggestedGroups)
        seed = qHashMulti(seed, qHashRange(group.cbegin(), group.cend()), group.size());
    return seed;
}

} // namespace venkal
