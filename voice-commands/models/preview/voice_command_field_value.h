#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_command_plan_values.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The JSON form of the field vocabulary of the preview contract. The vocabulary types themselves
// (kinds, field values, canonical fields, source references) are the hub's
// (app/workflows/voice_command_plan_values.h), which reads them for the time savings.

namespace venkal {

template <> struct RawValueTable<VoiceCommandOutcomeKind> {
    static constexpr std::array<const char*, 5> names { "calendar_event", "note", "reminder", "task", "draft" };
};

template <> struct RawValueTable<VoiceCommandFieldOrigin> {
    static constexpr std::array<const char*, 6> names { "explicit_source", "derived_from_explicit_source",
        "ai_composed_from_source", "user_edit", "app_default", "historical_preference" };
};

enum class VoiceCommandValidationState { ready, needsInput, cancelled };

template <> struct RawValueTable<VoiceCommandValidationState> {
    static constexpr std::array<const char*, 3> names { "ready", "needs_input", "cancelled" };
};

enum class VoiceCommandValidationIssueSource { upstream, fieldValue, calendarInterval, configuration, profileConstraint };

template <> struct RawValueTable<VoiceCommandValidationIssueSource> {
    static constexpr std::array<const char*, 5> names { "upstream", "field_value", "calendar_interval",
        "configuration", "profile_constraint" };
};

// Why one field of an outcome is invalid.
struct VoiceCommandValidationIssue {
    using Source = VoiceCommandValidationIssueSource;
    QString field;
    Source source = Source::upstream;

    bool operator==(const VoiceCommandValidationIssue&) const = default;
    static JsonResult<VoiceCommandValidationIssue> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

size_t qHash(const VoiceCommandValidationIssue& issue, size_t seed = 0);

// An outcome's readiness with its missing and invalid fields. The decoder holds the issues to
// the invalid fields they explain; a record that breaks that fails whole.
struct VoiceCommandOutcomeValidation {
    VoiceCommandValidationState state = VoiceCommandValidationState::ready;
    QStringList missingFields;
    QStringList invalidFields;
    std::optional<QList<VoiceCommandValidationIssue>> issues;

    // The issues, or one upstream issue per invalid field when the backend sent none, so that a
    // reader never handles their absence.
    QList<VoiceCommandValidationIssue> effectiveIssues() const;

    bool operator==(const VoiceCommandOutcomeValidation&) const = default;
    static JsonResult<VoiceCommandOutcomeValidation> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

JsonResult<VoiceCommandFieldValue> decodeVoiceCommandFieldValue(const QJsonValue& value, const QString& path);
// "type" and the case's one payload key.
OrderedJsonObject encodeVoiceCommandFieldValue(const VoiceCommandFieldValue& value);

JsonResult<VoiceCommandSourceReference> decodeVoiceCommandSourceReference(const QJsonValue& value, const QString& path);
OrderedJsonObject encodeVoiceCommandSourceReference(const VoiceCommandSourceReference& reference);
JsonResult<QList<VoiceCommandSourceReference>> decodeVoiceCommandSourceReferences(const QJsonValue& value, const QString& path);
OrderedJsonArray encodeVoiceCommandSourceReferences(const QList<VoiceCommandSourceReference>& references);

JsonResult<VoiceCommandCanonicalField> decodeVoiceCommandCanonicalField(const QJsonValue& value, const QString& path);
OrderedJsonObject encodeVoiceCommandCanonicalField(const VoiceCommandCanonicalField& field);

JsonResult<QMap<QString, VoiceCommandFieldValue>> decodeVoiceCommandFieldValueMap(const QJsonValue& value, const QString& path);
OrderedJsonObject encodeVoiceCommandFieldValueMap(const QMap<QString, VoiceCommandFieldValue>& fields);

} // namespace venkal
