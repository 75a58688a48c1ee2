#pragma once

#include <QString>

#include <optional>

namespace venkal {

// The kind of application a plan's missing capability asks for, read from the words it holds.
enum class VoiceWorkflowCapabilityFamily { calendar, reminders, email, notes, tasks };

// The first family whose words (English or Chinese) the capability, trimmed and lower-cased,
// contains, in the order of the enumeration; none when it names no known kind.
std::optional<VoiceWorkflowCapabilityFamily> voiceWorkflowCapabilityFamily(const QString& capability);

} // namespace venkal
