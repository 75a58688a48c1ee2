#pragma once

#include "home/dashboard/home_dashboard_view.h"

namespace venkal {

// Realistic dashboards for previews and measurements: `dayCount` days of dictations,
// translations, smart actions and workflow runs ending at `now` (a clock standing there), three
// snippets, about an hour saved and the History's sample rows; or an empty profile.
namespace home_dashboard_samples {

HomeDashboardView profile(InterfaceLanguage language, const QDateTime& now, int dayCount, const QTimeZone& zone);
HomeDashboardView empty(InterfaceLanguage language, const QDateTime& now, const QTimeZone& zone);

} // namespace home_dashboard_samples

} // namespace venkal
