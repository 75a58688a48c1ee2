#pragma once

#include <array>

namespace venkal {

// The level bars of the recording HUD: five thin bars on a 20 x 20 chip that grow with the
// microphone level. Pure measures; the widget paints them.
struct RecordingVisualizerModel {
    static constexpr std::array<double, 5> barWeights { 0.45, 0.72, 1.0, 0.72, 0.45 };
    static constexpr double barWidth = 2;
    static constexpr double barSpacing = 1.4;
    static constexpr double cornerRadius = 4;
    static constexpr double silentHeight = 8;
    static constexpr double maximumHeight = 15;
    // Level changes animate linearly over this time unless reduce motion is on.
    static constexpr double animationSeconds = 0.1;

    // 0 at or below 0.06, 1 at or above 1, a square-root rise between (NaN gives 0).
    static double normalizedLevel(double level);
    static double barHeight(double weight, double level);
    static double barOpacity(double level);
    static std::array<double, 5> barHeights(double level);
    // The width of the row of bars.
    static double rowWidth();
};

} // namespace venkal
