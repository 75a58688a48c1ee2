#include "catalog/studio_discover_view_model.h"

namespace venkal {

QSet<QString> StudioDiscoverViewModel::functionalAddedIDs(const DiscoverState& state)
{
    QSet<QString> ids;
    for (auto item = state.added.cbegin(); item != state.added.cend(); ++item)
        if (!item->needsReAdd)
            ids.insert(item.key());
    return ids;
}

} // namespace venkal
