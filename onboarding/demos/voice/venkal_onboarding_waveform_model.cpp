#include "onboarding/demos/voice/venkal_onboarding_waveform_model.h"

#include <algorithm>
#include <cmath>

namespace venkal {

qreal VenkalOnboardingWaveform::envelope(int index) const
{
    const qreal span = std::max(1, barCount - 1);
    return std::pow(std::max(0.0, 1.0 - 2.0 * std::abs(qreal(index) / span - 0.5)), 0.65);
}

qreal VenkalOnboardingWaveform::level(int index, double seconds)
{
    // Two sines travelling opposite ways along the row.
    return 0.18 + 0.82 * (1.0 + 0.65 * std::sin(4.4 * seconds - 0.55 * index) + 0.35 * std::sin(2.1 * seconds + 0.21 * index)) / 2.0;
}

qreal VenkalOnboardingWaveform::barHeight(int index, double seconds) const
{
    return barWidth + (maximumHeight - barWidth) * envelope(index) * level(index, seconds);
}

QList<qreal> VenkalOnboardingWaveform::bars(double seconds) const
{
    QList<qreal> heights;
    for (int index = 0; index < barCount; ++index)
        heights.append(barHeight(index, seconds));
    return heights;
}

qreal VenkalOnboardingWaveform::width() const
{
    return barCount <= 0 ? 0 : barCount * barWidth + (barCount - 1) * spacing;
}

} // namespace venkal
