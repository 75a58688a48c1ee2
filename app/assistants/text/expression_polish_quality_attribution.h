#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QString>

#include <concepts>
#include <optional>
#include <type_traits>

namespace venkal {

// Where a polished text came from, stored with its history entry when the internal test pages
// are on. Every member is optional; the limits of its texts and counts apply where it is made,
// a stored record reads back as it was stored.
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

    // The member names as keys; an absent member writes no key, a missing or null key reads as
    // absent, a value of another type fails the record.
    static JsonResult<ExpressionPolishQualityAttribution> decode(const QJsonValue& value, const QString& path = QString());
    QJsonObject toJson() const;

    bool operator==(const ExpressionPolishQualityAttribution&) const = default;
};

// The members, in order, for the packed form History keeps (platform/system/compact_fields.h).
template <typename Record, typename Fields>
    requires std::same_as<std::remove_const_t<Record>, ExpressionPolishQualityAttribution>
void compactFields(Record& r, Fields& f)
{
    f(r.promptVersion);
    f(r.l1Model);
    f(r.deliveredTier);
    f(r.l1Outcome);
    f(r.fallbackUsed);
    f(r.fallbackReason);
    f(r.functionRevision);
    f(r.backendRequestID);
    f(r.sourceLanguageBucket);
    f(r.mixedLanguageInput);
    f(r.cloudSTTProvider);
    f(r.cloudSTTModel);
    f(r.historyCount);
    f(r.personalVocabularyCount);
    f(r.contextIncluded);
}

} // namespace venkal
