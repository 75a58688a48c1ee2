#include "account/backend/speech/firebase_expression_polish_cloud_stt.h"

#include "account/backend/exchange/backend_request_address.h"

namespace venkal {

std::optional<FirebaseExpressionPolishCloudSTT> FirebaseExpressionPolishCloudSTT::fromJson(const QJsonObject& object)
{
    auto decoded = FirebaseCloudSTTPayload::decode(object);
    if (!decoded)
        return std::nullopt;
    FirebaseExpressionPolishCloudSTT record;
    static_cast<FirebaseCloudSTTPayload&>(record) = *decoded;
    return record;
}

FirebaseExpressionPolishCloudSTT FirebaseExpressionPolishCloudSTT::trimmed(const FirebaseCloudSTTPayload& payload)
{
    FirebaseExpressionPolishCloudSTT r;
    static_cast<FirebaseCloudSTTPayload&>(r) = payload;
    for (std::optional<QString>* text : { &r.provider, &r.model, &r.primaryProvider, &r.fallbackProvider,
             &r.fallbackReason, &r.primaryErrorClass, &r.qualityReviewOutcome, &r.qualityReviewSuppressionReason,
             &r.qualityReviewTier, &r.selectionReason })
        *text = firebaseTrimmedNonEmpty(*text);
    return r;
}

} // namespace venkal
