#pragma once

#include "app/catalog/official_parameter_value.h"
#include "app/storage/json_decoding.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace venkal {

struct OfficialCatalog;
enum class LearningCardFormat;
enum class TranslationTargetLanguage;

// One official item the user has added, with the settings chosen for it.
struct AddedOfficialItem {
    QString officialID;
    OfficialParameterSelectionMap parameters;
    QDateTime addedAt;
    bool isEnabled = true;
    // Kept as stored (read when present, written only when true): an item so flagged must be
    // added again before it works here and does not count as added.
    bool needsReAdd = false;

    // Every failure (a missing or mistyped field) fails the item; parameter members that are
    // neither a text nor a flag are dropped one by one.
    static JsonResult<AddedOfficialItem> decode(const QJsonValue& value, const QString& path);
    QJsonObject toJson() const;
    bool operator==(const AddedOfficialItem&) const = default;
};

// An added item the catalog withdrew, waiting to be shown to the user.
struct RetiredOfficialItemNotice {
    QString officialID;
    QString name;

    static JsonResult<RetiredOfficialItemNotice> decode(const QJsonValue& value, const QString& path);
    QJsonObject toJson() const;
    bool operator==(const RetiredOfficialItemNotice&) const = default;
};

// The Discover part of the workspace: added official items, the last catalog served and when,
// the learning level per target language and the notices of withdrawn items. Every workspace
// copy carries it, so the cached catalog is shared and never changed in place: a writer puts a
// new catalog behind a new pointer.
struct DiscoverState {
    QMap<QString, AddedOfficialItem> added;
    std::shared_ptr<const OfficialCatalog> cachedCatalog;
    std::optional<QDateTime> cachedCatalogAt;
    QMap<QString, QString> learningLevels;
    QList<RetiredOfficialItemNotice> retiredItemNotices;

    static DiscoverState empty() { return {}; }

    // Only a value that is not an object fails; every damaged member is dropped on its own. A
    // cached catalog that does not read (one longer than this build accepts) keeps the entries of
    // the added items, so that they keep their names and chips until the next refresh; what was
    // left out is said in `leftOut`, for the store to keep the document aside and say so.
    static JsonResult<DiscoverState> decode(const QJsonValue& value, const QString& path, QStringList* leftOut = nullptr);
    QJsonObject toJson() const;

    // Added and not waiting to be added again.
    bool isAdded(const QString& officialID) const;
    const AddedOfficialItem* addedItem(const QString& officialID) const;
    // The added ids the new catalog no longer lists, sorted; none for an empty catalog or one
    // older than the previous. An id among the new catalog's unreadable entries still counts
    // as listed: an entry this build cannot read is never a withdrawal.
    QStringList retiredItemIDs(const OfficialCatalog& catalog, const OfficialCatalog* previous) const;
    // The newest learning-card format a confirmed, enabled cached catalog offers.
    std::optional<LearningCardFormat> learningCardRequestFormat() const;
    // The newest format an enabled catalog lists, whether or not it is confirmed.
    static std::optional<LearningCardFormat> offeredLearningCardFormat(const OfficialCatalog& catalog);

    // True when the stored switch changed.
    bool setItemEnabled(const QString& officialID, bool enabled);
    // True when the level (one of "beginner", "intermediate", "advanced") was stored.
    bool setLearningLevel(const QString& level, TranslationTargetLanguage language);

    // A copy whose cached catalog (when there is one) no longer counts as confirmed.
    DiscoverState withCatalogUnconfirmed() const;

    // The cached catalogs compare by pointer first, then by value.
    bool operator==(const DiscoverState& other) const;
};

namespace discover_items {
inline constexpr const char* learningExtensionID = "official.voice_translation.learning";
// The learning extension's explanation language is always "follow_speech" (when it has one);
// every other item's parameters stay as they are.
OfficialParameterSelectionMap normalizeExplanationLanguage(OfficialParameterSelectionMap parameters, const QString& officialID);
// "beginner", "intermediate" or "advanced".
bool isLearningLevel(const QString& level);
QString learningLevelKey(TranslationTargetLanguage language);
} // namespace discover_items

} // namespace venkal
