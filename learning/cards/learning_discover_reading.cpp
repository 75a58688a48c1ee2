#include "learning/cards/learning_discover_reading.h"

#include "catalog/official_catalog.h"

#include <array>

namespace venkal::learning_discover {

namespace {

QJsonObject storedObject(const DiscoverState& discover, const char* key)
{
    return discover.stored.value(QLatin1String(key)).toObject();
}

std::optional<OfficialCatalog> cachedCatalog(const DiscoverState& discover)
{
    const QJsonValue stored = discover.stored.value(QStringLiteral("cachedCatalog"));
    if (!stored.isObject())
        return std::nullopt;
    JsonResult<OfficialCatalog> catalog = OfficialCatalog::decode(stored);
    if (!catalog)
        return std::nullopt;
    return std::move(catalog).value();
}

} // namespace

std::optional<LearningItem> learningItem(const DiscoverState& discover)
{
    const QJsonValue stored = storedObject(discover, "added").value(QLatin1String(learningItemID));
    if (!stored.isObject())
        return std::nullopt;
    const QJsonObject item = stored.toObject();
    return LearningItem { item.value(QStringLiteral("isEnabled")).toBool(true),
        item.value(QStringLiteral("needsReAdd")).toBool(false), item };
}

bool learningExtensionEnabled(const DiscoverState& discover)
{
    const std::optional<LearningItem> item = learningItem(discover);
    return item && item->isEnabled && !item->needsReAdd;
}

QString learningLevelKey(TranslationTargetLanguage target)
{
    static constexpr std::array<const char*, 15> keys { "en", "es", "de", "fr", "pt", "it", "nl", "pl", "tr", "ru",
        "sv", "zh", "ja", "ko", "swissgerman" };
    return QString::fromLatin1(keys.at(std::size_t(target)));
}

QString learningCardLevel(TranslationTargetLanguage target, const DiscoverState& discover)
{
    const QString level = storedObject(discover, "learningLevels").value(learningLevelKey(target)).toString();
    if (level == QLatin1String("beginner") || level == QLatin1String("intermediate") || level == QLatin1String("advanced"))
        return level;
    return QStringLiteral("beginner");
}

std::optional<LearningCardFormat> learningCardRequestFormat(const DiscoverState& discover, bool catalogConfirmed)
{
    const std::optional<OfficialCatalog> catalog = cachedCatalog(discover);
    if (!catalog || !catalog->capabilities || !catalogConfirmed || !catalog->discoverEnabled)
        return std::nullopt;
    const QStringList& formats = catalog->capabilities->learningCardFormats;
    for (const LearningCardFormat format :
        { LearningCardFormat::contrastiveV3, LearningCardFormat::selectiveV2, LearningCardFormat::compactV1 }) {
        if (formats.contains(rawValue(format)))
            return format;
    }
    return std::nullopt;
}

LearningConfiguration configuration(const DiscoverState& discover, bool catalogConfirmed)
{
    LearningConfiguration configuration;
    if (const std::optional<LearningItem> item = learningItem(discover))
        configuration.learningItem = item->stored;
    configuration.levels = storedObject(discover, "learningLevels");
    configuration.requestFormat = learningCardRequestFormat(discover, catalogConfirmed);
    if (const std::optional<OfficialCatalog> catalog = cachedCatalog(discover)) {
        configuration.hasCatalog = true;
        configuration.catalogConfirmed = catalogConfirmed;
        configuration.discoverEnabled = catalog->discoverEnabled;
    }
    return configuration;
}

QMap<QString, OfficialParameterValue> normalizeExplanationLanguage(
    QMap<QString, OfficialParameterValue> parameters, const QString& officialID)
{
    const QString key = QStringLiteral("explanation_language");
    if (officialID == QLatin1String(learningItemID) && parameters.contains(key))
        parameters.insert(key, QStringLiteral("follow_speech"));
    return parameters;
}

} // namespace venkal::learning_discover
