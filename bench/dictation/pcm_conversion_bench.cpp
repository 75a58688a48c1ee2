// Conversion and writing of captured audio: one second of 48 kHz stereo float input to a
// 16 kHz mono 16-bit WAV file, in the tap's 1024-frame buffers. The counter
// "processing_per_audio_second" is the share of one core that real-time capture costs.

#include "audio/capture/realtime_pcm_writer.h"
#include "bench/bench_status.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

std::vector<float> oneSecondOfStereo()
{
    std::vector<float> samples(48000 * 2);
    for (int f = 0; f < 48000; ++f) {
        samples[size_t(f) * 2] = 0.4f * float(std::sin(2 * M_PI * 440 * f / 48000.0));
        samples[size_t(f) * 2 + 1] = 0.3f * float(std::sin(2 * M_PI * 660 * f / 48000.0));
    }
    return samples;
}

void BM_ConvertAndWriteOneSecond(benchmark::State& state)
{
    const auto input = oneSecondOfStereo();
    const QString path = QDir::temp().filePath(QStringLiteral("venkal-bench-%1.wav").arg(QUuid::createUuid().toString(QUuid::Id128)));
    qint64 sinkBytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto writer = venkal::RealtimePCMWriter::create({ 48000, 2, true }, path,
            [&](const QByteArray& pcm) -> venkal::Result<venkal::Done, venkal::AudioRecordingFailure> {
                sinkBytes += pcm.size();
                return venkal::Done {};
            });
        if (!writer) {
            venkal::bench::failCase("the writer could not be made");
            break;
        }
        for (size_t offset = 0; offset < input.size(); offset += 2048)
            (*writer)->append(input.data() + offset, int(std::min<size_t>(2048, input.size() - offset) / 2));
        (*writer)->finish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sinkBytes);
    // Processing time per second of audio: below 0.01 keeps capture under 1% of one core.
    state.counters["processing_per_audio_second"] = seconds / double(state.iterations());
}
BENCHMARK(BM_ConvertAndWriteOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace

VENKAL_BENCHMARK_MAIN();
