#pragma once

#include "app/workflows/voice_command_plan_values.h"

namespace venkal::voice_command_test {

inline VoiceCommandFieldValue textValue(const QString& value) { return { VoiceCommandFieldValue::Text { value } }; }
inline VoiceCommandFieldValue listValue(const QStringList& values) { return { VoiceCommandFieldValue::TextList { values } }; }
inline VoiceCommandFieldValue instantValue(const QString& value) { return { VoiceCommandFieldValue::Instant { value } }; }
inline VoiceCommandFieldValue priorityValue(const QString& value) { return { VoiceCommandFieldValue::Priority { value } }; }
inline VoiceCommandFieldValue durationValue(qint64 value) { return { VoiceCommandFieldValue::DurationSeconds { value } }; }

} // namespace venkal::voice_command_test
