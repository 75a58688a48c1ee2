#pragma once

#include <QString>

#include <optional>

namespace venkal {

// What language a dictation's polished text is written in: the language spoken, or a target
// language the assistant names. The request's "output_policy" and the answer's language
// contract carry it as its text.
enum class FirebaseExpressionPolishOutputPolicy {
    preserveSource,
    explicitTarget,
};

namespace FirebaseExpressionPolishOutputPolicies {
QString text(FirebaseExpressionPolishOutputPolicy policy);
// Exact, case-sensitive match of the text; untrimmed.
std::optional<FirebaseExpressionPolishOutputPolicy> fromText(const QString& text);
} // namespace FirebaseExpressionPolishOutputPolicies

} // namespace venkal
