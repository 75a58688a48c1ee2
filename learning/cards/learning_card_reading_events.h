#pragma once

#include "app/analytics/analytics_service.h"

#include <QVariantMap>

namespace venkal {

// A learning card's reading event as analytics sends it: whole numbers as integers, every other
// value as its text.
AnalyticsParameters learningCardReadingParameters(const QVariantMap& parameters);

} // namespace venkal
