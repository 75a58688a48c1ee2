#pragma once

#include "app/home/discover_state.h"
#include "app/learning/cards/learning_card_format.h"
#include "app/settings/translation_target_language.h"
#include "app/catalog/official_catalog_parameter.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace venkal {

// The one reader of what the learning cards need of the Discover state, which stays the stored
// object until Discover types it: the learning item, the levels and the cached catalog.
namespace learning_discover {

inline constexpr const char* learningItemID = "official.voice_translation.learning";

// The added learning item as stored: its switches read as the other official items' do.
struct LearningItem {
    bool isEnabled = true;
    bool needsReAdd = false;
    QJsonObject stored;

    bool operator==(const LearningItem&) const = default;
};

std::optional<LearningItem> learningItem(const DiscoverState& discover);
// The item is added, enabled and does not need re-adding.
bool learningExtensionEnabled(const DiscoverState& discover);

// The key a learner's level for the target language is stored under.
QString learningLevelKey(TranslationTargetLanguage target);
// The level stored for the target language when it is one of the three, else "beginner".
QString learningCardLevel(TranslationTargetLanguage target, const DiscoverState& discover);

// The richest format the cached catalog lists, when its capabilities are there and confirmed
// and Discover is on in it (`catalogConfirmed`: the catalog sync fetched the stored one).
std::optional<LearningCardFormat> learningCardRequestFormat(const DiscoverState& discover, bool catalogConfirmed);

// What a change of the learning configuration is judged by.
struct LearningConfiguration {
    std::optional<QJsonObject> learningItem;
    QJsonObject levels;
    std::optional<LearningCardFormat> requestFormat;
    bool hasCatalog = false;
    bool catalogConfirmed = false;
    bool discoverEnabled = false;

    bool operator==(const LearningConfiguration&) const = default;
};
LearningConfiguration configuration(const DiscoverState& discover, bool catalogConfirmed);

// The learning item's explanation language, whatever it was, is "follow_speech" (only when it
// has one); every other item's parameters stay as they are.
QMap<QString, OfficialParameterValue> normalizeExplanationLanguage(
    QMap<QString, OfficialParameterValue> parameters, const QString& officialID);

} // namespace learning_discover

} // namespace venkal
