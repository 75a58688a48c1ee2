#pragma once

#include "account/backend/text/backend_copy.h"

#include <QString>

namespace venkal {

// The AI backend service named in a FirebaseBuiltinAgentServiceError.
enum class FirebaseBuiltinAgentServiceKind { expressionPolish, smartReply, crossLanguage, smartActions };

QString localizedName(FirebaseBuiltinAgentServiceKind kind, InterfaceLanguage language);

} // namespace venkal
