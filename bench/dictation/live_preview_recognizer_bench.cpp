// The live preview's recognizer: what the capture queue pays to hand over a chunk while
// recognition is busy (budget 5 us, never waiting), and how fast PocketSphinx recognizes a
// minute of speech (target: a real-time factor under 0.5 of one core).
#include "audio/live-preview/local_live_preview_recognizer.h"
#include "platform/fake/scripted_speech_recognition_service.h"
#include "platform/linux/speech/pocket_sphinx_speech_service.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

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
        state.SkipWithError("the English PocketSphinx model is not installed");
        return;
    }
    const QByteArray pcm = minuteOfSpeech();
    if (pcm.isEmpty()) {
        state.SkipWithError("espeak-ng and sox could not make the speech");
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

} // namespace

BENCHMARK_MAIN();
