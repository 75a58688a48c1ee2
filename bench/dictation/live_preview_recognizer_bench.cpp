// The live preview's recognizer: what the capture queue pays to hand over a chunk while
// recognition is busy (budget 5 us, never waiting), how fast PocketSphinx recognizes a
// minute of speech (target: a real-time factor under 0.5 of one core), and what 100
// recordings leave in memory, with the allocator configured as the program configures it
// (VENKAL_BENCH_DEFAULT_HEAP=1: glibc's defaults): the growth from the 10th recording to the
// 100th (bound: 16 KiB a recording) and the anonymous memory once the decoder was released
// (bound: 4 MiB over the memory before the first recording). Past a bound the case fails.
#include "audio/live-preview/local_live_preview_recognizer.h"
#include "bench/bench_status.h"
#include "platform/fake/scripted_speech_recognition_service.h"
#include "platform/linux/speech/pocket_sphinx_speech_service.h"
#include "platform/system/process/heap_release.h"

#include <QFile>

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace venkal;

void BM_AppendPCMWhileRecognitionIsBusy(benchmark::State& state)
{
    auto service = std::make_shared<ScriptedSpeechRecognitionService>();
    service->setSupportedLocales({ { "en-US", "en-US" } });
    service->setAssetStatus("en-US", SpeechAssetStatus::installed);
    service->holdAnalysis();
    {
        LocalLivePreviewRecognizer recognizer(service, {});
        recognizer.start({ "en-US" }, {}, {}, {});
        const QByteArray chunk(1024 * 2, '\x01');
        for (auto _ : state)
            recognizer.appendPCM(chunk);
        state.counters["pending"] = recognizer.pendingBufferCount();
    }
    service->releaseAnalysis();
}
BENCHMARK(BM_AppendPCMWhileRecognitionIsBusy);

// A minute of espeak-ng speech, 16 kHz mono 16-bit.
QByteArray minuteOfSpeech()
{
    QTemporaryDir dir;
    const QString wav = dir.filePath("speech.wav");
    const QString text = QStringLiteral(
        "Please write this down. The meeting moves to Thursday at three in the afternoon. "
        "Bring the quarterly numbers and the draft of the proposal. We will review the budget, "
        "the hiring plan and the schedule for the next release. Send me a short summary before noon.");
    if (QProcess::execute("espeak-ng", { "-s", "160", "-w", wav, text }) != 0)
        return {};
    QProcess sox;
    sox.start("sox", { wav, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", "-t", "raw", "-" });
    sox.waitForFinished(60000);
    const QByteArray once = sox.readAllStandardOutput();
    if (once.isEmpty())
        return {};
    QByteArray minute;
    while (minute.size() < 60 * 16000 * 2)
        minute += once;
    return minute.left(60 * 16000 * 2);
}

// Feeds everything and finishes; answers the seconds from the first chunk to the end.
double recognizeOnce(const std::shared_ptr<SpeechRecognitionService>& service, const QByteArray& pcm)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    LocalLivePreviewRecognizer recognizer(service, [&](const QString& line) {
        if (line.startsWith("ended") || line.startsWith("unavailable")) {
            std::lock_guard lock(mutex);
            done = true;
            ended.notify_all();
        }
    });
    recognizer.start({ "en-US" }, {}, {}, {});
    const auto start = std::chrono::steady_clock::now();
    for (qsizetype offset = 0; offset < pcm.size(); offset += 2048)
        recognizer.appendPCM(pcm.mid(offset, 2048));
    recognizer.finish();
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return done; });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RecognizeAMinuteOfSpeech(benchmark::State& state)
{
    auto service = std::make_shared<PocketSphinxSpeechService>();
    if (!service->modelFilesPresent()) {
        venkal::bench::failCase("the English PocketSphinx model is not installed");
        return;
    }
    const QByteArray pcm = minuteOfSpeech();
    if (pcm.isEmpty()) {
        venkal::bench::failCase("espeak-ng and sox could not make the speech");
        return;
    }
    // The first run loads the model; the measured runs find it lingering.
    recognizeOnce(service, pcm.left(16000 * 2));
    double seconds = 0;
    for (auto _ : state)
        seconds = recognizeOnce(service, pcm);
    state.counters["real_time_factor"] = seconds / 60.0;
}
BENCHMARK(BM_RecognizeAMinuteOfSpeech)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// This process's anonymous resident memory (RssAnon), KiB.
double anonymousKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

constexpr double kGrowthBoundKiB = 16;
constexpr double kReleasedBoundMiB = 4;

void BM_HundredRecordingsThenRelease(benchmark::State& state)
{
    if (!qEnvironmentVariableIsSet("VENKAL_BENCH_DEFAULT_HEAP"))
        HeapRelease::configure();
    // Held a second after each recording instead of a minute: the recordings follow each other
    // at once, so the decoder stays loaded through them and is released soon after the last.
    auto service = std::make_shared<PocketSphinxSpeechService>(
        PocketSphinxSpeechService::defaultModelRoot(), std::chrono::seconds(1));
    if (!service->modelFilesPresent()) {
        venkal::bench::failCase("the English PocketSphinx model is not installed");
        return;
    }
    const QByteArray pcm = minuteOfSpeech().left(3 * 16000 * 2);
    if (pcm.isEmpty()) {
        venkal::bench::failCase("espeak-ng and sox could not make the speech");
        return;
    }
    constexpr int kRecordings = 100;
    for (auto _ : state) {
        const double before = anonymousKiB();
        double first = 0;
        double tenth = 0;
        for (int recording = 1; recording <= kRecordings; ++recording) {
            recognizeOnce(service, pcm);
            if (recording == 1)
                first = anonymousKiB();
            if (recording == 10)
                tenth = anonymousKiB();
        }
        const double last = anonymousKiB();
        while (PocketSphinxSpeechService::idleDecoderCount() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double released = anonymousKiB();
        const double growth = (last - tenth) / (kRecordings - 10);
        state.counters["anon_before_MiB"] = before / 1024;
        state.counters["anon_first_MiB"] = first / 1024;
        state.counters["anon_last_MiB"] = last / 1024;
        state.counters["growth_KiB_per_recording"] = growth;
        state.counters["released_over_before_MiB"] = (released - before) / 1024;
        // A failed case prints no counters: its message carries the figures.
        const std::string figures = QStringLiteral(" (anonymous MiB: %1 before, %2 after the first, %3 after the last, "
                                                   "%4 released; %5 KiB a recording)")
                                        .arg(before / 1024, 0, 'f', 1)
                                        .arg(first / 1024, 0, 'f', 1)
                                        .arg(last / 1024, 0, 'f', 1)
                                        .arg(released / 1024, 0, 'f', 1)
                                        .arg(growth, 0, 'f', 1)
                                        .toStdString();
        if (growth > kGrowthBoundKiB)
            venkal::bench::failCase(("the memory grew with the recordings past its bound" + figures).c_str());
        else if ((released - before) / 1024 > kReleasedBoundMiB)
            venkal::bench::failCase(("the released decoder left memory resident past its bound" + figures).c_str());
    }
}
BENCHMARK(BM_HundredRecordingsThenRelease)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

VENKAL_BENCHMARK_MAIN();
