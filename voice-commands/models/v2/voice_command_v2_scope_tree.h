#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"

#include <QList>
#include <QString>
#include <QStringList>

// The planner's account of which words of a request reach which outcomes, as a version-2
// voice-workflow plan carries it. Kept, compared and written back; nothing on the client reads
// its fields. Every key is required and written.

namespace venkal {

struct VoiceCommandV2FieldScope {
    QString fieldName;
    QString source;
    QString scope;

    bool operator==(const VoiceCommandV2FieldScope&) const = default;
    static JsonResult<VoiceCommandV2FieldScope> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

struct VoiceCommandV2OutcomeClause {
    QString outcomeID;
    QList<VoiceCommandV2FieldScope> fieldScopes;

    bool operator==(const VoiceCommandV2OutcomeClause&) const = default;
    static JsonResult<VoiceCommandV2OutcomeClause> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

struct VoiceCommandV2SharedModifier {
    QString scopeID;
    QString fieldName;
    QStringList outcomeIDs;

    bool operator==(const VoiceCommandV2SharedModifier&) const = default;
    static JsonResult<VoiceCommandV2SharedModifier> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

struct VoiceCommandV2ScopeTree {
    QList<VoiceCommandV2SharedModifier> sharedModifiers;
    QList<VoiceCommandV2OutcomeClause> outcomeClauses;

    bool operator==(const VoiceCommandV2ScopeTree&) const = default;
    static JsonResult<VoiceCommandV2ScopeTree> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

size_t qHash(const VoiceCommandV2FieldScope& scope, size_t seed = 0);
size_t qHash(const VoiceCommandV2OutcomeClause& clause, size_t seed = 0);
size_t qHash(const VoiceCommandV2SharedModifier& modifier, size_t seed = 0);
size_t qHash(const VoiceCommandV2ScopeTree& tree, size_t seed = 0);

} // namespace venkal
