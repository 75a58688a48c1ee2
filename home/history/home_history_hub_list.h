#pragma once

#include "home/history/home_history_list_widget.h"

#include <functional>
#include <optional>

namespace venkal {

class AppState;

// The History list over the hub: its entries, the workflow activity and the interface
// language come from the hub and follow its changes; copy, delete, word fix and analytics go
// back to it under `surface`.
namespace home_history_hub_list {

struct Options {
    // The analytics surface of the list's events ("history_detail", "home_dashboard").
    QString surface;
    std::optional<int> limit;
    HomeHistoryCategory initialCategory = HomeHistoryCategory::all;
    HomeHistoryTranslationSubcategory initialTranslationSubcategory = HomeHistoryTranslationSubcategory::all;
    std::function<void(HomeHistoryCategory)> onViewAll;
};

// The list's inputs as the hub holds them now.
HomeHistoryList inputs(AppState& state, const Options& options);
// A list widget kept current with the hub.
HomeHistoryListWidget* make(AppState& state, Options options, QWidget* parent = nullptr);

} // namespace home_history_hub_list

} // namespace venkal
