#pragma once

namespace venkal {

// How adding an item ended. The add itself answers `added`, `invalidConfiguration` or
// `failed`; the other two are the views' words for a paused catalog and a withdrawn item.
enum class DiscoverAddResult { added, catalogPaused, invalidConfiguration, noLongerAvailable, failed };

} // namespace venkal
