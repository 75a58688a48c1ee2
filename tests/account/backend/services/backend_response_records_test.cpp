#include "account/backend/services/firebase_agent_prompt_configuration.h"
#include "account/backend/services/firebase_backend_model.h"
#include "account/backend/services/firebase_backend_timing.h"
#include "account/backend/speech/firebase_cloud_stt_provider_override.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

TEST(BackendResponseRecords, TimingDecodesOptionalWholeNumbersStrictly)
{
    const auto onlyTotal = FirebaseBackendTiming::decode(json(R"({"total":812,"unknown":"x","stt":null})"));
    ASSERT_TRUE(onlyTotal);
    EXPECT_EQ(*onlyTotal, (FirebaseBackendTiming { .total = 812 }));
    for (const char* bad : { R"({"total":"812"})", R"({"llm":1.5})", R"({"auth":1e300})", R"({"parse":true})" }) {
        const auto decoded = FirebaseBackendTiming::decode(json(bad));
        EXPECT_FALSE(decoded) << bad;
    }
    EXPECT_EQ(FirebaseBackendTiming::decode(json(R"({"total":"812"})")).error().key, QStringLiteral("total"));
}

TEST(BackendResponseRecords, ModelAndUsage)
{
    const auto model = FirebaseBackendModel::decode(
        json(R"({"llm_deployment":"gpt","usage":{"prompt_tokens":10,"total_tokens":12},"stt_deployment":null})"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->llmDeployment, QStringLiteral("gpt"));
    EXPECT_EQ(model->sttDeployment, std::nullopt);
    ASSERT_TRUE(model->usage);
    EXPECT_EQ(model->usage->promptTokens, 10);
    EXPECT_EQ(model->usage->completionTokens, std::nullopt);
    EXPECT_FALSE(FirebaseBackendModel::decode(json(R"({"usage":{"cached_tokens":"1"}})")));
    EXPECT_FALSE(FirebaseBackendModel::decode(json(R"({"usage":[]})")));
    EXPECT_FALSE(FirebaseBackendModel::decode(json(R"({"llm_deployment":3})")));
}

TEST(BackendResponseRecords, CloudSpeechPayloadStrictDecoding)
{
    const auto payload
        = FirebaseCloudSTTPayload::decode(json(R"({"provider":"azure","fallback_used":false,"latency_ms":120})"));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->provider, QStringLiteral("azure"));
    EXPECT_EQ(payload->fallbackUsed, false);
    EXPECT_EQ(payload->latencyMS, 120);
    EXPECT_FALSE(FirebaseCloudSTTPayload::decode(json(R"({"needs_confirmation":"true"})")));
}

TEST(BackendResponseRecords, ProviderOverrideAndPrompt)
{
    using namespace FirebaseCloudSTTProviderOverrides;
    EXPECT_EQ(formValue(FirebaseCloudSTTProviderOverride::automatic), std::nullopt);
    EXPECT_EQ(formValue(FirebaseCloudSTTProviderOverride::azureOpenAI), QStringLiteral("azure_openai"));
    EXPECT_EQ(fromRawValue(QStringLiteral("auto")), FirebaseCloudSTTProviderOverride::automatic);
    EXPECT_EQ(fromRawValue(QStringLiteral("Auto")), std::nullopt);
    EXPECT_EQ(
        title(FirebaseCloudSTTProviderOverride::automatic, backend_language::chinese), QStringLiteral("Auto fallback"));
    EXPECT_EQ(allCases().size(), 3);

    EXPECT_EQ(FirebaseAgentPromptConfiguration::builtIn().promptValue(), std::nullopt);
    EXPECT_EQ(FirebaseAgentPromptConfiguration::custom(QStringLiteral("  \n ")).promptValue(), std::nullopt);
    EXPECT_EQ(FirebaseAgentPromptConfiguration::custom(QStringLiteral(" Be brief. ")).promptValue(),
        QStringLiteral("Be brief."));
}

} // namespace
} // namespace venkal
