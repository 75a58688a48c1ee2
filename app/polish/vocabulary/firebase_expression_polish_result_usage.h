#pragma once

#include <QString>

namespace venkal {

// What a dictation's result is used for: shown to or inserted for the user (the default), or
// kept as the instruction of a smart-processing voice command.
enum class FirebaseExpressionPolishResultUsage {
    userVisible,
    internalInstruction,
};

namespace FirebaseExpressionPolishResultUsages {
// The "result_usage" form field: "user_visible" or "internal_instruction".
QString text(FirebaseExpressionPolishResultUsage usage);
} // namespace FirebaseExpressionPolishResultUsages

} // namespace venkal
