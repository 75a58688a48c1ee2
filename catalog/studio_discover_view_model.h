#pragma once

#include "app/home/discover_state.h"

#include <QSet>
#include <QString>

namespace venkal {

// The small pure rules behind the Discover page and the official item sheets. Holds nothing.
namespace StudioDiscoverViewModel {
// The added items that are usable here: every added one not waiting to be added again
// (switched off or not).
QSet<QString> functionalAddedIDs(const DiscoverState& state);
} // namespace StudioDiscoverViewModel

} // namespace venkal
