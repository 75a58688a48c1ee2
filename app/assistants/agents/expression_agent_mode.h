#pragma once

namespace venkal {

// What an assistant does with the user's input.
enum class ExpressionAgentMode {
    polish,
    reply,
    translate,
    smartProcessing,
    write,
    workflow,
};

}  // namespace venkal
