#pragma once

#include "app/settings/dictation_mode.h"

#include <QString>

namespace venkal {

// How much rewriting a dictation asks the server for ("mode" form field).
enum class FirebaseExpressionPolishMode { automatic, lite, pro };

namespace FirebaseExpressionPolishModes {
// "auto", "lite" or "pro".
QString text(FirebaseExpressionPolishMode mode);
// The wire text of the user's dictation mode: "fast" or "enhanced".
QString dictationModeText(DictationMode mode);
} // namespace FirebaseExpressionPolishModes

} // namespace venkal
