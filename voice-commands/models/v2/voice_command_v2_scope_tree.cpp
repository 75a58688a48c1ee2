#include "voice-commands/models/v2/voice_command_v2_scope_tree.h"

#include "voice-commands/models/voice_command_coding.h"

#include <QHashFunctions>

namespace venkal {

using namespace voice_command_coding;

JsonResult<VoiceCommandV2FieldScope> VoiceCommandV2FieldScope::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(field, requiredString(object, QStringLiteral("field_name"), path));
    VENKAL_JSON_TRY(source, requiredString(object, QStringLiteral("source"), path));
    VENKAL_JSON_TRY(scope, requiredString(object, QStringLiteral("scope"), path));
    return VoiceCommandV2FieldScope { field, source, scope };
}

OrderedJsonObject VoiceCommandV2FieldScope::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("field_name"), fieldName);
    object.insert(QStringLiteral("source"), source);
    object.insert(QStringLiteral("scope"), scope);
    return object;
}

JsonResult<VoiceCommandV2OutcomeClause> VoiceCommandV2OutcomeClause::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(outcome, requiredString(object, QStringLiteral("outcome_id"), path));
    VENKAL_JSON_TRY(scopes, json::readRequired(object, QStringLiteral("field_scopes"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<VoiceCommandV2FieldScope>(list, listPath, VoiceCommandV2FieldScope::decode);
    }));
    return VoiceCommandV2OutcomeClause { outcome, scopes };
}

OrderedJsonObject VoiceCommandV2OutcomeClause::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("outcome_id"), outcomeID);
    object.insert(QStringLiteral("field_scopes"), encodeList(fieldScopes, [](const auto& scope) { return scope.encode(); }));
    return object;
}

JsonResult<VoiceCommandV2SharedModifier> VoiceCommandV2SharedModifier::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(scope, requiredString(object, QStringLiteral("scope_id"), path));
    VENKAL_JSON_TRY(field, requiredString(object, QStringLiteral("field_name"), path));
    VENKAL_JSON_TRY(outcomes, requiredStringArray(object, QStringLiteral("outcome_ids"), path));
    return VoiceCommandV2SharedModifier { scope, field, outcomes };
}

OrderedJsonObject VoiceCommandV2SharedModifier::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("scope_id"), scopeID);
    object.insert(QStringLiteral("field_name"), fieldName);
    object.insert(QStringLiteral("outcome_ids"), stringArray(outcomeIDs));
    return object;
}

JsonResult<VoiceCommandV2ScopeTree> VoiceCommandV2ScopeTree::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(modifiers, json::readRequired(object, QStringLiteral("shared_modifiers"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<VoiceCommandV2SharedModifier>(list, listPath, VoiceCommandV2SharedModifier::decode);
    }));
    VENKAL_JSON_TRY(clauses, json::readRequired(object, QStringLiteral("outcome_clauses"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<VoiceCommandV2OutcomeClause>(list, listPath, VoiceCommandV2OutcomeClause::decode);
    }));
    return VoiceCommandV2ScopeTree { modifiers, clauses };
}

OrderedJsonObject VoiceCommandV2ScopeTree::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("shared_modifiers"), encodeList(sharedModifiers, [](const auto& modifier) { return modifier.encode(); }));
    object.insert(QStringLiteral("outcome_clauses"), encodeList(outcomeClauses, [](const auto& clause) { return clause.encode(); }));
    return object;
}

size_t qHash(const VoiceCommandV2FieldScope& scope, size_t seed)
{
    return qHashMulti(seed, scope.fieldName, scope.source, scope.scope);
}

size_t qHash(const VoiceCommandV2OutcomeClause& clause, size_t seed)
{
    return qHashMulti(seed, clause.outcomeID, qHashRange(clause.fieldScopes.cbegin(), clause.fieldScopes.cend()), clause.fieldScopes.size());
}

size_t qHash(const VoiceCommandV2SharedModifier& modifier, size_t seed)
{
    return qHashMulti(seed, modifier.scopeID, modifier.fieldName, qHashRange(modifier.outcomeIDs.cbegin(), modifier.outcomeIDs.cend()),
        modifier.outcomeIDs.size());
}

size_t qHash(const VoiceCommandV2ScopeTree& tree, size_t seed)
{
    return qHashMulti(seed, qHashRange(tree.sharedModifiers.cbegin(), tree.sharedModifiers.cend()), tree.sharedModifiers.size(),
        qHashRange(tree.outcomeClauses.cbegin(), tree.outcomeClauses.cend()), tree.outcomeClauses.size());
}

} // namespace venkal
