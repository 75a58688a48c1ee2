#pragma once

namespace venkal {

// What a dictation's result is used for. The first case is the default: a result the user
// sees. The dictation route adds its other uses.
enum class FirebaseExpressionPolishResultUsage {
    userVisible,
};

} // namespace venkal
