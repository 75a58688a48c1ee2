#include "learning/cards/learning_discover_reading.h"

#include "app/catalog/official_catalog.h"

#include <array>

namespace venkal::learning_discover {

std::optional<LearningItem> learningItem(const DiscoverState& discover)
{
    const AddedOfficialItem* item = discover.addedItem(QLatin1String(learningItemID));
    if (!item)
        return std::nullopt;
    return LearningItem { item->isEnabled, item->needsReAdd, item->toJson() };
}

bool learningExtensionEnabled(const DiscoverState& discover)
{
    const std::optional<LearningItem> item = learningItem(discover);
    return item && item->isEnabled && !item->needsReAdd;
}

QString learningLevelKey(TranslationTargetLanguage target)
{
    return discover_items::learningLevelKey(target);
}

QString learningCardLevel(TranslationTargetLanguage target, const DiscoverState& discover)
{
    const QString level = discover.learningLevels.value(learningLevelKey(target));
    return discover_items::isLearningLevel(level) ? level : QStringLiteral("beginner");
}

std::optional<LearningCardFormat> learningCardRequestFormat(const DiscoverState& discover, bool catalogConfirmed)
{
    if (!discover.cachedCatalog || !catalogConfirmed)
        return std::nullopt;
    return DiscoverState::offeredLearningCardFormat(*discover.cachedCatalog);
}

LearningConfiguration configuration(const DiscoverState& discover, bool catalogConfirmed)
{
    LearningConfiguration configuration;
    if (const std::optional<LearningItem> item = learningItem(discover))
        configuration.learningItem = item->stored;
    for (auto it = discover.learningLevels.cbegin(); it != discover.learningLevels.cend(); ++it)
        configuration.levels.insert(it.key(), *it);
    configuration.requestFormat = learningCardRequestFormat(discover, catalogConfirmed);
    if (discover.cachedCatalog) {
        configuration.hasCatalog = true;
        configuration.catalogConfirmed = catalogConfirmed;
        configuration.discoverEnabled = discover.cachedCatalog->discoverEnabled;
    }
    return configuration;
}

QMap<QString, OfficialParameterValue> normalizeExplanationLanguage(
    QMap<QString, OfficialParameterValue> parameters, const QString& officialID)
{
    return discover_items::normalizeExplanationLanguage(std::move(parameters), officialID);
}

} // namespace venkal::learning_discover
