#include "dictation/polish/response/benchmark_service_error_detail.h"

#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "dictation/polish/expression_polish_audio_service.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"

namespace venkal {

namespace {

std::optional<QString> nonBlankDetail(const std::optional<QString>& detail)
{
    if (!detail)
        return std::nullopt;
    const QString trimmed = detail->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

std::optional<QString> benchmarkServiceErrorDetail(const ExpressionPolishAudioServiceError& error)
{
    if (error.errorCase() != ExpressionPolishAudioServiceError::Case::serverError)
        return std::nullopt;
    return nonBlankDetail(error.detail());
}

std::optional<QString> benchmarkServiceErrorDetail(const FirebaseBuiltinAgentServiceError& error)
{
    // The built-in clients' detail is passed on as the server sent it.
    return error.serverDetail();
}

std::optional<QString> benchmarkServiceErrorDetail(const FirebaseExpressionPolishFailure& failure)
{
    if (!failure.service)
        return std::nullopt;
    return benchmarkServiceErrorDetail(*failure.service);
}

} // namespace venkal
