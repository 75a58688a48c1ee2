#pragma once

#include <QString>

#include <optional>

namespace venkal {

class ExpressionPolishAudioServiceError;
class FirebaseBuiltinAgentServiceError;
struct FirebaseExpressionPolishFailure;

// The server's detail text of a failed dictation request, for the internal benchmark tool's
// report: a server error of the audio client gives its detail trimmed (none when blank); the
// built-in clients' errors, also inside a polish failure, their server detail; else none.
std::optional<QString> benchmarkServiceErrorDetail(const ExpressionPolishAudioServiceError& error);
std::optional<QString> benchmarkServiceErrorDetail(const FirebaseBuiltinAgentServiceError& error);
std::optional<QString> benchmarkServiceErrorDetail(const FirebaseExpressionPolishFailure& failure);

} // namespace venkal
