#include "app/settings/ai_config.h"
#include "app/settings/text_rewrite_config.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

QJsonObject parseConfigurationJson(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(ModelConfigurationsTest, DeploymentAndVersionAreRecognisedFromTheEndpoint)
{
    struct Case {
        const char* url;
        std::optional<QString> deployment;
        std::optional<QString> version;
    };
    const Case cases[] = {
        { "https://h.example/openai/deployments/whisper-eu/audio/transcriptions?api-version=2024-06-01",
            QStringLiteral("whisper-eu"), QStringLiteral("2024-06-01") },
        { "https://h.example/openai/DEPLOYMENTS/whisper-eu/audio", QStringLiteral("whisper-eu"), std::nullopt },
        { "https://h.example/deployments/my%20model/x", QStringLiteral("my model"), std::nullopt },
        { "https://h.example/deployments/bad%zzname/x", QStringLiteral("bad%zzname"), std::nullopt },
        { "https://h.example/deployments/whisper-eu?api-version=2024-06-01",
            QStringLiteral("whisper-eu?api-version=2024-06-01"), QStringLiteral("2024-06-01") },
        { "https://h.example/deployments//", std::nullopt, std::nullopt },
        { "https://h.example/x?API-Version=2024-06-01", std::nullopt, std::nullopt },
        { "https://h.example/x?a=1&api-version=v2&api-version=v3", std::nullopt, QStringLiteral("v2") },
        { "", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AIConfig::inferDeploymentName(QLatin1String(c.url)), c.deployment) << c.url;
        EXPECT_EQ(AIConfig::inferAPIVersion(QLatin1String(c.url)), c.version) << c.url;
    }
}

TEST(ModelConfigurationsTest, TranscriptionConfigDecodesTolerantly)
{
    const auto decoded = AIConfig::decode(parseConfigurationJson(R"({"endpoint":
        "https://h.example/openai/deployments/whisper-eu/audio/transcriptions?api-version=2024-06-01"})"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->deploymentName, "whisper-eu");
    EXPECT_EQ(decoded->apiVersion, "2024-06-01");
    EXPECT_EQ(decoded->timeoutSeconds, 45);

    const auto fallback
        = AIConfig::decode(parseConfigurationJson(R"({"endpoint":"https://h.example/x?API-Version=1","language":null})"));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->apiVersion, "2025-03-01-preview");
    EXPECT_EQ(fallback->deploymentName, "gpt-4o-mini-transcribe");

    EXPECT_FALSE(AIConfig::decode(parseConfigurationJson(R"({"language":5})")));
    EXPECT_EQ(AIConfig::decode(QJsonObject {}).value(), AIConfig::defaultValue());
}

TEST(ModelConfigurationsTest, RewriteConfigRecognisesWhatOlderDocumentsLeftOut)
{
    using Protocol = TextRewriteConfig::APIProtocol;
    using Profile = TextRewriteConfig::ParameterProfile;
    {
        const auto decoded = TextRewriteConfig::decode(QJsonObject {});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->provider, TextModelProvider::azureOpenAI);
        EXPECT_EQ(decoded->apiProtocol, Protocol::chatCompletions);
        EXPECT_EQ(decoded->baseURL, "");
        EXPECT_EQ(decoded->modelID, "gpt-4o-mini");
        EXPECT_EQ(decoded->apiVersion, "2025-01-01-preview");
        EXPECT_EQ(decoded->parameterProfile, Profile::standard);
        EXPECT_EQ(decoded->temperature, 0.2);
        EXPECT_EQ(decoded->timeoutSeconds, 30);
    }
    {
        const auto decoded
            = TextRewriteConfig::decode(parseConfigurationJson(R"({"baseURL":"https://llm.example/v1","modelID":"gpt-5-mini"})"));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->provider, TextModelProvider::openAICompatible);
        EXPECT_EQ(decoded->apiProtocol, Protocol::responses);
        EXPECT_EQ(decoded->parameterProfile, Profile::gpt5Reasoning);
        EXPECT_EQ(decoded->apiVersion, "2025-01-01-preview");
    }
    {
        // The protocol follows the recognised provider, not the stored one.
        const auto decoded = TextRewriteConfig::decode(
            parseConfigurationJson(R"({"provider":"azureOpenAI","baseURL":"https://llm.example/v1","modelID":"gpt-5"})"));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->provider, TextModelProvider::azureOpenAI);
        EXPECT_EQ(decoded->apiProtocol, Protocol::responses);
    }
    {
        const auto decoded = TextRewriteConfig::decode(parseConfigurationJson(
            R"({"endpoint":"https://r.example/openai/deployments/gpt-5.4-mini/chat?api-version=2024-10-21","deploymentName":"gpt-5.4-mini"})"));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->baseURL, "https://r.example/openai/deployments/gpt-5.4-mini/chat?api-version=2024-10-21");
        EXPECT_EQ(decoded->modelID, "gpt-5.4-mini");
        EXPECT_EQ(decoded->apiVersion, "2024-10-21");
        EXPECT_EQ(decoded->provider, TextModelProvider::azureOpenAI);
        EXPECT_EQ(decoded->parameterProfile, Profile::gpt5ReasoningLow);
        const QByteArray written = decoded->encode().toJson();
        EXPECT_FALSE(written.contains("\"endpoint\"")) << written.constData();
        EXPECT_FALSE(written.contains("\"deploymentName\"")) << written.constData();
        EXPECT_TRUE(written.contains("\"baseURL\"") && written.contains("\"modelID\""));
    }
    {
        const auto decoded = TextRewriteConfig::decode(parseConfigurationJson(R"({"modelID":"gpt-5.6-luna"})"));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->apiVersion, "2025-04-01-preview");
    }
    {
        const auto decoded = TextRewriteConfig::decode(parseConfigurationJson(R"({"parameterProfile":"gpt5ReasoningNone"})"));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->parameterProfile, Profile::gpt5ReasoningNone);
        EXPECT_TRUE(decoded->encode().toJson().contains(R"("parameterProfile":"gpt5ReasoningNone")"));
    }
    EXPECT_FALSE(TextRewriteConfig::decode(parseConfigurationJson(R"({"apiProtocol":"Responses"})")));
    EXPECT_FALSE(TextRewriteConfig::decode(parseConfigurationJson(R"({"temperature":"hot"})")));
}

TEST(ModelConfigurationsTest, RecognitionRules)
{
    EXPECT_EQ(text_model_provider::infer("  "), TextModelProvider::azureOpenAI);
    EXPECT_EQ(text_model_provider::infer("https://X.COGNITIVESERVICES.AZURE.COM/"), TextModelProvider::azureOpenAI);
    EXPECT_EQ(text_model_provider::infer("https://llm.example/v1?api-version=1"), TextModelProvider::azureOpenAI);
    EXPECT_EQ(text_model_provider::infer("https://llm.example/v1"), TextModelProvider::openAICompatible);
    EXPECT_EQ(TextRewriteConfig::inferProtocol(TextModelProvider::azureOpenAI, "gpt-5", ""),
        TextRewriteConfig::APIProtocol::chatCompletions);
    EXPECT_EQ(TextRewriteConfig::inferProtocol(TextModelProvider::openAICompatible, "GPT-5", ""),
        TextRewriteConfig::APIProtocol::responses);
    EXPECT_EQ(TextRewriteConfig::inferProtocol(TextModelProvider::openAICompatible, "llama", "https://l.example"),
        TextRewriteConfig::APIProtocol::chatCompletions);
    const auto profile = TextRewriteConfig::inferProfile("gpt-5.6-luna", "");
    EXPECT_EQ(profile, TextRewriteConfig::ParameterProfile::gpt5Reasoning);
    EXPECT_EQ(TextRewriteConfig::reasoningEffort(profile), QStringLiteral("minimal"));
    EXPECT_EQ(TextRewriteConfig::reasoningEffort(TextRewriteConfig::ParameterProfile::standard), std::nullopt);
}

} // namespace
} // namespace venkal
