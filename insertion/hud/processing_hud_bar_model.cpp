#include "insertion/hud/processing_hud_bar_model.h"

#include <algorithm>
#include <cmath>

namespace venkal {

double ProcessingHUDBarModel::resolvedProgress(const QDateTime& now) const
{
    if (progressOverride) {
        const double fixed = *progressOverride;
        if (std::isnan(fixed))
            return 0;
        return std::clamp(fixed, 0.0, 1.0);
    }
    double t = progressStartedAt.isValid() ? progressStartedAt.msecsTo(now) / 1000.0 : 0.0;
    t = std::max(t, 0.0);
    const double fast = 0.08 + 0.72 * (1 - std::exp(-t / 0.42));
    const double slow = t < 1.2 ? 0.0 : 0.15 * (1 - std::exp(-(t - 1.2) / 6.5));
    return std::min(fast + slow, curveCeiling);
}

double ProcessingHUDBarModel::fillWidth(double progress, double trackWidth)
{
    const double clamped = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    if (clamped <= 0)
        return 0;
    return std::max<double>(trackWidth * clamped, minimumFillWidth);
}

} // namespace venkal
