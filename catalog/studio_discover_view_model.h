#pragma once

#include "app/home/discover_state.h"
#include "app/localization/interface_language.h"
#include "catalog/discover_add_result.h"
#include "catalog/discover_presentation.h"

#include <QSet>
#include <QString>

#include <optional>

namespace venkal {

// What a view remembers of an item's last add that did not succeed; never stored.
enum class DiscoverAddFeedback { paused, invalidConfiguration, noLongerAvailable, retry };

// A Discover card: offered for adding, or added and usable.
enum class DiscoverCardState { add, added };

// The small pure rules behind the Discover page and the official item sheets. Holds nothing.
namespace StudioDiscoverViewModel {
// The added items that are usable here: every added one not waiting to be added again
// (switched off or not).
QSet<QString> functionalAddedIDs(const DiscoverState& state);
// The error state shows only for a failed load with no catalog to fall back on.
bool showsCatalogError(bool loadFailed, const OfficialCatalog* cachedCatalog);
// None for `added`, so a success clears what an earlier add left.
std::optional<DiscoverAddFeedback> feedback(DiscoverAddResult result);
// The result a remembered feedback stands for, whose failure text the view shows.
DiscoverAddResult result(DiscoverAddFeedback feedback);
DiscoverCardState cardState(const QString& officialID, const DiscoverState& state);
QString categoryTitle(DiscoverCategory category, InterfaceLanguage language);
QString groupTitle(DiscoverGroup group, InterfaceLanguage language);
} // namespace StudioDiscoverViewModel

} // namespace venkal
