#pragma once

#include "app/hub/observed.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The attempt record of one official item's add in progress.
struct OfficialAddAttempt {
    QUuid id;
    // Set when the item is removed while its add is still running.
    bool isCancelled = false;

    bool operator==(const OfficialAddAttempt&) const = default;
};

// The Discover page's work in progress, held in memory only and emptied on an account change.
struct DiscoverFlowRuntimeState {
    // "official:<id>" while an official item is being added, "custom:<id>" while a custom
    // content action is being created.
    QSet<QString> inFlightKeys;
    QHash<QString, OfficialAddAttempt> officialAddAttempts;
    // The account scope whose start-up catalog sync was last started.
    std::optional<QString> startupSyncScope;
    bool catalogRefreshedThisSession = false;
    // The last answer was a catalog that could not be taken (unreadable, or more entries than a
    // catalog may hold) while a cached one stayed: the page says so until a catalog is taken.
    bool newCatalogRefused = false;
    QHash<QString, QString> pendingDuplicateActionIDs;

    static DiscoverFlowRuntimeState empty() { return {}; }
};

// The hub treats this record as having no equality: every write notifies.
template <> struct ObservedHasEquality<DiscoverFlowRuntimeState> : std::false_type { };

} // namespace venkal
