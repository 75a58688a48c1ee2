#pragma once

#include "app/home/discover_state.h"
#include "app/localization/interface_language.h"
#include "app/settings/translation_target_language.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

struct OfficialCatalogEntry;

// A target language's learning level: one of the three, and whether it is only the default.
struct LearningExtensionLevelChoice {
    QString level;
    bool isDefault = true;
    bool operator==(const LearningExtensionLevelChoice&) const = default;
};

// Where the learning extension stands: nothing shown, offered for adding, added.
enum class LearningExtensionAreaState { unavailable, addable, added };

// The pure rules behind the learning extension's settings, all read from the Discover state.
namespace LearningExtensionSettingsModel {
inline const QStringList levels { QStringLiteral("beginner"), QStringLiteral("intermediate"), QStringLiteral("advanced") };
// The cached catalog's entry of the extension (Discover's switch not consulted).
const OfficialCatalogEntry* catalogEntry(const DiscoverState& discover);
// Added whatever the catalog says; else offered while an enabled catalog lists it.
LearningExtensionAreaState areaState(const DiscoverState& discover);
LearningExtensionLevelChoice levelChoice(TranslationTargetLanguage language, const DiscoverState& discover);
// The current language first, then every other with a level of its own, in declaration order.
QList<TranslationTargetLanguage> listedLanguages(TranslationTargetLanguage current, const DiscoverState& discover);
} // namespace LearningExtensionSettingsModel

// The level chips' titles in one interface language.
struct LearningExtensionSettingsCopy {
    InterfaceLanguage language = InterfaceLanguage::english;
    QString levelTitle(const QString& level, bool isDefault) const;
};

} // namespace venkal
