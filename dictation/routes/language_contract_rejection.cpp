#include "dictation/routes/language_contract_rejection.h"

namespace venkal {

QString languageContractRejectionDetail()
{
    return QStringLiteral("{\"error_code\":\"language_contract_unverified\",\"pipeline\":{"
                          "\"transcription_status\":\"succeeded\",\"polish_status\":\"failed\","
                          "\"response_status\":\"rejected\",\"failure_stage\":\"language_contract\"}}");
}

FirebaseBuiltinAgentServiceError languageContractRejection()
{
    return FirebaseBuiltinAgentServiceError::serverError(FirebaseBuiltinAgentServiceKind::expressionPolish, 422,
        QStringLiteral("language_contract_unverified"), languageContractRejectionDetail(), std::nullopt);
}

} // namespace venkal
