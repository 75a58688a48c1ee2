#pragma once

#include <QString>

namespace venkal {

enum class InterfaceLanguage;

// The input hint and the refusal of the calendar date question, fixed in the eight interface
// languages. The step's calendar operations are members of VoiceWorkflowPlanStep.
QString voiceWorkflowCalendarDateInputHint(InterfaceLanguage language, bool allowsToday);
QString voiceWorkflowCalendarDateValidationMessage(InterfaceLanguage language, bool allowsToday);

// Whether a clarification's "time_zone" is a plain IANA name (Area/Location): no leading "/",
// no empty, "." or ".." part, only letters, digits, "_", "-" and "+". Anything else is refused
// before a zone is built, since the zone backend may open a file of the name it is given.
bool isPlainTimeZoneName(const QString& name);

} // namespace venkal
