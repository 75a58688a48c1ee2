#include "account/backend/services/firebase_backend_timing.h"

#include "account/backend/exchange/json_field_reader.h"

namespace venkal {

Result<FirebaseBackendTiming, BackendFieldDecodingError> FirebaseBackendTiming::decode(const QJsonObject& object)
{
    JsonFieldReader reader(object);
    FirebaseBackendTiming timing;
    timing.auth = reader.integer(QStringLiteral("auth"));
    timing.agentRead = reader.integer(QStringLiteral("agent_read"));
    timing.stt = reader.integer(QStringLiteral("stt"));
    timing.llm = reader.integer(QStringLiteral("llm"));
    timing.llmFallback = reader.integer(QStringLiteral("llm_fallback"));
    timing.classification = reader.integer(QStringLiteral("classification"));
    timing.parse = reader.integer(QStringLiteral("parse"));
    timing.total = reader.integer(QStringLiteral("total"));
    if (!reader.ok())
        return Unexpected { BackendFieldDecodingError { reader.failedKey() } };
    return timing;
}

} // namespace venkal
