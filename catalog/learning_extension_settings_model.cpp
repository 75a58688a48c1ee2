#include "catalog/learning_extension_settings_model.h"

#include "app/catalog/official_catalog.h"

namespace venkal {

const OfficialCatalogEntry* LearningExtensionSettingsModel::catalogEntry(const DiscoverState& discover)
{
    return discover.cachedCatalog ? discover.cachedCatalog->entry(QLatin1String(discover_items::learningExtensionID)) : nullptr;
}

LearningExtensionAreaState LearningExtensionSettingsModel::areaState(const DiscoverState& discover)
{
    if (discover.isAdded(QLatin1String(discover_items::learningExtensionID)))
        return LearningExtensionAreaState::added;
    if (catalogEntry(discover) && discover.cachedCatalog->discoverEnabled)
        return LearningExtensionAreaState::addable;
    return LearningExtensionAreaState::unavailable;
}

LearningExtensionLevelChoice LearningExtensionSettingsModel::levelChoice(
    TranslationTargetLanguage language, const DiscoverState& discover)
{
    const QString stored = discover.learningLevels.value(discover_items::learningLevelKey(language));
    if (discover_items::isLearningLevel(stored))
        return { stored, false };
    return { QStringLiteral("beginner"), true };
}

QList<TranslationTargetLanguage> LearningExtensionSettingsModel::listedLanguages(
    TranslationTargetLanguage current, const DiscoverState& discover)
{
    QList<TranslationTargetLanguage> listed { current };
    for (const TranslationTargetLanguage language : allCases<TranslationTargetLanguage>())
        if (language != current && !levelChoice(language, discover).isDefault)
            listed.append(language);
    return listed;
}

QString LearningExtensionSettingsCopy::levelTitle(const QString& level, bool isDefault) const
{
    if (level == QLatin1String("intermediate"))
        return interface_language::localized(language, QStringLiteral("中级"), QStringLiteral("Intermediate"));
    if (level == QLatin1String("advanced"))
        return interface_language::localized(language, QStringLiteral("高级"), QStringLiteral("Advanced"));
    if (isDefault)
        return interface_language::localized(language, QStringLiteral("初级（默认）"), QStringLiteral("Beginner (default)"));
    return interface_language::localized(language, QStringLiteral("初级"), QStringLiteral("Beginner"));
}

} // namespace venkal
