#include "insertion/hud/recording_visualizer_model.h"

#include <algorithm>
#include <cmath>

namespace venkal {

double RecordingVisualizerModel::normalizedLevel(double level)
{
    const double quotient = (level - 0.06) / 0.94;
    if (!(quotient > 0))
        return 0;
    return std::sqrt(std::min(quotient, 1.0));
}

double RecordingVisualizerModel::barHeight(double weight, double level)
{
    return std::min(maximumHeight, (weight * 5.5 + 1.5) * normalizedLevel(level) + silentHeight);
}

double RecordingVisualizerModel::barOpacity(double level)
{
    return 0.84 + 0.16 * normalizedLevel(level);
}

std::array<double, 5> RecordingVisualizerModel::barHeights(double level)
{
    std::array<double, 5> heights {};
    for (std::size_t i = 0; i < barWeights.size(); ++i)
        heights[i] = barHeight(barWeights[i], level);
    return heights;
}

double RecordingVisualizerModel::rowWidth()
{
    return barWeights.size() * barWidth + (barWeights.size() - 1) * barSpacing;
}

} // namespace venkal
