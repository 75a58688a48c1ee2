#include "dictation/polish/response/firebase_expression_polish_v2_result.h"

#include "account/backend/exchange/backend_request_address.h"
#include "dictation/polish/response/firebase_expression_polish_v2_response_payload.h"
#include "account/backend/text/grapheme_text.h"

#include <algorithm>

namespace venkal {
namespace {

using Processing = FirebaseExpressionPolishProcessingTier;
using Delivered = FirebaseExpressionPolishDeliveredTier;

bool polishResultTextIs(const std::optional<QString>& text, const char* expected)
{
    return text && *text == QLatin1String(expected);
}

} // namespace

bool FirebaseExpressionPolishV2Result::isDeliveryEligible() const
{
    if (polishResultTextIs(promptVersion, editorPromptVersion))
        return hasCompleteSourceFidelityContract();
    if (!languageContract || !languageContract->deliveryEligible)
        return false;
    const QString& status = languageContract->status;
    return (status == QLatin1String("accepted") || status == QLatin1String("source_fallback"))
        && !languageContract->effectiveSourceLanguage.isEmpty() && !languageContract->effectiveOutputLanguage.isEmpty();
}

bool FirebaseExpressionPolishV2Result::hasCompleteSourceFidelityContract() const
{
    const std::optional<QString> outcome = firebaseTrimmedNonEmpty(l1Outcome);
    if (!polishResultTextIs(promptVersion, editorPromptVersion) || !deliveredTier || !outcome || !fallbackUsed)
        return false;
    if (canonicalTranscript && *canonicalTranscript != transcript)
        return false;

    const auto asrDirect = [&] {
        return *outcome == QLatin1String("not_run") && l1Model && l1Model->isEmpty() && !*fallbackUsed
            && !firebaseTrimmedNonEmpty(fallbackReason) && directResultMatchesTranscript()
            && firebaseTrimmedNonEmpty(transcript) && polishResultTextIs(polishPath, "asr_direct")
            && fastPathUsed == std::optional<bool>(true) && timingMS && timingMS->l1 == std::optional<qint64>(0);
    };

    if (dictationMode == DictationMode::fast) {
        const QString provider = cloudSTT ? cloudSTT->provider.value_or(QString()) : QString();
        const bool knownProvider = provider == QLatin1String("elevenlabs") || provider == QLatin1String("azure_openai");
        const bool hasModel = cloudSTT && firebaseTrimmedNonEmpty(cloudSTT->model);
        if (processingTier != Processing::asr || !knownProvider || !hasModel
            || !polishResultTextIs(fastPathReason, "user_selected_fast") || deliveredTier != Delivered::asr)
            return false;
        return asrDirect();
    }

    if (processingTier == Processing::l1) {
        switch (*deliveredTier) {
        case Delivered::l0:
            return *outcome == QLatin1String("fallback_l0") && *fallbackUsed && result == transcript;
        case Delivered::l1:
            return *outcome == QLatin1String("accepted") && !*fallbackUsed;
        case Delivered::asr:
            return false;
        }
        return false;
    }
    if (processingTier == Processing::asr) {
        if (!cloudSTT || !polishResultTextIs(cloudSTT->provider, "elevenlabs")
            || !polishResultTextIs(cloudSTT->model, "scribe_v3") || !polishResultTextIs(fastPathReason, "short_recording")
            || deliveredTier != Delivered::asr)
            return false;
        return asrDirect();
    }
    return false;
}

bool FirebaseExpressionPolishV2Result::directResultMatchesTranscript() const
{
    if (!fastLayout)
        return result == transcript;
    if (dictationMode != DictationMode::fast || fastLayout->capability != QLatin1String("paragraph_breaks_v1")
        || !FirebaseExpressionPolishFastLayout::outcomes().contains(fastLayout->outcome))
        return false;
    if (fastLayout->outcome == QLatin1String("applied")) {
        if (result == transcript)
            return false;
        return FirebaseExpressionPolishFastLayout::removingWhitespace(result)
            == FirebaseExpressionPolishFastLayout::removingWhitespace(transcript);
    }
    return result == transcript;
}

bool FirebaseExpressionPolishV2Result::automaticConflictReviewCompleted() const
{
    if (!cloudSTT || cloudSTT->qualityReviewAttempted != std::optional<bool>(true))
        return false;
    const QString outcome = cloudSTT->qualityReviewOutcome.value_or(QString()).trimmed().toLower();
    return (outcome == QLatin1String("primary_selected") || outcome == QLatin1String("review_selected"))
        && cloudSTT->qualityConflict == std::optional<bool>(true);
}

std::optional<ExpressionPolishQualityAttribution> FirebaseExpressionPolishV2Result::historyQualityAttribution(
    bool internalTestUIEnabled, std::optional<int> historyCount, std::optional<int> personalVocabularyCount,
    std::optional<bool> contextIncluded) const
{
    if (!internalTestUIEnabled || !hasCompleteSourceFidelityContract())
        return std::nullopt;
    ExpressionPolishQualityAttribution a;
    a.promptVersion = GraphemeText::bounded(promptVersion, 80);
    a.l1Model = GraphemeText::bounded(l1Model, 80);
    if (deliveredTier)
        a.deliveredTier = GraphemeText::bounded(FirebaseExpressionPolishTiers::text(*deliveredTier), 32);
    a.l1Outcome = GraphemeText::bounded(l1Outcome, 48);
    a.fallbackUsed = fallbackUsed;
    a.fallbackReason = GraphemeText::bounded(fallbackReason, 80);
    a.functionRevision = GraphemeText::bounded(functionRevision, 120);
    a.backendRequestID = GraphemeText::bounded(backendRequestID, 80);
    a.sourceLanguageBucket = GraphemeText::bounded(sourceLanguageBucket ? sourceLanguageBucket : detectedLanguage, 32);
    a.mixedLanguageInput = mixedLanguageInput;
    if (cloudSTT) {
        a.cloudSTTProvider = GraphemeText::bounded(cloudSTT->provider, 48);
        a.cloudSTTModel = GraphemeText::bounded(cloudSTT->model, 80);
    }
    if (historyCount)
        a.historyCount = std::clamp(*historyCount, 0, 3);
    if (personalVocabularyCount)
        a.personalVocabularyCount = std::clamp(*personalVocabularyCount, 0, 20);
    a.contextIncluded = contextIncluded;
    return a;
}

std::optional<FirebaseExpressionPolishV2Result> FirebaseExpressionPolishV2Result::fromPayload(
    const FirebaseExpressionPolishV2ResponsePayload& p, const std::optional<QString>& requestIDHeader,
    QString* missingField)
{
    const auto transcript = firebaseTrimmedNonEmpty(p.transcript);
    if (!transcript) {
        if (missingField)
            *missingField = QStringLiteral("transcript");
        return std::nullopt;
    }
    const auto text = firebaseTrimmedNonEmpty(p.result);
    if (!text) {
        if (missingField)
            *missingField = QStringLiteral("result");
        return std::nullopt;
    }
    const bool asrTier = p.processingTier == Processing::asr;

    FirebaseExpressionPolishV2Result r;
    r.backendRequestID = firebaseTrimmedNonEmpty(p.requestID);
    if (!r.backendRequestID)
        r.backendRequestID = firebaseTrimmedNonEmpty(requestIDHeader);
    r.transcript = *transcript;
    r.canonicalTranscript = firebaseTrimmedNonEmpty(p.canonicalTranscript);
    r.result = *text;
    r.promptVersion = firebaseTrimmedNonEmpty(p.promptVersion);
    // The speech tier reports "no rewriting model" as an empty text, which the source-fidelity
    // check requires; only the rewriting tier's model is normalised.
    r.l1Model = asrTier ? p.l1Model : firebaseTrimmedNonEmpty(p.l1Model);
    r.l1Outcome = firebaseTrimmedNonEmpty(p.l1Outcome);
    r.detectedLanguage = firebaseTrimmedNonEmpty(p.detectedLanguage);
    r.polishPath = firebaseTrimmedNonEmpty(p.polishPath);
    r.fastPathUsed = p.fastPathUsed;
    r.fastPathReason = firebaseTrimmedNonEmpty(p.fastPathReason);
    if (p.timingMS) {
        const auto& t = *p.timingMS;
        FirebaseExpressionPolishV2Timing timing;
        timing.stt = t.stt;
        timing.l1 = t.l1 ? t.l1 : (asrTier ? std::nullopt : t.rewrite);
        timing.total = t.serverTotal ? t.serverTotal : t.total;
        timing.requestParse = t.requestParse;
        timing.versionGate = t.versionGate;
        timing.authGate = t.authGate ? t.authGate : t.auth;
        timing.providerAttemptCount = t.providerAttemptCount;
        r.timingMS = timing;
    }
    if (p.cloudSTT)
        r.cloudSTT = FirebaseExpressionPolishCloudSTT::trimmed(*p.cloudSTT);
    r.fallbackUsed = p.fallbackUsed ? p.fallbackUsed : (asrTier ? std::nullopt : p.rewriteFallbackUsed);
    r.fallbackReason = firebaseTrimmedNonEmpty(p.fallbackReason);
    if (!r.fallbackReason)
        r.fallbackReason = firebaseTrimmedNonEmpty(p.rewriteFallbackErrorType);
    if (p.languageContract)
        r.languageContract = FirebaseExpressionPolishLanguageContract::from(*p.languageContract);
    r.processingTier = p.processingTier;
    r.deliveredTier = p.deliveredTier;
    r.sourceLanguageBucket = firebaseTrimmedNonEmpty(p.sourceLanguageBucket);
    r.lengthBucket = firebaseTrimmedNonEmpty(p.lengthBucket);
    r.appCategory = firebaseTrimmedNonEmpty(p.appCategory);
    r.mixedLanguageInput = p.mixedLanguageInput;
    r.functionRevision = firebaseTrimmedNonEmpty(p.functionRevision);
    r.runtimeAdmission = p.runtimeAdmission;
    if (polishResultTextIs(p.dictationMode, "fast"))
        r.dictationMode = DictationMode::fast;
    else if (polishResultTextIs(p.dictationMode, "enhanced"))
        r.dictationMode = DictationMode::enhanced;
    if (p.fastLayout)
        r.fastLayout = FirebaseExpressionPolishFastLayout { p.fastLayout->capability.value_or(QString()),
            p.fastLayout->outcome.value_or(QString()) };
    return r;
}

} // namespace venkal
