#include "app/settings/text_rewrite_config.h"

#include "app/settings/ai_config.h"

#include <QHashFunctions>

namespace venkal {

namespace {

// Host-name suffix of Azure's cognitive-services endpoints.
constexpr QLatin1StringView azureCognitiveServicesHostSuffix(".cognitiveservices.azure.com");
// An OpenAI-compatible relay that speaks only the responses protocol. None is configured in
// this build; an empty name matches nothing.
constexpr QLatin1StringView responsesOnlyRelayHost("");

QString versionForModel(const QString& modelID)
{
    const QString model = modelID.toLower();
    if (model.contains(QLatin1String("gpt-5.4")) || model.contains(QLatin1String("gpt-5.6")))
        return QStringLiteral("2025-04-01-preview");
    return QStringLiteral("2025-01-01-preview");
}

} // namespace

namespace text_model_provider {

TextModelProvider infer(const QString& baseURL)
{
    const QString url = baseURL.trimmed().toLower();
    if (url.isEmpty() || url.contains(azureCognitiveServicesHostSuffix)
        || url.contains(QLatin1String("/openai/deployments/")) || url.contains(QLatin1String("api-version=")))
        return TextModelProvider::azureOpenAI;
    return TextModelProvider::openAICompatible;
}

} // namespace text_model_provider

TextRewriteConfig::APIProtocol TextRewriteConfig::inferProtocol(
    TextModelProvider provider, const QString& modelID, const QString& baseURL)
{
    if (provider != TextModelProvider::openAICompatible)
        return APIProtocol::chatCompletions;
    const QString joined = modelID.toLower() + QLatin1Char(' ') + baseURL;
    if (joined.contains(QLatin1String("gpt-5")))
        return APIProtocol::responses;
    if (!responsesOnlyRelayHost.isEmpty() && joined.contains(responsesOnlyRelayHost))
        return APIProtocol::responses;
    return APIProtocol::chatCompletions;
}

TextRewriteConfig::ParameterProfile TextRewriteConfig::inferProfile(
    const QString& deploymentName, const QString& endpoint)
{
    const QString joined = deploymentName.toLower() + QLatin1Char(' ') + endpoint;
    if (joined.contains(QLatin1String("gpt-5.4")))
        return ParameterProfile::gpt5ReasoningLow;
    if (joined.contains(QLatin1String("gpt-5")))
        return ParameterProfile::gpt5Reasoning;
    return ParameterProfile::standard;
}

std::optional<QString> TextRewriteConfig::reasoningEffort(ParameterProfile profile)
{
    switch (profile) {
    case ParameterProfile::standard:
        return std::nullopt;
    case ParameterProfile::gpt5Reasoning:
        return QStringLiteral("minimal");
    case ParameterProfile::gpt5ReasoningLow:
        return QStringLiteral("low");
    case ParameterProfile::gpt5ReasoningNone:
        return QStringLiteral("none");
    }
    return std::nullopt;
}

JsonResult<TextRewriteConfig> TextRewriteConfig::decode(const QJsonObject& object, const QString& path)
{
    auto optionalString = [&](const char* key) -> JsonResult<std::optional<QString>> {
        const QString name = QLatin1String(key);
        const auto value = json::presentValue(object, name);
        if (!value)
            return std::optional<QString>();
        VENKAL_JSON_TRY(text, json::readString(*value, json::joinPath(path, name)));
        return std::optional<QString>(text);
    };
    auto optionalDouble = [&](const char* key) -> JsonResult<std::optional<double>> {
        const QString name = QLatin1String(key);
        const auto value = json::presentValue(object, name);
        if (!value)
            return std::optional<double>();
        VENKAL_JSON_TRY(number, json::readDouble(*value, json::joinPath(path, name)));
        return std::optional<double>(number);
    };
    auto optionalWord = [&]<class E>(const char* key, E*) -> JsonResult<std::optional<E>> {
        const QString name = QLatin1String(key);
        const auto value = json::presentValue(object, name);
        if (!value)
            return std::optional<E>();
        VENKAL_JSON_TRY(word, json::readRawValue<E>(*value, json::joinPath(path, name)));
        return std::optional<E>(word);
    };

    VENKAL_JSON_TRY(baseURL, optionalString("baseURL"));
    VENKAL_JSON_TRY(olderEndpoint, optionalString("endpoint"));
    VENKAL_JSON_TRY(modelID, optionalString("modelID"));
    VENKAL_JSON_TRY(olderDeployment, optionalString("deploymentName"));

    TextRewriteConfig config;
    config.baseURL = baseURL.value_or(olderEndpoint.value_or(QString()));
    if (modelID)
        config.modelID = *modelID;
    else if (olderDeployment)
        config.modelID = *olderDeployment;
    else
        config.modelID = AIConfig::inferDeploymentName(config.baseURL).value_or(QStringLiteral("gpt-4o-mini"));

    const QString fallbackVersion = AIConfig::inferAPIVersion(config.baseURL).value_or(versionForModel(config.modelID));
    const TextModelProvider recognizedProvider = text_model_provider::infer(config.baseURL);
    // The protocol follows the recognised provider even when the document names one.
    const APIProtocol recognizedProtocol = inferProtocol(recognizedProvider, config.modelID, config.baseURL);
    const ParameterProfile recognizedProfile = inferProfile(config.modelID, config.baseURL);

    VENKAL_JSON_TRY(provider, optionalWord("provider", static_cast<TextModelProvider*>(nullptr)));
    VENKAL_JSON_TRY(apiProtocol, optionalWord("apiProtocol", static_cast<APIProtocol*>(nullptr)));
    VENKAL_JSON_TRY(apiKey, optionalString("apiKey"));
    VENKAL_JSON_TRY(apiVersion, optionalString("apiVersion"));
    VENKAL_JSON_TRY(profile, optionalWord("parameterProfile", static_cast<ParameterProfile*>(nullptr)));
    VENKAL_JSON_TRY(temperature, optionalDouble("temperature"));
    VENKAL_JSON_TRY(timeoutSeconds, optionalDouble("timeoutSeconds"));

    config.provider = provider.value_or(recognizedProvider);
    config.apiProtocol = apiProtocol.value_or(recognizedProtocol);
    config.apiKey = apiKey.value_or(QString());
    config.apiVersion = apiVersion.value_or(fallbackVersion);
    config.parameterProfile = profile.value_or(recognizedProfile);
    // A stored configuration without a temperature predates the zero default.
    config.temperature = temperature.value_or(0.2);
    config.timeoutSeconds = timeoutSeconds.value_or(30);
    return config;
}

OrderedJsonObject TextRewriteConfig::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("provider"), rawValue(provider))
        .insert(QStringLiteral("apiProtocol"), rawValue(apiProtocol))
        .insert(QStringLiteral("baseURL"), baseURL)
        .insert(QStringLiteral("apiKey"), apiKey)
        .insert(QStringLiteral("modelID"), modelID)
        .insert(QStringLiteral("apiVersion"), apiVersion)
        .insert(QStringLiteral("parameterProfile"), rawValue(parameterProfile))
        .insert(QStringLiteral("temperature"), temperature)
        .insert(QStringLiteral("timeoutSeconds"), timeoutSeconds);
    return object;
}

size_t qHash(const TextRewriteConfig& config, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(config.provider), static_cast<int>(config.apiProtocol), config.baseURL,
        config.apiKey, config.modelID, config.apiVersion, static_cast<int>(config.parameterProfile), config.temperature,
        config.timeoutSeconds);
}

QString localizedDescription(AzureRewriteError)
{
    return QStringLiteral("The text model returned empty content.");
}

} // namespace venkal
