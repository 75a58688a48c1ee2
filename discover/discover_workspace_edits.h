#pragma once

#include <QString>

namespace venkal {

struct ExpressionWorkspace;

namespace discover_edits {
// Removes the official assistants made for the item; a selection that pointed at one moves to
// the first assistant left in order (none when no assistant is left).
void removeOfficialAssistants(ExpressionWorkspace& workspace, const QString& officialID);
} // namespace discover_edits

} // namespace venkal
