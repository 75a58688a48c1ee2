#include "account/backend/services/firebase_backend_model.h"

#include "account/backend/exchange/json_field_reader.h"

namespace venkal {

Result<FirebaseModelUsage, BackendFieldDecodingError> FirebaseModelUsage::decode(const QJsonObject& object)
{
    JsonFieldReader reader(object);
    FirebaseModelUsage usage;
    usage.promptTokens = reader.integer(QStringLiteral("prompt_tokens"));
    usage.completionTokens = reader.integer(QStringLiteral("completion_tokens"));
    usage.totalTokens = reader.integer(QStringLiteral("total_tokens"));
    usage.cachedTokens = reader.integer(QStringLiteral("cached_tokens"));
    usage.reasoningTokens = reader.integer(QStringLiteral("reasoning_tokens"));
    if (!reader.ok())
        return Unexpected { BackendFieldDecodingError { reader.failedKey() } };
    return usage;
}

Result<FirebaseBackendModel, BackendFieldDecodingError> FirebaseBackendModel::decode(const QJsonObject& object)
{
    JsonFieldReader reader(object);
    FirebaseBackendModel model;
    model.llmDeployment = reader.text(QStringLiteral("llm_deployment"));
    model.sttDeployment = reader.text(QStringLiteral("stt_deployment"));
    const auto usage = reader.object(QStringLiteral("usage"));
    if (!reader.ok())
        return Unexpected { BackendFieldDecodingError { reader.failedKey() } };
    if (usage) {
        auto decoded = FirebaseModelUsage::decode(*usage);
        if (!decoded)
            return Unexpected { BackendFieldDecodingError { QStringLiteral("usage.") + decoded.error().key } };
        model.usage = *decoded;
    }
    return model;
}

} // namespace venkal
