#include "app/assistants/text/expression_polish_quality_attribution.h"

#include <limits>

namespace venkal {

namespace {

// The record's members with their keys, in declaration order: one table for both directions.
struct AttributionTextMember {
    const char* key;
    std::optional<QString> ExpressionPolishQualityAttribution::*member;
};
struct AttributionFlagMember {
    const char* key;
    std::optional<bool> ExpressionPolishQualityAttribution::*member;
};
struct AttributionCountMember {
    const char* key;
    std::optional<int> ExpressionPolishQualityAttribution::*member;
};

constexpr AttributionTextMember attributionTexts[] = {
    { "promptVersion", &ExpressionPolishQualityAttribution::promptVersion },
    { "l1Model", &ExpressionPolishQualityAttribution::l1Model },
    { "deliveredTier", &ExpressionPolishQualityAttribution::deliveredTier },
    { "l1Outcome", &ExpressionPolishQualityAttribution::l1Outcome },
    { "fallbackReason", &ExpressionPolishQualityAttribution::fallbackReason },
    { "functionRevision", &ExpressionPolishQualityAttribution::functionRevision },
    { "backendRequestID", &ExpressionPolishQualityAttribution::backendRequestID },
    { "sourceLanguageBucket", &ExpressionPolishQualityAttribution::sourceLanguageBucket },
    { "cloudSTTProvider", &ExpressionPolishQualityAttribution::cloudSTTProvider },
    { "cloudSTTModel", &ExpressionPolishQualityAttribution::cloudSTTModel },
};
constexpr AttributionFlagMember attributionFlags[] = {
    { "fallbackUsed", &ExpressionPolishQualityAttribution::fallbackUsed },
    { "mixedLanguageInput", &ExpressionPolishQualityAttribution::mixedLanguageInput },
    { "contextIncluded", &ExpressionPolishQualityAttribution::contextIncluded },
};
constexpr AttributionCountMember attributionCounts[] = {
    { "historyCount", &ExpressionPolishQualityAttribution::historyCount },
    { "personalVocabularyCount", &ExpressionPolishQualityAttribution::personalVocabularyCount },
};

JsonResult<int> readAttributionCount(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(count, json::readInt64(value, path));
    if (count < std::numeric_limits<int>::min() || count > std::numeric_limits<int>::max())
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Number does not fit in Int")) };
    return int(count);
}

} // namespace

JsonResult<ExpressionPolishQualityAttribution> ExpressionPolishQualityAttribution::decode(
    const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    ExpressionPolishQualityAttribution attribution;
    for (const AttributionTextMember& text : attributionTexts) {
        VENKAL_JSON_TRY(read, json::readOptional(object, QLatin1String(text.key), path, json::readString));
        attribution.*text.member = std::move(read);
    }
    for (const AttributionFlagMember& flag : attributionFlags) {
        VENKAL_JSON_TRY(read, json::readOptional(object, QLatin1String(flag.key), path, json::readBool));
        attribution.*flag.member = read;
    }
    for (const AttributionCountMember& count : attributionCounts) {
        VENKAL_JSON_TRY(read, json::readOptional(object, QLatin1String(count.key), path, readAttributionCount));
        attribution.*count.member = read;
    }
    return attribution;
}

QJsonObject ExpressionPolishQualityAttribution::toJson() const
{
    QJsonObject object;
    for (const AttributionTextMember& text : attributionTexts) {
        if (const std::optional<QString>& value = this->*text.member)
            object.insert(QLatin1String(text.key), *value);
    }
    for (const AttributionFlagMember& flag : attributionFlags) {
        if (const std::optional<bool>& value = this->*flag.member)
            object.insert(QLatin1String(flag.key), *value);
    }
    for (const AttributionCountMember& count : attributionCounts) {
        if (const std::optional<int>& value = this->*count.member)
            object.insert(QLatin1String(count.key), *value);
    }
    return object;
}

} // namespace venkal
