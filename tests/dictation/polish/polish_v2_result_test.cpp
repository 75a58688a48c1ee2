#include "dictation/polish/response/firebase_expression_polish_v2_response_payload.h"
#include "dictation/polish/response/firebase_expression_polish_v2_result.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using Payload = FirebaseExpressionPolishV2ResponsePayload;
using PolishResult = FirebaseExpressionPolishV2Result;

QByteArray resultJsonBytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A complete enhanced-mode answer of the rewriting tier.
QJsonObject acceptedL1Answer()
{
    return QJsonObject {
        { "request_id", "req-1" },
        { "transcript", "hello there" },
        { "result", "Hello there." },
        { "prompt_version", "venkal_l1_expression_editor_v3" },
        { "l1_model", "model-a" },
        { "l1_outcome", "accepted" },
        { "fallback_used", false },
        { "processing_tier", "l1" },
        { "delivered_tier", "l1" },
        { "dictation_mode", "enhanced" },
    };
}

// A complete answer that delivered the transcript itself.
QJsonObject asrDirectAnswer(const QString& mode)
{
    return QJsonObject {
        { "transcript", "hello there" },
        { "result", "hello there" },
        { "prompt_version", "venkal_l1_expression_editor_v3" },
        { "l1_model", "" },
        { "l1_outcome", "not_run" },
        { "fallback_used", false },
        { "processing_tier", "asr" },
        { "delivered_tier", "asr" },
        { "polish_path", "asr_direct" },
        { "fast_path_used", true },
        { "fast_path_reason", mode == QLatin1String("fast") ? "user_selected_fast" : "short_recording" },
        { "timing_ms", QJsonObject { { "l1", 0 }, { "stt", 300 } } },
        { "cloud_stt",
            QJsonObject { { "provider", mode == QLatin1String("fast") ? "azure_openai" : "elevenlabs" },
                { "model", "scribe_v3" } } },
        { "dictation_mode", mode },
    };
}

PolishResult resultOfAnswer(const QJsonObject& object)
{
    const auto payload = Payload::decode(resultJsonBytes(object));
    EXPECT_TRUE(payload.has_value()) << resultJsonBytes(object).constData();
    const auto result = PolishResult::fromPayload(payload.value_or(Payload {}), std::nullopt);
    EXPECT_TRUE(result.has_value());
    return result.value_or(PolishResult {});
}

QJsonObject withValue(QJsonObject object, const QString& key, const QJsonValue& value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

QJsonObject withNested(QJsonObject object, const QString& key, const QString& inner, const QJsonValue& value)
{
    QJsonObject nested = object.value(key).toObject();
    if (value.isUndefined())
        nested.remove(inner);
    else
        nested.insert(inner, value);
    object.insert(key, nested);
    return object;
}

TEST(PolishV2Decoding, WrongTypeAnywhereVoidsTheWholeBody)
{
    const QJsonObject admission { { "mode", "inline" }, { "duration_ms", 4 }, { "join_wait_ms", 0 },
        { "completed_no_later_than_stt", true } };
    struct Case {
        const char* name;
        QJsonObject body;
        bool decodes;
    };
    const QJsonObject base = acceptedL1Answer();
    const Case cases[] = {
        { "complete answer", base, true },
        { "flag sent as text", withValue(base, "fast_path_used", "true"), false },
        { "fractional stage time", withValue(base, "timing_ms", QJsonObject { { "stt", 12.5 } }), false },
        { "whole stage time", withValue(base, "timing_ms", QJsonObject { { "stt", 12 } }), true },
        { "numeric text as count", withValue(base, "timing_ms", QJsonObject { { "provider_attempt_count", "2" } }), false },
        { "tier in upper case", withValue(base, "processing_tier", "L1"), false },
        { "unknown delivered tier", withValue(base, "delivered_tier", "l2"), false },
        { "admission without join wait", withValue(base, "runtime_admission", withValue(admission, "join_wait_ms", {})), false },
        { "admission complete", withValue(base, "runtime_admission", admission), true },
        { "admission null", withValue(base, "runtime_admission", QJsonValue::Null), true },
        { "null text", withValue(base, "prompt_version", QJsonValue::Null), true },
        { "cloud stt latency as text", withNested(base, "cloud_stt", "latency_ms", "12"), false },
        { "contract flag as number", withNested(base, "language_contract", "delivery_eligible", 1), false },
        { "fast layout outcome as number", withNested(base, "fast_layout", "outcome", 3), false },
        { "error text as object", withValue(base, "error", QJsonObject {}), false },
        { "unknown keys ignored", withValue(base, "surprise", QJsonArray { 1, 2 }), true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Payload::decode(resultJsonBytes(c.body)).has_value(), c.decodes) << c.name;

    EXPECT_FALSE(Payload::decode("[1,2]").has_value());
    EXPECT_FALSE(Payload::decode("<html>busy</html>").has_value());
    EXPECT_FALSE(Payload::decode("").has_value());

    const auto withAdmission = Payload::decode(resultJsonBytes(withValue(base, "runtime_admission", admission)));
    ASSERT_TRUE(withAdmission && withAdmission->runtimeAdmission);
    EXPECT_EQ(withAdmission->runtimeAdmission->mode, QStringLiteral("inline"));
    const auto nulled = Payload::decode(resultJsonBytes(withValue(base, "runtime_admission", QJsonValue::Null)));
    ASSERT_TRUE(nulled);
    EXPECT_FALSE(nulled->runtimeAdmission);
}

TEST(PolishV2Result, BuildsMembersFromThePayloadWithTheirFallbacks)
{
    // Texts are trimmed; the ASR tier keeps its empty model text, the rewriting tier drops a
    // blank one.
    PolishResult asr = resultOfAnswer(asrDirectAnswer("enhanced"));
    EXPECT_EQ(asr.l1Model, std::optional<QString>(QString()));
    PolishResult l1 = resultOfAnswer(withValue(acceptedL1Answer(), "l1_model", "  "));
    EXPECT_EQ(l1.l1Model, std::nullopt);

    // Older fallback names count only outside the ASR tier.
    QJsonObject legacy = withValue(withValue(acceptedL1Answer(), "fallback_used", {}), "rewrite_fallback_used", true);
    legacy = withValue(legacy, "rewrite_fallback_error_type", " timeout ");
    EXPECT_EQ(resultOfAnswer(legacy).fallbackUsed, std::optional<bool>(true));
    EXPECT_EQ(resultOfAnswer(legacy).fallbackReason, std::optional<QString>(QStringLiteral("timeout")));
    EXPECT_EQ(resultOfAnswer(withValue(legacy, "processing_tier", "asr")).fallbackUsed, std::nullopt);

    // Stage times: "rewrite" stands in for a missing "l1" except on the ASR tier; the server
    // total wins over the total; "auth" stands in for "auth_gate".
    const QJsonObject timing { { "rewrite", 800 }, { "total", 900 }, { "server_total", 950 }, { "auth", 7 } };
    const PolishResult rewritten = resultOfAnswer(withValue(acceptedL1Answer(), "timing_ms", timing));
    ASSERT_TRUE(rewritten.timingMS);
    EXPECT_EQ(rewritten.timingMS->l1, std::optional<qint64>(800));
    EXPECT_EQ(rewritten.timingMS->total, std::optional<qint64>(950));
    EXPECT_EQ(rewritten.timingMS->authGate, std::optional<qint64>(7));
    const PolishResult noTier = resultOfAnswer(withValue(withValue(acceptedL1Answer(), "timing_ms", timing), "processing_tier", {}));
    EXPECT_EQ(noTier.timingMS->l1, std::optional<qint64>(800));
    const PolishResult asrTier = resultOfAnswer(withValue(withValue(acceptedL1Answer(), "timing_ms", timing), "processing_tier", "asr"));
    EXPECT_EQ(asrTier.timingMS->l1, std::nullopt);

    // The request id falls back to the answer's header; the dictation mode must match exactly.
    const auto payload = Payload::decode(resultJsonBytes(withValue(acceptedL1Answer(), "request_id", " ")));
    ASSERT_TRUE(payload);
    EXPECT_EQ(PolishResult::fromPayload(*payload, QStringLiteral(" hdr-9 "))->backendRequestID,
        std::optional<QString>(QStringLiteral("hdr-9")));
    EXPECT_EQ(resultOfAnswer(withValue(acceptedL1Answer(), "dictation_mode", "Enhanced")).dictationMode, std::nullopt);

    // Cloud STT texts are trimmed; a fast layout without members holds empty texts.
    const PolishResult cloud = resultOfAnswer(withValue(withValue(acceptedL1Answer(), "cloud_stt",
                                                      QJsonObject { { "provider", " elevenlabs " }, { "latency_ms", 12 } }),
        "fast_layout", QJsonObject {}));
    EXPECT_EQ(cloud.cloudSTT->provider, std::optional<QString>(QStringLiteral("elevenlabs")));
    EXPECT_EQ(cloud.cloudSTT->latencyMS, std::optional<qint64>(12));
    EXPECT_EQ(cloud.fastLayout, (FirebaseExpressionPolishFastLayout { QString(), QString() }));
}

TEST(PolishV2Result, MissingTranscriptOrResultIsNamed)
{
    QString missing;
    EXPECT_FALSE(PolishResult::fromPayload(Payload {}, std::nullopt, &missing));
    EXPECT_EQ(missing, QStringLiteral("transcript"));
    Payload onlyTranscript;
    onlyTranscript.transcript = QStringLiteral("hi");
    onlyTranscript.result = QStringLiteral(" \n ");
    EXPECT_FALSE(PolishResult::fromPayload(onlyTranscript, std::nullopt, &missing));
    EXPECT_EQ(missing, QStringLiteral("result"));
}

TEST(PolishV2Result, SourceFidelityContractTable)
{
    struct Case {
        const char* name;
        QJsonObject body;
        bool complete;
    };
    const QJsonObject l1 = acceptedL1Answer();
    const QJsonObject l0 = withValue(withValue(withValue(withValue(l1, "delivered_tier", "l0"), "l1_outcome", "fallback_l0"),
                                         "fallback_used", true),
        "result", "hello there");
    const QJsonObject enhancedAsr = asrDirectAnswer("enhanced");
    const QJsonObject fastAsr = asrDirectAnswer("fast");
    const Case cases[] = {
        { "rewriting tier accepted", l1, true },
        { "accepted without fallback flag", withValue(l1, "fallback_used", {}), false },
        { "accepted with fallback", withValue(l1, "fallback_used", true), false },
        { "another prompt version", withValue(l1, "prompt_version", "venkal_l1_expression_editor_v2"), false },
        { "canonical transcript differs", withValue(l1, "canonical_transcript", "hello  there"), false },
        { "canonical transcript equal", withValue(l1, "canonical_transcript", "hello there"), true },
        { "no dictation mode counts as enhanced", withValue(l1, "dictation_mode", {}), true },
        { "fallback to the transcript", l0, true },
        { "fallback with a rewritten text", withValue(l0, "result", "Hello there."), false },
        { "rewriting tier delivering asr", withValue(l1, "delivered_tier", "asr"), false },
        { "no processing tier", withValue(l1, "processing_tier", {}), false },
        { "enhanced short recording", enhancedAsr, true },
        { "enhanced without l1 time", withValue(enhancedAsr, "timing_ms", QJsonObject { { "stt", 3 } }), false },
        { "enhanced without l1 model", withValue(enhancedAsr, "l1_model", {}), false },
        { "enhanced with another model", withNested(enhancedAsr, "cloud_stt", "model", "scribe_v2"), false },
        { "enhanced with a fallback reason", withValue(enhancedAsr, "fallback_reason", "slow"), false },
        { "enhanced result differs", withValue(enhancedAsr, "result", "Hello there"), false },
        { "fast from azure", fastAsr, true },
        { "fast from elevenlabs", withNested(fastAsr, "cloud_stt", "provider", "elevenlabs"), true },
        { "fast from another provider", withNested(fastAsr, "cloud_stt", "provider", "whisper"), false },
        { "fast with a blank model", withNested(fastAsr, "cloud_stt", "model", " "), false },
        { "fast for a short recording", withValue(fastAsr, "fast_path_reason", "short_recording"), false },
        { "fast on the rewriting tier", withValue(fastAsr, "processing_tier", "l1"), false },
        { "fast path not used", withValue(fastAsr, "fast_path_used", false), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(resultOfAnswer(c.body).hasCompleteSourceFidelityContract(), c.complete) << c.name;
}

TEST(PolishV2Result, FastLayoutMatchesOnlyWhitespaceChanges)
{
    PolishResult r;
    r.transcript = QStringLiteral("one. two. three.");
    r.result = QStringLiteral("one.\ntwo.\n\nthree.");
    r.dictationMode = DictationMode::fast;
    r.fastLayout = FirebaseExpressionPolishFastLayout { QStringLiteral("paragraph_breaks_v1"), QStringLiteral("applied") };
    EXPECT_TRUE(r.directResultMatchesTranscript());

    PolishResult enhanced = r;
    enhanced.dictationMode = DictationMode::enhanced;
    EXPECT_FALSE(enhanced.directResultMatchesTranscript());
    PolishResult sameText = r;
    sameText.result = sameText.transcript;
    EXPECT_FALSE(sameText.directResultMatchesTranscript());
    PolishResult wordsChanged = r;
    wordsChanged.result = QStringLiteral("one.\ntwo.\nfour.");
    EXPECT_FALSE(wordsChanged.directResultMatchesTranscript());
    PolishResult unknownOutcome = r;
    unknownOutcome.fastLayout->outcome = QStringLiteral("partial");
    EXPECT_FALSE(unknownOutcome.directResultMatchesTranscript());
    PolishResult unchanged = sameText;
    unchanged.fastLayout->outcome = QStringLiteral("unchanged");
    EXPECT_TRUE(unchanged.directResultMatchesTranscript());
    PolishResult noLayout;
    noLayout.transcript = noLayout.result = QStringLiteral("x");
    EXPECT_TRUE(noLayout.directResultMatchesTranscript());
}

TEST(PolishV2Result, DeliveryEligibilityAndContracts)
{
    FirebaseExpressionPolishV2ResponsePayload::LanguageContract contract;
    contract.policy = QStringLiteral("preserve_source");
    contract.status = QStringLiteral(" accepted ");
    contract.deliveryEligible = true;
    contract.effectiveSourceLanguage = QStringLiteral("en");
    contract.effectiveOutputLanguage = QStringLiteral("sv");

    PolishResult r;
    r.languageContract = FirebaseExpressionPolishLanguageContract::from(contract);
    ASSERT_TRUE(r.languageContract);
    EXPECT_EQ(r.languageContract->status, QStringLiteral("accepted"));
    EXPECT_FALSE(r.languageContract->retryUsed);
    EXPECT_EQ(r.languageContract->outputLanguage(), TranslationTargetLanguage::swedish);
    EXPECT_TRUE(r.isDeliveryEligible());
    r.languageContract->status = QStringLiteral("source_fallback");
    EXPECT_TRUE(r.isDeliveryEligible());
    r.languageContract->status = QStringLiteral("rejected");
    EXPECT_FALSE(r.isDeliveryEligible());
    r.languageContract->status = QStringLiteral("accepted");
    r.languageContract->deliveryEligible = false;
    EXPECT_FALSE(r.isDeliveryEligible());

    // The editor prompt is judged by its source-fidelity report alone.
    r.languageContract->deliveryEligible = true;
    r.promptVersion = QLatin1String(PolishResult::editorPromptVersion);
    EXPECT_FALSE(r.isDeliveryEligible());

    for (const char* code : { "EN", "en-US", "", "gsw" }) {
        FirebaseExpressionPolishLanguageContract c;
        c.effectiveOutputLanguage = QLatin1String(code);
        EXPECT_EQ(c.outputLanguage(), std::nullopt) << code;
    }

    auto policyCase = contract;
    policyCase.policy = QStringLiteral("Preserve_Source");
    EXPECT_FALSE(FirebaseExpressionPolishLanguageContract::from(policyCase));
    auto blankStatus = contract;
    blankStatus.status = QStringLiteral("  ");
    EXPECT_FALSE(FirebaseExpressionPolishLanguageContract::from(blankStatus));
    PolishResult withoutContract;
    EXPECT_FALSE(withoutContract.isDeliveryEligible());
}

TEST(PolishV2Result, ConflictReviewAndHistoryAttribution)
{
    PolishResult r = resultOfAnswer(acceptedL1Answer());
    r.cloudSTT = FirebaseExpressionPolishCloudSTT {};
    r.cloudSTT->qualityReviewAttempted = true;
    r.cloudSTT->qualityReviewOutcome = QStringLiteral("  Primary_Selected ");
    EXPECT_FALSE(r.automaticConflictReviewCompleted()) << "conflict absent";
    r.cloudSTT->qualityConflict = true;
    EXPECT_TRUE(r.automaticConflictReviewCompleted());
    r.cloudSTT->qualityReviewOutcome = QStringLiteral("kept_primary");
    EXPECT_FALSE(r.automaticConflictReviewCompleted());

    r.functionRevision = QString(200, QLatin1Char('r'));
    r.cloudSTT->provider = QStringLiteral("elevenlabs");
    EXPECT_FALSE(r.historyQualityAttribution(false, 1, 1, true));
    const auto attribution = r.historyQualityAttribution(true, 7, 25, true);
    ASSERT_TRUE(attribution);
    EXPECT_EQ(attribution->historyCount, std::optional<int>(3));
    EXPECT_EQ(attribution->personalVocabularyCount, std::optional<int>(20));
    EXPECT_EQ(attribution->functionRevision->size(), 120);
    EXPECT_EQ(attribution->deliveredTier, std::optional<QString>(QStringLiteral("l1")));
    EXPECT_EQ(attribution->backendRequestID, std::optional<QString>(QStringLiteral("req-1")));
    EXPECT_EQ(attribution->cloudSTTProvider, std::optional<QString>(QStringLiteral("elevenlabs")));
    EXPECT_EQ(r.historyQualityAttribution(true, -2, std::nullopt, std::nullopt)->historyCount, std::optional<int>(0));

    PolishResult incomplete = r;
    incomplete.fallbackUsed.reset();
    EXPECT_FALSE(incomplete.historyQualityAttribution(true, 1, 1, true));
}

} // namespace
} // namespace venkal
