#pragma once

namespace venkal {

// What language a dictation's polished text is written in: the language spoken, or a target
// language the assistant names.
enum class FirebaseExpressionPolishOutputPolicy {
    preserveSource,
    explicitTarget,
};

} // namespace venkal
