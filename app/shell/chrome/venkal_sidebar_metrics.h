#pragma once

#include "ui-kit/animation/animation_curve.h"

namespace venkal {

// The measures the main window folds its sidebar with.
namespace VenkalSidebarMetrics {

// The spring of every fold and unfold: the column width, the row labels' fade and the
// account entry change together along it.
inline constexpr SpringCurve foldAnimation { 0.34, 0.9 };

inline constexpr double expandedWidth = 198.0;
inline constexpr double collapsedWidth = 80.0;

}  // namespace VenkalSidebarMetrics

}  // namespace venkal
