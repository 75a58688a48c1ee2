#include "app/home/discover_state.h"

#include "app/assistants/text/expression_json_values.h"
#include "app/catalog/official_catalog.h"
#include "app/learning/cards/learning_card_format.h"
#include "app/settings/translation_target_language.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <array>

namespace venkal {
namespace {

const QString discoverOfficialIDKey = QStringLiteral("officialID");
const QString discoverParametersKey = QStringLiteral("parameters");
const QString discoverAddedAtKey = QStringLiteral("addedAt");
const QString discoverIsEnabledKey = QStringLiteral("isEnabled");
const QString discoverNeedsReAddKey = QStringLiteral("needsReAdd");
const QString discoverNameKey = QStringLiteral("name");
const QString discoverAddedKey = QStringLiteral("added");
const QString discoverCachedCatalogKey = QStringLiteral("cachedCatalog");
const QString discoverCachedCatalogAtKey = QStringLiteral("cachedCatalogAt");
const QString discoverLearningLevelsKey = QStringLiteral("learningLevels");
const QString discoverRetiredItemNoticesKey = QStringLiteral("retiredItemNotices");

// Missing or null gives the fallback; any other non-Boolean fails.
JsonResult<bool> discoverOptionalFlag(const QJsonObject& object, const QString& key, const QString& path, bool fallback)
{
    const auto value = json::presentValue(object, key);
    if (!value)
        return fallback;
    return json::readBool(*value, json::joinPath(path, key));
}

// The workspace is written again at every change while its cached catalog, shared read-only by
// every copy, changes only with a refresh: the JSON of the last catalog written is kept, by the
// catalog it was made of (an expired one never matches).
QJsonObject discoverCatalogJson(const std::shared_ptr<const OfficialCatalog>& catalog)
{
    static QMutex mutex;
    static std::weak_ptr<const OfficialCatalog> madeOf;
    static QJsonObject made;
    {
        const QMutexLocker lock(&mutex);
        if (madeOf.lock() == catalog)
            return made;
    }
    QJsonObject json = catalog->toJson();
    const QMutexLocker lock(&mutex);
    madeOf = catalog;
    made = json;
    return json;
}

} // namespace

JsonResult<AddedOfficialItem> AddedOfficialItem::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    AddedOfficialItem item;
    VENKAL_JSON_TRY(officialIDValue, json::requiredValue(object, discoverOfficialIDKey, path));
    VENKAL_JSON_TRY(officialID, json::readString(officialIDValue, json::joinPath(path, discoverOfficialIDKey)));
    VENKAL_JSON_TRY(parametersValue, json::requiredValue(object, discoverParametersKey, path));
    VENKAL_JSON_TRY(parameters, OfficialParameterValues::decodeSaved(parametersValue, json::joinPath(path, discoverParametersKey)));
    VENKAL_JSON_TRY(addedAtValue, json::requiredValue(object, discoverAddedAtKey, path));
    VENKAL_JSON_TRY(addedAt, expression_json::readDate(addedAtValue, json::joinPath(path, discoverAddedAtKey)));
    VENKAL_JSON_TRY(isEnabled, discoverOptionalFlag(object, discoverIsEnabledKey, path, true));
    VENKAL_JSON_TRY(needsReAdd, discoverOptionalFlag(object, discoverNeedsReAddKey, path, false));
    item.officialID = officialID;
    item.parameters = discover_items::normalizeExplanationLanguage(parameters, officialID);
    item.addedAt = addedAt;
    item.isEnabled = isEnabled;
    item.needsReAdd = needsReAdd;
    return item;
}

QJsonObject AddedOfficialItem::toJson() const
{
    QJsonObject object { { discoverOfficialIDKey, officialID }, { discoverParametersKey, OfficialParameterValues::toJson(parameters) },
        { discoverAddedAtKey, expression_json::dateValue(addedAt) }, { discoverIsEnabledKey, isEnabled } };
    if (needsReAdd)
        object.insert(discoverNeedsReAddKey, true);
    return object;
}

JsonResult<RetiredOfficialItemNotice> RetiredOfficialItemNotice::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(officialIDValue, json::requiredValue(object, discoverOfficialIDKey, path));
    VENKAL_JSON_TRY(officialID, json::readString(officialIDValue, json::joinPath(path, discoverOfficialIDKey)));
    VENKAL_JSON_TRY(nameValue, json::requiredValue(object, discoverNameKey, path));
    VENKAL_JSON_TRY(name, json::readString(nameValue, json::joinPath(path, discoverNameKey)));
    return RetiredOfficialItemNotice { officialID, name };
}

QJsonObject RetiredOfficialItemNotice::toJson() const
{
    return QJsonObject { { discoverOfficialIDKey, officialID }, { discoverNameKey, name } };
}

JsonResult<DiscoverState> DiscoverState::decode(const QJsonValue& value, const QString& path, QStringList* leftOut)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    DiscoverState state;
    if (const auto added = json::presentValue(object, discoverAddedKey); added && added->isObject()) {
        const QJsonObject items = added->toObject();
        for (auto it = items.constBegin(); it != items.constEnd(); ++it)
            if (auto item = AddedOfficialItem::decode(it.value(), json::joinPath(json::joinPath(path, discoverAddedKey), it.key())))
                state.added.insert(it.key(), std::move(*item));
    }
    if (const auto catalog = json::presentValue(object, discoverCachedCatalogKey)) {
        const QString catalogPath = json::joinPath(path, discoverCachedCatalogKey);
        if (auto read = OfficialCatalog::decode(*catalog, catalogPath)) {
            state.cachedCatalog = std::make_shared<const OfficialCatalog>(std::move(*read));
        } else {
            if (leftOut)
                leftOut->append(read.error().description());
            // The cache must go, not what the person added: their items' entries are read on
            // their own, so the added items keep their names and chips until a refresh.
            QJsonObject kept = catalog->toObject();
            QJsonArray entries;
            for (const QJsonValue& entry : kept.value(QStringLiteral("entries")).toArray()) {
                if (state.added.contains(entry.toObject().value(QStringLiteral("id")).toString()))
                    entries.append(entry);
            }
            kept.insert(QStringLiteral("entries"), entries);
            if (!entries.isEmpty()) {
                if (auto pruned = OfficialCatalog::decode(kept, catalogPath))
                    state.cachedCatalog = std::make_shared<const OfficialCatalog>(std::move(*pruned));
            }
        }
    }
    if (const auto at = json::presentValue(object, discoverCachedCatalogAtKey)) {
        if (auto read = expression_json::readDate(*at, json::joinPath(path, discoverCachedCatalogAtKey)))
            state.cachedCatalogAt = *read;
    }
    // One damaged level or notice loses only itself: the next save would otherwise drop the
    // user's every other choice.
    if (const auto levels = json::presentValue(object, discoverLearningLevelsKey); levels && levels->isObject()) {
        const QJsonObject members = levels->toObject();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it)
            if (it.value().isString())
                state.learningLevels.insert(it.key(), it.value().toString());
    }
    if (const auto notices = json::presentValue(object, discoverRetiredItemNoticesKey); notices && notices->isArray()) {
        const QJsonArray list = notices->toArray();
        for (qsizetype i = 0; i < list.size(); ++i)
            if (auto notice = RetiredOfficialItemNotice::decode(list.at(i), json::joinPath(path, discoverRetiredItemNoticesKey)))
                state.retiredItemNotices.append(std::move(*notice));
    }
    return state;
}

QJsonObject DiscoverState::toJson() const
{
    QJsonObject items;
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        items.insert(it.key(), it->toJson());
    QJsonObject object { { discoverAddedKey, items } };
    if (cachedCatalog)
        object.insert(discoverCachedCatalogKey, discoverCatalogJson(cachedCatalog));
    if (cachedCatalogAt)
        object.insert(discoverCachedCatalogAtKey, expression_json::dateValue(*cachedCatalogAt));
    QJsonObject levels;
    for (auto it = learningLevels.cbegin(); it != learningLevels.cend(); ++it)
        levels.insert(it.key(), *it);
    object.insert(discoverLearningLevelsKey, levels);
    QJsonArray notices;
    for (const RetiredOfficialItemNotice& notice : retiredItemNotices)
        notices.append(notice.toJson());
    object.insert(discoverRetiredItemNoticesKey, notices);
    return object;
}

bool DiscoverState::isAdded(const QString& officialID) const
{
    const auto found = added.constFind(officialID);
    return found != added.constEnd() && !found->needsReAdd;
}

const AddedOfficialItem* DiscoverState::addedItem(const QString& officialID) const
{
    const auto found = added.constFind(officialID);
    return found == added.constEnd() ? nullptr : &*found;
}

QStringList DiscoverState::retiredItemIDs(const OfficialCatalog& catalog, const OfficialCatalog* previous) const
{
    if (catalog.entries.isEmpty())
        return {};
    if (previous ? catalog.catalogVersion < previous->catalogVersion : catalog.catalogVersion < 0)
        return {};
    QSet<QString> listed(catalog.unreadableEntryIDs.cbegin(), catalog.unreadableEntryIDs.cend());
    for (const OfficialCatalogEntry& entry : catalog.entries)
        listed.insert(entry.id);
    QStringList retired;
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        if (!listed.contains(it.key()))
            retired.append(it.key());
    std::sort(retired.begin(), retired.end());
    return retired;
}

std::optional<LearningCardFormat> DiscoverState::learningCardRequestFormat() const
{
    if (!cachedCatalog || !cachedCatalog->capabilitiesConfirmed)
        return std::nullopt;
    return offeredLearningCardFormat(*cachedCatalog);
}

std::optional<LearningCardFormat> DiscoverState::offeredLearningCardFormat(const OfficialCatalog& catalog)
{
    if (!catalog.discoverEnabled || !catalog.capabilities)
        return std::nullopt;
    const QStringList& formats = catalog.capabilities->learningCardFormats;
    for (const LearningCardFormat format :
        { LearningCardFormat::contrastiveV3, LearningCardFormat::selectiveV2, LearningCardFormat::compactV1 })
        if (formats.contains(rawValue(format)))
            return format;
    return std::nullopt;
}

bool DiscoverState::setItemEnabled(const QString& officialID, bool enabled)
{
    const auto found = added.find(officialID);
    if (found == added.end() || found->isEnabled == enabled)
        return false;
    found->isEnabled = enabled;
    return true;
}

bool DiscoverState::setLearningLevel(const QString& level, TranslationTargetLanguage language)
{
    if (!discover_items::isLearningLevel(level))
        return false;
    const QString key = discover_items::learningLevelKey(language);
    const auto found = learningLevels.constFind(key);
    if (found != learningLevels.constEnd() && *found == level)
        return false;
    learningLevels.insert(key, level);
    return true;
}

DiscoverState DiscoverState::withCatalogUnconfirmed() const
{
    DiscoverState copy = *this;
    if (cachedCatalog && cachedCatalog->capabilitiesConfirmed) {
        auto unconfirmed = std::make_shared<OfficialCatalog>(*cachedCatalog);
        unconfirmed->capabilitiesConfirmed = false;
        copy.cachedCatalog = std::move(unconfirmed);
    }
    return copy;
}

bool DiscoverState::operator==(const DiscoverState& other) const
{
    if (cachedCatalog != other.cachedCatalog
        && (!cachedCatalog || !other.cachedCatalog || !(*cachedCatalog == *other.cachedCatalog)))
        return false;
    return cachedCatalogAt == other.cachedCatalogAt && added == other.added && learningLevels == other.learningLevels
        && retiredItemNotices == other.retiredItemNotices;
}

namespace discover_items {

OfficialParameterSelectionMap normalizeExplanationLanguage(OfficialParameterSelectionMap parameters, const QString& officialID)
{
    const QString key = QStringLiteral("explanation_language");
    if (officialID == QLatin1String(learningExtensionID) && parameters.contains(key))
        parameters.insert(key, QStringLiteral("follow_speech"));
    return parameters;
}

bool isLearningLevel(const QString& level)
{
    return level == QLatin1String("beginner") || level == QLatin1String("intermediate")
        || level == QLatin1String("advanced");
}

QString learningLevelKey(TranslationTargetLanguage language)
{
    static constexpr std::array<const char*, 15> keys { "en", "es", "de", "fr", "pt", "it", "nl", "pl", "tr", "ru",
        "sv", "zh", "ja", "ko", "swissgerman" };
    return QString::fromLatin1(keys.at(std::size_t(language)));
}

} // namespace discover_items

} // namespace venkal
