#include "voice-lab/benchmark/benchmark_run_flow.h"

#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_recording_state.h"
#include "audio/recording/audio_recorder.h"
#include "audio/recording/audio_recording_driver.h"
#include "diagnostics/telemetry/diagnostics_service.h"
#include "tests/support/runner/test_wait.h"
#include "voice-lab/benchmark/model_benchmark_catalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <mutex>

namespace venkal {
namespace {

using testing::resultOf;

class BenchmarkScriptedDriver final : public AudioRecordingDriver {
public:
    explicit BenchmarkScriptedDriver(QString folder) : m_folder(std::move(folder)) {}
    void setOnInterrupted(InterruptionHandler) override { }
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const override { return std::nullopt; }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const override { return {}; }
    Result<AudioRecordingStartResult, AudioRecordingFailure> start(
        const std::optional<AudioInputDeviceInfo>&, RealtimePCMSink, const std::function<bool()>&) override
    {
        std::lock_guard guard(m_lock);
        m_file = m_folder + QStringLiteral("/benchmark-%1.wav").arg(++m_count);
        QFile file(m_file);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF-benchmark");
        return AudioRecordingStartResult { m_file, QDateTime::currentDateTimeUtc(), {} };
    }
    std::optional<QString> stop() override
    {
        std::lock_guard guard(m_lock);
        if (m_file.isEmpty())
            return std::nullopt;
        return std::exchange(m_file, QString());
    }
    std::optional<AudioMeterLevels> currentMeterLevels() override { return std::nullopt; }

private:
    QString m_folder;
    std::mutex m_lock;
    QString m_file;
    int m_count = 0;
};

// The application as the benchmark sees it; every answer is the test's.
class ScriptedBenchmarkHost final : public BenchmarkRunHost {
public:
    explicit ScriptedBenchmarkHost(const QString& folder)
        : recorder(std::make_shared<BenchmarkScriptedDriver>(folder))
        , m_folder(folder)
    {
    }

    bool internalTestBuild() const override { return gateOpen; }
    bool internalTestMode() const override { return gateOpen; }
    bool mainPipelineBusy() const override { return pipelineBusy; }
    AudioRecorder* benchmarkRecorder() override { return &recorder; }
    HubRecordingState& recording() override { return recordingState; }
    std::optional<QString> dataNamespace() const override { return accountNamespace; }
    InterfaceLanguage language() const override { return interfaceLanguage; }
    void setStatusMessage(const QString& message) override { statuses.append(message); }
    void quietOtherVoices() override { ++quieted; }
    QCoro::Task<AudioInputDeviceSelection> inputDeviceSelection() override
    {
        if (duringSelection)
            duringSelection();
        co_return AudioInputDeviceSelection {};
    }
    QCoro::Task<AudioBoundaryTrimResult> prepareRecording(QString filePath) override
    {
        // A processed copy the result owns, as a trim that cut something gives.
        AudioBoundaryTrimResult result;
        result.sourceFilePath = filePath;
        result.processedFilePath = m_folder + QStringLiteral("/processed.wav");
        QFile::copy(filePath, result.processedFilePath);
        result.ownsProcessedFile = true;
        processedPath = result.processedFilePath;
        co_return result;
    }
    QCoro::Task<std::optional<FirebaseExpressionPolishAudioQualityEstimate>> audioQualityEstimate(QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<Result<QString, VoiceRouteError>> currentIDToken() override { co_return QStringLiteral("token"); }
    QStringList protectedTerms(ExpressionInputLanguage, int limit) override
    {
        termLimit = limit;
        return {};
    }
    QList<PersonalDictionaryEntry> personalDictionaryEntries() const override { return {}; }
    AgentRuntimeAdmission* agentRuntimeAdmission() override { return nullptr; }
    QCoro::Task<FirebaseExpressionPolishV2Service::PolishResult> polishAudio(FirebaseExpressionPolishV2Request request) override
    {
        requests.append(request);
        uploadedExisted = QFileInfo::exists(request.filePath);
        if (polishFailure)
            co_return Unexpected { *polishFailure };
        FirebaseExpressionPolishV2Result result;
        result.transcript = transcript;
        result.result = transcript + QStringLiteral(" polished");
        co_return result;
    }
    QString protectLeadingRewriteTermsIfNeeded(const QString& text, const QString&) const override { return text; }
    QString localizedErrorMessage(const CaughtError& error) override
    {
        caught.append(error);
        return QStringLiteral("the server refused");
    }
    void logEvent(const QString& name, const QVariantMap& parameters) override { events.append({ name, parameters }); }
    void trackBenchmarkCompleted(const AnalyticsBenchmarkRunFacts& run) override { completed.append(run); }
    QDateTime now() const override { return clock; }

    bool gateOpen = true;
    bool pipelineBusy = false;
    std::optional<QString> accountNamespace = QStringLiteral("uid-1");
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    HubRecordingState recordingState;
    AudioRecorder recorder;
    QStringList statuses;
    int quieted = 0;
    std::function<void()> duringSelection;
    QString transcript = QStringLiteral("What can I see? You are my best friend.");
    std::optional<FirebaseExpressionPolishFailure> polishFailure;
    QList<FirebaseExpressionPolishV2Request> requests;
    bool uploadedExisted = false;
    QString processedPath;
    int termLimit = 0;
    QList<CaughtError> caught;
    QList<std::pair<QString, QVariantMap>> events;
    QList<AnalyticsBenchmarkRunFacts> completed;
    QDateTime clock = QDateTime(QDate(2026, 12, 28), QTime(12, 0), QTimeZone::utc());

private:
    QString m_folder;
};

class BenchmarkRunFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto host = std::make_unique<ScriptedBenchmarkHost>(m_dir.path());
        m_host = host.get();
        m_flow = std::make_unique<BenchmarkRunFlow>(std::move(host));
    }

    BenchmarkLiveSample minimalPair() const
    {
        for (const BenchmarkLiveSample& sample : ModelBenchmarkCatalog::liveSamples()) {
            if (sample.id == QStringLiteral("en-minimal-pair"))
                return sample;
        }
        return {};
    }

    BenchmarkLiveRun stopAndRun(const BenchmarkLiveSample& sample)
    {
        return resultOf(m_flow->stopBenchmarkRecordingAndRun(sample, BenchmarkTranscriptionSource::firebaseExpressionPolish,
            ModelBenchmarkCatalog::firebaseExpressionPolishSpeechModel(),
            ModelBenchmarkCatalog::firebaseExpressionPolishRewriteModel(), FirebaseCloudSTTProviderOverride::elevenLabs));
    }

    QStringList filesLeft() const { return QDir(m_dir.path()).entryList(QDir::Files); }

    QTemporaryDir m_dir;
    ScriptedBenchmarkHost* m_host = nullptr;
    std::unique_ptr<BenchmarkRunFlow> m_flow;
};

TEST_F(BenchmarkRunFlowTest, GateBusyAndASecondStart)
{
    m_host->gateOpen = false;
    EXPECT_FALSE(resultOf(m_flow->startBenchmarkRecording()));
    EXPECT_EQ(m_host->statuses.last(), QStringLiteral("Voice Lab is available only in the internal test build."));
    EXPECT_EQ(stopAndRun(minimalPair()).errorMessage, QStringLiteral("Voice Lab is available only in the internal test build."));
    m_host->gateOpen = true;
    m_host->pipelineBusy = true;
    EXPECT_FALSE(resultOf(m_flow->startBenchmarkRecording()));
    EXPECT_EQ(m_host->statuses.last(), QStringLiteral("The main pipeline is busy. A Voice Lab single run cannot start right now."));
    EXPECT_EQ(m_host->recorder.lifecycleState(), AudioRecorder::LifecycleState::idle);
    m_host->pipelineBusy = false;

    // Stopping before any start: refused, no event.
    const BenchmarkLiveRun early = stopAndRun(minimalPair());
    EXPECT_EQ(early.errorMessage, QStringLiteral("Recording has not started."));
    EXPECT_FALSE(early.totalDurationSeconds);
    EXPECT_TRUE(m_host->events.isEmpty());

    // A second start while the first waits for its device: false, no message.
    m_host->duringSelection = [this] {
        m_host->duringSelection = nullptr;
        const qsizetype before = m_host->statuses.size();
        EXPECT_FALSE(resultOf(m_flow->startBenchmarkRecording()));
        EXPECT_EQ(m_host->statuses.size(), before);
    };
    EXPECT_TRUE(resultOf(m_flow->startBenchmarkRecording()));
    EXPECT_TRUE(m_host->recordingState.isBenchmarkRecording());
    EXPECT_FALSE(m_host->recordingState.benchmarkStartupID());
    EXPECT_EQ(m_host->quieted, 1);
    const qsizetype statuses = m_host->statuses.size();
    EXPECT_TRUE(resultOf(m_flow->startBenchmarkRecording())) << "already recording";
    EXPECT_EQ(m_host->statuses.size(), statuses);

    m_flow->cancelBenchmarkRecording();
    EXPECT_FALSE(m_host->recordingState.isBenchmarkRecording());
    EXPECT_EQ(m_host->statuses.last(), QStringLiteral("Voice Lab recording cancelled."));
    ASSERT_TRUE(testing::waitUntil([&] { return m_host->recorder.lifecycleState() == AudioRecorder::LifecycleState::idle; }));
    EXPECT_TRUE(filesLeft().isEmpty());
    m_flow->cancelBenchmarkRecording();
    EXPECT_EQ(m_host->statuses.size(), statuses + 1) << "nothing to cancel: no message";
}

TEST_F(BenchmarkRunFlowTest, AnAccountChangeWhileStartingOrStoppingLeavesNoRecordingAndNoFile)
{
    // The account change reaches a running recording through the diagnostics service.
    DiagnosticsService diagnostics;
    diagnostics.cancelBenchmarkRecording();
    diagnostics.setBenchmarkRecordingCanceller([this] { m_flow->cancelBenchmarkRecording(); });
    ASSERT_TRUE(resultOf(m_flow->startBenchmarkRecording()));
    diagnostics.cancelBenchmarkRecording();
    EXPECT_FALSE(m_host->recordingState.isBenchmarkRecording());
    ASSERT_TRUE(testing::waitUntil([&] { return m_host->recorder.lifecycleState() == AudioRecorder::LifecycleState::idle; }));
    EXPECT_TRUE(filesLeft().isEmpty());

    // The namespace moves while the start waits: stale, the recorder is never started.
    m_host->duringSelection = [this] { m_host->accountNamespace = QStringLiteral("uid-2"); };
    EXPECT_FALSE(resultOf(m_flow->startBenchmarkRecording()));
    EXPECT_FALSE(m_host->recordingState.isBenchmarkRecording());
    EXPECT_FALSE(m_host->recordingState.benchmarkStartupID());
    m_host->duringSelection = nullptr;

    // The generation moves while the recorder stops: the file is deleted.
    ASSERT_TRUE(resultOf(m_flow->startBenchmarkRecording()));
    QCoro::Task<BenchmarkLiveRun> running = m_flow->stopBenchmarkRecordingAndRun(minimalPair(),
        BenchmarkTranscriptionSource::firebaseExpressionPolish, ModelBenchmarkCatalog::firebaseExpressionPolishSpeechModel(),
        ModelBenchmarkCatalog::firebaseExpressionPolishRewriteModel(), FirebaseCloudSTTProviderOverride::automatic);
    m_host->recordingState.replaceAudioAccountGeneration();
    const BenchmarkLiveRun run = resultOf(std::move(running));
    EXPECT_EQ(run.errorMessage, QStringLiteral("Voice Lab recording cancelled."));
    EXPECT_TRUE(m_host->requests.isEmpty());
    EXPECT_TRUE(m_host->events.isEmpty());
    EXPECT_TRUE(m_host->completed.isEmpty());
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(BenchmarkRunFlowTest, ACompletedRunIsScoredAndLeavesNoFile)
{
    ASSERT_TRUE(resultOf(m_flow->startBenchmarkRecording()));
    const BenchmarkLiveRun run = stopAndRun(minimalPair());
    ASSERT_TRUE(run.succeeded()) << run.errorMessage->toStdString();
    EXPECT_FALSE(m_host->recordingState.isBenchmarkRecording());
    ASSERT_TRUE(run.transcriptionMetrics);
    EXPECT_EQ(run.transcriptionMetrics->editDistance, 1);
    EXPECT_NEAR(run.transcriptionMetrics->errorRate, 0.111, 0.001);
    EXPECT_EQ(run.rewriteOutput, QStringLiteral("What can I see? You are my best friend. polished"));
    EXPECT_EQ(run.rewriteDeltaUnits, 1);
    EXPECT_EQ(run.speechModel, ModelBenchmarkCatalog::firebaseExpressionPolishSpeechModel());
    EXPECT_EQ(run.totalDurationSeconds, 0.0) << "the clock did not move";
    EXPECT_EQ(m_host->statuses.last(), QStringLiteral("Benchmark finished."));

    ASSERT_EQ(m_host->requests.size(), 1);
    const FirebaseExpressionPolishV2Request& request = m_host->requests.first();
    EXPECT_TRUE(m_host->uploadedExisted);
    EXPECT_EQ(request.filePath, m_host->processedPath);
    EXPECT_EQ(request.mode, FirebaseExpressionPolishMode::lite);
    EXPECT_EQ(request.debugSTTProviderOverride, FirebaseCloudSTTProviderOverride::elevenLabs);
    EXPECT_EQ(request.timeoutInterval, 90);
    EXPECT_FALSE(request.userProfile) << "no terms: no profile";
    EXPECT_EQ(m_host->termLimit, 20);
    EXPECT_EQ(request.requestID, request.requestID.toLower());

    ASSERT_EQ(m_host->events.size(), 1);
    EXPECT_EQ(m_host->events.first().first, QStringLiteral("benchmark_started"));
    EXPECT_EQ(m_host->events.first().second.value(QStringLiteral("sample_id")), QStringLiteral("en-minimal-pair"));
    EXPECT_EQ(m_host->events.first().second.value(QStringLiteral("transcription_source")), QStringLiteral("firebaseExpressionPolish"));
    ASSERT_EQ(m_host->completed.size(), 1);
    EXPECT_FALSE(m_host->completed.first().errorMessage);
    EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(QLatin1Char(' ')).toStdString();
}

TEST_F(BenchmarkRunFlowTest, AFailedRequestCarriesTheServersDetailAndItsErrorForTheUpdateCheck)
{
    m_host->polishFailure = FirebaseExpressionPolishFailure::serviceError(FirebaseBuiltinAgentServiceError::serverError(
        FirebaseBuiltinAgentServiceKind::expressionPolish, 426, QStringLiteral("Upgrade required"), QStringLiteral("  too old  ")));
    ASSERT_TRUE(resultOf(m_flow->startBenchmarkRecording()));
    m_host->interfaceLanguage = InterfaceLanguage::chinese;
    const BenchmarkLiveRun run = stopAndRun(minimalPair());
    ASSERT_FALSE(run.succeeded());
    EXPECT_EQ(run.errorMessage, QStringLiteral("当前失败发生在语音输入接口调用阶段。\n\nthe server refused"));
    EXPECT_EQ(run.serverErrorDetail, QStringLiteral("too old"));
    EXPECT_TRUE(run.totalDurationSeconds);
    EXPECT_FALSE(run.transcript);
    EXPECT_EQ(m_host->statuses.last(), QStringLiteral("Benchmark 接口调用失败。"));
    // The server's own error reaches the message lookup, which applies the update verdict.
    ASSERT_EQ(m_host->caught.size(), 1);
    ASSERT_TRUE(m_host->caught.first().as<FirebaseBuiltinAgentServiceError>() != nullptr);
    EXPECT_EQ(m_host->caught.first().as<FirebaseBuiltinAgentServiceError>()->server()->statusCode, 426);
    ASSERT_EQ(m_host->completed.size(), 1);
    EXPECT_TRUE(m_host->completed.first().errorMessage);
    EXPECT_TRUE(filesLeft().isEmpty());
}

} // namespace
} // namespace venkal
