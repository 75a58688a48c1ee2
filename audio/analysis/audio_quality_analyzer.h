#pragma once

#include "audio/analysis/firebase_expression_polish_audio_quality_estimate.h"
#include "audio/recording/recorded_audio_file.h"
#include "platform/system/tasks/result.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace venkal {

// Estimates how clean a finished recording is from at most 8 seconds of it, taken as up
// to 8 equal regions spread evenly over the file and cut into 20 ms windows.
namespace AudioQualityAnalyzer {

using CancellationCheck = std::function<bool()>;

// Fails when the file cannot be opened or a read fails; none when there is nothing to
// analyse or `isCancelled` answers true before a region or a window.
Result<std::optional<FirebaseExpressionPolishAudioQualityEstimate>, AudioFileError>
analyze(const QString& filePath, const CancellationCheck& isCancelled = {});

// Region starts: one at 0 for fewer than two regions, otherwise spread so that the first
// starts at 0 and the last ends at the end of the file.
std::vector<int64_t> sampleRegionStarts(int64_t length, int64_t framesPerRegion, int64_t regionCount);

// The value at a fraction (clamped to 0...1) of an ascending list; 0 for an empty one.
double percentile(const std::vector<double>& ascending, double fraction);

}  // namespace AudioQualityAnalyzer

}  // namespace venkal
