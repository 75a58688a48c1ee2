#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

enum class TextModelProvider { azureOpenAI, openAICompatible };

template <> struct RawValueTable<TextModelProvider> {
    static constexpr std::array<const char*, 2> names { "azureOpenAI", "openAICompatible" };
};

namespace text_model_provider {
// The provider a base URL belongs to.
TextModelProvider infer(const QString& baseURL);
} // namespace text_model_provider

// The text-rewriting model a client could call directly. Stored with the settings and
// carried only: rewriting goes through the backend.
struct TextRewriteConfig {
    enum class APIProtocol { chatCompletions, responses };
    enum class ParameterProfile { standard, gpt5Reasoning, gpt5ReasoningLow, gpt5ReasoningNone };

    TextModelProvider provider = TextModelProvider::azureOpenAI;
    APIProtocol apiProtocol = APIProtocol::chatCompletions;
    QString baseURL;
    QString apiKey; // kept in the secret store, never in the stored document
    QString modelID = QStringLiteral("gpt-5.6-luna");
    QString apiVersion = QStringLiteral("2025-04-01-preview");
    ParameterProfile parameterProfile = ParameterProfile::gpt5Reasoning;
    double temperature = 0;
    double timeoutSeconds = 30;

    static TextRewriteConfig defaultValue() { return TextRewriteConfig {}; }

    static APIProtocol inferProtocol(TextModelProvider provider, const QString& modelID, const QString& baseURL);
    static ParameterProfile inferProfile(const QString& deploymentName, const QString& endpoint);
    // The reasoning-effort word of a profile ("minimal", "low", "none"); nothing for standard.
    static std::optional<QString> reasoningEffort(ParameterProfile profile);

    // Tolerant: every key may be missing, and the older keys "endpoint" and "deploymentName"
    // stand in for "baseURL" and "modelID"; a present value of the wrong type or an unknown
    // word fails.
    static JsonResult<TextRewriteConfig> decode(const QJsonObject& object, const QString& path = {});
    OrderedJsonObject encode() const;

    bool operator==(const TextRewriteConfig&) const = default;
};

template <> struct RawValueTable<TextRewriteConfig::APIProtocol> {
    static constexpr std::array<const char*, 2> names { "chatCompletions", "responses" };
};

template <> struct RawValueTable<TextRewriteConfig::ParameterProfile> {
    static constexpr std::array<const char*, 4> names { "standard", "gpt5Reasoning", "gpt5ReasoningLow",
        "gpt5ReasoningNone" };
};

size_t qHash(const TextRewriteConfig& config, size_t seed = 0);

// A text-model call whose answer had no content.
enum class AzureRewriteError { emptyResponse };

QString localizedDescription(AzureRewriteError error);

} // namespace venkal
