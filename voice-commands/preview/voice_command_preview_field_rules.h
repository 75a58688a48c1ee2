#pragma once

#include "app/workflows/voice_command_plan_values.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// What a field of a preview outcome may hold. The reducer recomputes an outcome's validation with
// these; the outcome cards' field editor asks `valid` of an edited priority. Pure: the same
// arguments always give the same answer, on any thread.
namespace VoiceCommandPreviewReducer {

// Whether `value` is acceptable for the field `name` on an outcome of `kind`: the name must be
// one the kind allows and the value of the case that name's group takes, within its length.
bool valid(const VoiceCommandFieldValue& value, const QString& name, VoiceCommandOutcomeKind kind);

// The reducer's own rules; the reducer alone reads these.
namespace field_rules {

// The names an outcome of `kind` may carry, and those it must; missing fields are reported in
// this order.
const QStringList& allowedFields(VoiceCommandOutcomeKind kind);
const QStringList& requiredFields(VoiceCommandOutcomeKind kind);

// The instant an `instant` value names: an internet date-time with its zone, with or without
// fractional seconds; never a date alone nor a zone-less time, nor anything longer than 64
// user-perceived characters.
std::optional<QDateTime> date(const std::optional<VoiceCommandFieldValue>& value);

// A blank text or an empty list is not filled in; an instant, a duration or a priority always is.
bool isEmpty(const VoiceCommandFieldValue& value);

} // namespace field_rules
} // namespace VoiceCommandPreviewReducer
} // namespace venkal
