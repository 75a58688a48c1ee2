#pragma once

namespace venkal {

// Where an assistant came from.
enum class ExpressionAgentOrigin {
    custom,
    coreBuiltin,
    officialMarket,
    officialAgent,
};

}  // namespace venkal
