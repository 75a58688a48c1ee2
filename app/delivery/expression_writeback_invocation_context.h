#pragma once

namespace venkal {

// Which microphone feature a result-time writeback serves.
enum class ExpressionWritebackInvocationContext {
    builtInExpressionPolishMicrophone,
    builtInCrossLanguageMicrophone,
    agentMicrophone,
};

} // namespace venkal
