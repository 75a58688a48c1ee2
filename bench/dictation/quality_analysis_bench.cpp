// Quality analysis of a four-minute 16 kHz recording; the target is well under 50 ms.
#include "audio/analysis/audio_quality_analyzer.h"
#include "bench/bench_status.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kRecordingRate = 16000;
constexpr int kRecordingSeconds = 240;

bool writeRecording(const QString& path)
{
    std::vector<int16_t> samples(static_cast<size_t>(kRecordingRate) * kRecordingSeconds);
    uint32_t state = 11;
    for (size_t i = 0; i < samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        double sample = static_cast<int>(state >> 16) % 41 - 20;
        if ((i / (kRecordingRate / 4)) % 3 != 0)
            sample += 3000 * std::sin(2 * M_PI * 220 * static_cast<double>(i) / kRecordingRate);
        samples[i] = static_cast<int16_t>(sample);
    }
    SF_INFO info {};
    info.samplerate = kRecordingRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t written = sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(samples.size());
}

void BM_QualityAnalysisFourMinutes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recording.wav"));
    if (!writeRecording(path)) {
        venkal::bench::failCase("could not write the recording");
        return;
    }
    for (auto _ : state) {
        auto estimate = venkal::AudioQualityAnalyzer::analyze(path);
        if (!estimate || !estimate->has_value())
            venkal::bench::failCase("analysis gave no estimate");
        benchmark::DoNotOptimize(estimate);
    }
}
BENCHMARK(BM_QualityAnalysisFourMinutes)->Unit(benchmark::kMillisecond);

}  // namespace

VENKAL_BENCHMARK_MAIN();
