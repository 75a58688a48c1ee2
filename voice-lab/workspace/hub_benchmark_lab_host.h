#pragma once

#include "voice-lab/workspace/benchmark_lab_model.h"

#include <functional>
#include <memory>

namespace venkal {

class AppState;
class BenchmarkRunFlow;

// The workspace's host over the hub (its flags, settings, provider choice and analytics) and
// the program's benchmark run; `makeCaptureController` makes each visit's corpus controller.
std::shared_ptr<BenchmarkLabHost> makeHubBenchmarkLabHost(AppState& hub, BenchmarkRunFlow& run,
    std::function<std::unique_ptr<VoiceLabCaptureController>()> makeCaptureController);

} // namespace venkal
