#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QHashFunctions>

namespace venkal {

// Which microphone feature a result-time writeback serves. JSON: the raw value.
enum class ExpressionWritebackInvocationContext {
    builtInExpressionPolishMicrophone,
    builtInCrossLanguageMicrophone,
    agentMicrophone,
};

template <> struct WritebackRawValues<ExpressionWritebackInvocationContext> {
    static constexpr std::array<const char*, 3> names {
        "built_in_expression_polish_microphone",
        "built_in_cross_language_microphone",
        "agent_microphone",
    };
};

inline size_t qHash(ExpressionWritebackInvocationContext context, size_t seed = 0)
{
    return ::qHash(static_cast<int>(context), seed);
}

} // namespace venkal
