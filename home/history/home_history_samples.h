#pragma once

#include "home/history/home_history_list_model.h"

namespace venkal {

// A realistic History for previews and measurements: every tab (dictation, translation, smart
// actions, voice commands, a custom assistant), workflow activities with destinations, and
// entries with the internal timing records.
namespace home_history_samples {

// `entryCount` history entries and `activityCount` activities ending at `newest`, a minute apart.
HomeHistoryList list(int entryCount, int activityCount, const QDateTime& newest, InterfaceLanguage language);

} // namespace home_history_samples

} // namespace venkal
