// The dictation pipeline's own work on the critical path, with the network, the token, the
// admission and the recorder's finalisation instant: from the stop request to the upload of a
// 60 s recording (measured and prepared for real), and from the answer to the text handed to
// delivery.

#include "audio/analysis/audio_boundary_trimmer.h"
#include "audio/capture/wav_file_writer.h"
#include "audio/diagnostics/voice_input_audio_diagnostics.h"
#include "bench/bench_status.h"
#include "dictation/pipeline/voice_pipeline_driver.h"
#include "tests/dictation/pipeline/scripted_voice_pipeline_host.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

using venkal::testing::ScriptedVoicePipelineHost;
using BenchClock = std::chrono::steady_clock;

// Measures and prepares the file for real and marks the moment the upload would start and the
// moment the text reaches delivery.
class BenchPipelineHost final : public ScriptedVoicePipelineHost {
public:
    BenchClock::time_point uploadStarted;
    BenchClock::time_point answerArrived;
    BenchClock::time_point handedToDelivery;

    QCoro::Task<venkal::VoiceInputAudioDiagnostics> captureAudioDiagnostics(
        QString filePath, std::optional<venkal::AudioInputDeviceInfo> device) override
    {
        co_return venkal::VoiceInputAudioDiagnostics::capture(filePath, device);
    }
    QCoro::Task<venkal::AudioBoundaryTrimResult> prepareAudio(QString filePath) override
    {
        co_return venkal::AudioBoundaryTrimmer::prepare(filePath);
    }
    QCoro::Task<venkal::Result<venkal::ProcessedCapturedAudioResult, venkal::VoiceRouteError>> processCapturedAudio(
        QString, venkal::RecordingSession, QDateTime, double, venkal::PipelineClientTimingV5) override
    {
        uploadStarted = BenchClock::now();
        ++processCalls;
        answerArrived = BenchClock::now();
        co_return *processed;
    }
    void deliverVoiceResultViaManualCopy(const QString& text, const std::optional<venkal::RecordingSession>& session,
        venkal::ManualCopyReason reason, std::shared_ptr<const venkal::VoiceInsertionProbe> probe) override
    {
        handedToDelivery = BenchClock::now();
        ScriptedVoicePipelineHost::deliverVoiceResultViaManualCopy(text, session, reason, probe);
    }
};

QByteArray sixtySecondsOfSpeechLikePcm()
{
    constexpr int rate = 16000;
    QByteArray pcm(rate * 60 * 2, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < rate * 60; ++i)
        samples[i] = qint16(6000 * std::sin(i * 0.05) * (0.5 + 0.5 * std::sin(i * 0.0003)));
    return pcm;
}

QByteArray sixtySecondsOfSpeechLikeAudio()
{
    const QByteArray pcm = sixtySecondsOfSpeechLikePcm();
    return venkal::WavFileWriter::header(16000, 1, quint32(pcm.size())) + pcm;
}

// The recording as the recorder leaves it: written in 20 ms pieces by the WAV writer, before
// the stop request.
void writeMinuteAsRecorded(const QString& path)
{
    static const QByteArray pcm = sixtySecondsOfSpeechLikePcm();
    QFile::remove(path);
    venkal::WavFileWriter writer;
    writer.open(path);
    constexpr qsizetype piece = 640;
    for (qsizetype at = 0; at < pcm.size(); at += piece)
        writer.write(pcm.mid(at, piece));
    writer.finish();
}

struct BenchRun {
    double stopToUpload = 0;
    double answerToDelivery = 0;
};

BenchRun runOnce(const QString& source, const QString& scratch)
{
    if (source.isEmpty()) {
        writeMinuteAsRecorded(scratch);
    } else {
        QFile::remove(scratch);
        QFile::copy(source, scratch);
    }
    auto host = std::make_shared<BenchPipelineHost>();
    const QUuid taskID = QUuid::createUuid();
    host->taskID = taskID;
    host->instantRecorder = true;
    host->cancellations.registerTask(taskID, host->accountGeneration);
    venkal::RecordingSession session;
    session.id = QUuid::createUuid();
    session.operation = venkal::VoiceCaptureOperation::aiVoiceInput(venkal::WritingStyle::casual);
    session.startedAt = host->clock.addSecs(-60);
    host->currentSession = session;
    host->recordedFile = scratch;
    venkal::ProcessedCapturedAudioResult processed;
    processed.transcript = QStringLiteral("a minute of words");
    processed.output = QStringLiteral("A minute of polished words.");
    processed.resultReadyAt = host->clock;
    host->processed = processed;

    const BenchClock::time_point stopRequested = BenchClock::now();
    QCoro::Task<void> running = venkal::VoicePipelineDriver::run(host, taskID, host->clock, host->uptime, {});
    while (!running.isReady())
        QCoreApplication::processEvents();
    return { std::chrono::duration<double>(host->uploadStarted - stopRequested).count(),
        std::chrono::duration<double>(host->handedToDelivery - host->answerArrived).count() };
}

void BM_StopRequestToUploadOfAMinute(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("minute.wav"));
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    file.write(sixtySecondsOfSpeechLikeAudio());
    file.close();
    for (auto _ : state)
        state.SetIterationTime(runOnce(source, folder.filePath(QStringLiteral("run.wav"))).stopToUpload);
}
BENCHMARK(BM_StopRequestToUploadOfAMinute)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same with the recording as the recorder writes it: its loudness was summed while it was
// written, so the level is not read from the file again.
void BM_StopRequestToUploadOfARecordedMinute(benchmark::State& state)
{
    QTemporaryDir folder;
    for (auto _ : state)
        state.SetIterationTime(runOnce(QString(), folder.filePath(QStringLiteral("run.wav"))).stopToUpload);
}
// The measured time (a fraction of a millisecond) is a hundredth of what an iteration costs
// (writing the minute, the driver's turns): run until the measured time filled the library's
// half second, a repetition took about half a minute. A hundred give a steady median.
BENCHMARK(BM_StopRequestToUploadOfARecordedMinute)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_AnswerToTextHandedToDelivery(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("minute.wav"));
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    file.write(sixtySecondsOfSpeechLikeAudio());
    file.close();
    for (auto _ : state)
        state.SetIterationTime(runOnce(source, folder.filePath(QStringLiteral("run.wav"))).answerToDelivery);
}
// A fixed count: each iteration runs a whole dictation through the pipeline, of which the timed
// part is under a millisecond; the library would otherwise run thousands of them.
BENCHMARK(BM_AnswerToTextHandedToDelivery)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
