#include "dictation/polish/response/firebase_expression_polish_language_contract.h"

#include "account/backend/exchange/backend_request_address.h"

#include <array>
#include <utility>

namespace venkal {

std::optional<TranslationTargetLanguage> FirebaseExpressionPolishLanguageContract::outputLanguage() const
{
    using L = TranslationTargetLanguage;
    static constexpr std::array<std::pair<const char*, L>, 14> codes { { { "en", L::english }, { "es", L::spanish },
        { "de", L::german }, { "fr", L::french }, { "pt", L::portuguese }, { "it", L::italian }, { "nl", L::dutch },
        { "pl", L::polish }, { "tr", L::turkish }, { "ru", L::russian }, { "sv", L::swedish }, { "zh", L::chinese },
        { "ja", L::japanese }, { "ko", L::korean } } };
    for (const auto& [code, language] : codes) {
        if (effectiveOutputLanguage == QLatin1String(code))
            return language;
    }
    return std::nullopt;
}

std::optional<FirebaseExpressionPolishLanguageContract> FirebaseExpressionPolishLanguageContract::from(
    const FirebaseExpressionPolishV2ResponsePayload::LanguageContract& payload)
{
    const auto policy = payload.policy ? FirebaseExpressionPolishOutputPolicies::fromText(*payload.policy) : std::nullopt;
    const auto status = firebaseTrimmedNonEmpty(payload.status);
    const auto source = firebaseTrimmedNonEmpty(payload.effectiveSourceLanguage);
    const auto output = firebaseTrimmedNonEmpty(payload.effectiveOutputLanguage);
    if (!policy || !status || !source || !output)
        return std::nullopt;
    return FirebaseExpressionPolishLanguageContract { *policy, *status, payload.retryUsed.value_or(false),
        payload.deliveryEligible.value_or(false), *source, *output };
}

} // namespace venkal
