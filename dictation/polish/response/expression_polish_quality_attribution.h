#pragma once

#include <QString>

#include <optional>

namespace venkal {

// Where a polished text came from, stored with its history entry when the internal test pages
// are on. Every member is optional.
struct ExpressionPolishQualityAttribution {
    std::optional<QString> promptVersion;
    std::optional<QString> l1Model;
    std::optional<QString> deliveredTier;
    std::optional<QString> l1Outcome;
    std::optional<bool> fallbackUsed;
    std::optional<QString> fallbackReason;
    std::optional<QString> functionRevision;
    std::optional<QString> backendRequestID;
    std::optional<QString> sourceLanguageBucket;
    std::optional<bool> mixedLanguageInput;
    std::optional<QString> cloudSTTProvider;
    std::optional<QString> cloudSTTModel;
    std::optional<int> historyCount;
    std::optional<int> personalVocabularyCount;
    std::optional<bool> contextIncluded;

    bool operator==(const ExpressionPolishQualityAttribution&) const = default;
};

} // namespace venkal
