#pragma once

#include "app/settings/translation_target_language.h"
#include "app/polish/vocabulary/firebase_expression_polish_output_policy.h"
#include "dictation/polish/response/firebase_expression_polish_v2_response_payload.h"

#include <QString>

#include <optional>

namespace venkal {

// The server's verdict on the languages of one dictation.
struct FirebaseExpressionPolishLanguageContract {
    FirebaseExpressionPolishOutputPolicy policy = FirebaseExpressionPolishOutputPolicy::preserveSource;
    QString status;
    bool retryUsed = false;
    bool deliveryEligible = false;
    QString effectiveSourceLanguage;
    QString effectiveOutputLanguage;

    bool operator==(const FirebaseExpressionPolishLanguageContract&) const = default;

    // The effective output language's two-letter code as a target language (exact match, so
    // "EN" or "en-US" give none; no code gives Swiss German).
    std::optional<TranslationTargetLanguage> outputLanguage() const;

    // Only a contract whose policy text is exactly one of the two policies and whose status
    // and both languages are present once trimmed; the flags are true only when sent true.
    static std::optional<FirebaseExpressionPolishLanguageContract> from(
        const FirebaseExpressionPolishV2ResponsePayload::LanguageContract& payload);
};

} // namespace venkal
