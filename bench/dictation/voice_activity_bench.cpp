// The voice-activity session over one minute of 16 kHz audio, fed the way the real-time
// writer feeds it. The counter "per_frame" is the cost of one 10 ms frame.
#include "audio/analysis/voice_activity_session.h"
#include "bench/bench_status.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cmath>
#include <cstdint>

namespace {

constexpr int kRate = 16000;
constexpr int kSeconds = 60;
constexpr int kFrames = kSeconds * 100;

// Alternating half-second stretches of low noise and of a voiced-like harmonic tone.
QByteArray minuteOfAudio()
{
    QByteArray bytes;
    bytes.reserve(kRate * kSeconds * 2);
    uint32_t state = 7;
    for (int i = 0; i < kRate * kSeconds; ++i) {
        state = state * 1664525u + 1013904223u;
        double sample = static_cast<int>(state >> 16) % 61 - 30;
        if ((i / (kRate / 2)) % 2 == 1) {
            const double t = static_cast<double>(i) / kRate;
            sample += 4000 * std::sin(2 * M_PI * 180 * t) + 2000 * std::sin(2 * M_PI * 360 * t)
                      + 1000 * std::sin(2 * M_PI * 720 * t);
        }
        const auto value = static_cast<uint16_t>(static_cast<int16_t>(sample));
        bytes.append(static_cast<char>(value & 0xff));
        bytes.append(static_cast<char>(value >> 8));
    }
    return bytes;
}

void BM_VoiceActivitySessionMinute(benchmark::State& state)
{
    const QByteArray audio = minuteOfAudio();
    const auto chunk = static_cast<qsizetype>(state.range(0));
    for (auto _ : state) {
        venkal::VoiceActivitySession session;
        for (qsizetype offset = 0; offset < audio.size(); offset += chunk)
            session.appendPCM(audio.constData() + offset, static_cast<size_t>(std::min(chunk, audio.size() - offset)));
        benchmark::DoNotOptimize(session.idleAction(60.0));
        if (session.processedFrames() != kFrames)
            venkal::bench::failCase("not every frame was classified");
    }
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}
// 3200 bytes is 100 ms, the writer's usual chunk; 641 shows the cost of split samples.
BENCHMARK(BM_VoiceActivitySessionMinute)->Arg(3200)->Arg(641)->Unit(benchmark::kMillisecond);

}  // namespace

VENKAL_BENCHMARK_MAIN();
