#pragma once

#include "app/home/home_savings_v1.h"

#include <QDateTime>
#include <QMap>

#include <optional>

namespace venkal {

// The time-savings estimate of one window of days, passed to the dashboard unchanged.
struct HomeSavingsSummary {
    // Net seconds saved, never below 0; none while the window holds no run with an estimate.
    std::optional<double> totalSeconds;
    // Per feature; one feature's sum may be negative.
    QMap<HomeTimeSavingsFeature, double> contributions;
    qint64 coveredRuns = 0;
    qint64 uncoveredRuns = 0;
    std::optional<QDateTime> coverageStart;
    bool storageAvailable = false;

    static HomeSavingsSummary empty() { return {}; }
    bool operator==(const HomeSavingsSummary&) const = default;
};

} // namespace venkal
