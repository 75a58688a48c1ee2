#pragma once

#include "account/admission/values/runtime_admission_diagnostics.h"
#include "account/backend/speech/firebase_cloud_stt_payload.h"
#include "app/polish/vocabulary/firebase_expression_polish_tiers.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace venkal {

// The v2 polish function's answer as it arrives. Every key is optional and null counts as
// absent; a present key of the wrong JSON type anywhere (a fraction where a whole number
// belongs, a tier text in another case, a "runtime_admission" object missing one of its four
// keys) voids the whole body.
struct FirebaseExpressionPolishV2ResponsePayload {
    struct Timing {
        std::optional<qint64> stt, l1, rewrite, total, requestParse, versionGate, authGate, auth, serverTotal,
            providerAttemptCount;
        bool operator==(const Timing&) const = default;
    };
    struct LanguageContract {
        std::optional<QString> policy, status;
        std::optional<bool> retryUsed, deliveryEligible;
        std::optional<QString> effectiveSourceLanguage, effectiveOutputLanguage;
        bool operator==(const LanguageContract&) const = default;
    };
    struct FastLayout {
        std::optional<QString> capability, outcome;
        bool operator==(const FastLayout&) const = default;
    };

    std::optional<QString> requestID;
    std::optional<QString> transcript;
    std::optional<QString> canonicalTranscript;
    std::optional<QString> result;
    std::optional<QString> promptVersion;
    std::optional<QString> l1Model;
    std::optional<QString> l1Outcome;
    std::optional<QString> detectedLanguage;
    std::optional<QString> polishPath;
    std::optional<bool> fastPathUsed;
    std::optional<QString> fastPathReason;
    std::optional<Timing> timingMS;
    std::optional<FirebaseCloudSTTPayload> cloudSTT;
    std::optional<bool> fallbackUsed;
    std::optional<QString> fallbackReason;
    std::optional<bool> rewriteFallbackUsed;
    std::optional<QString> rewriteFallbackErrorType;
    std::optional<LanguageContract> languageContract;
    std::optional<FirebaseExpressionPolishProcessingTier> processingTier;
    std::optional<FirebaseExpressionPolishDeliveredTier> deliveredTier;
    std::optional<QString> sourceLanguageBucket;
    std::optional<QString> lengthBucket;
    std::optional<QString> appCategory;
    std::optional<bool> mixedLanguageInput;
    std::optional<QString> functionRevision;
    std::optional<RuntimeAdmissionDiagnostics> runtimeAdmission;
    std::optional<QString> dictationMode;
    std::optional<FastLayout> fastLayout;
    std::optional<QString> errorCode;
    std::optional<QString> error;
    std::optional<QString> message;

    bool operator==(const FirebaseExpressionPolishV2ResponsePayload&) const = default;

    // None for a body that is not a JSON object or breaks a rule above.
    static std::optional<FirebaseExpressionPolishV2ResponsePayload> decode(const QByteArray& body);
};

} // namespace venkal
