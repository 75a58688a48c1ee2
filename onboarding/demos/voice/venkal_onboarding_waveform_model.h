#pragma once

#include <QList>
#include <QtGlobal>

namespace venkal {

// A decorative row of capsule bars that rise and fall like a voice level. Not driven by
// audio: each bar's height is a fixed function of its position and of the wall clock.
struct VenkalOnboardingWaveform {
    // Inputs, in declared order.
    int barCount = 0;
    qreal spacing = 0;
    // The width of every bar, and the height of a bar at rest.
    qreal barWidth = 0;
    // The height of the whole view, and the most a bar reaches.
    qreal maximumHeight = 0;

    // How much bar `index` may swing: 0 at both ends of the row, 1 in the middle.
    qreal envelope(int index) const;
    // The level of bar `index` at `seconds` since 2001-01-01 UTC: between 0.18 and 1.
    static qreal level(int index, double seconds);
    // The height of bar `index` at `seconds`.
    qreal barHeight(int index, double seconds) const;
    // Every bar's height at `seconds` (reduced motion draws them at 0).
    QList<qreal> bars(double seconds) const;
    qreal width() const;
};

} // namespace venkal
