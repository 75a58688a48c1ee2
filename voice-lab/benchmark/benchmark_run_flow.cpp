#include "voice-lab/benchmark/benchmark_run_flow.h"

#include "account/admission/broker/agent_runtime_admission.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_recording_state.h"
#include "app/localization/venkal_copy.h"
#include "audio/recording/audio_recorder.h"
#include "dictation/polish/request/firebase_expression_polish_user_profile.h"
#include "dictation/polish/response/benchmark_service_error_detail.h"
#include "voice-lab/benchmark/benchmark_quality_evaluator.h"
#include "voice-lab/benchmark/model_benchmark_catalog.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

qint64 benchmarkTextUnits(const ExpressionTextMetrics::Breakdown& breakdown)
{
    return breakdown.cjkUnitCount + breakdown.wordCount;
}

// The run of an early return: the caller's profiles, the sample and the reason, nothing else.
BenchmarkLiveRun refusedBenchmarkRun(const BenchmarkLiveSample& sample, BenchmarkTranscriptionSource source,
    const BenchmarkSpeechModelProfile& speechModel, const BenchmarkRewriteModelProfile& rewriteModel, QString reason)
{
    BenchmarkLiveRun run;
    run.sample = sample;
    run.transcriptionSource = source;
    run.speechModel = speechModel;
    run.rewriteModel = rewriteModel;
    run.errorMessage = std::move(reason);
    return run;
}

CaughtError benchmarkCaughtError(const VoiceRouteError& error, InterfaceLanguage language)
{
    if (error.backendError())
        return CaughtError(*error.backendError());
    if (error.identityError())
        return CaughtError(*error.identityError());
    if (error.admissionError())
        return CaughtError(*error.admissionError());
    return CaughtError(PlatformErrorDescription { error.message(language) });
}

} // namespace

BenchmarkRunFlow::BenchmarkRunFlow(std::unique_ptr<BenchmarkRunHost> host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

BenchmarkRunFlow::~BenchmarkRunFlow()
{
    *m_alive = false;
}

QString BenchmarkRunFlow::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(m_host->language()).text(chinese, english);
}

QString BenchmarkRunFlow::failureMessage(InterfaceLanguage language, const QString& errorMessage)
{
    // The sentence in the interface language (its own catalog row: a text holding the error's
    // message would match no row whole), an empty line, then the message.
    return VenkalCopy(language).text(QStringLiteral("当前失败发生在语音输入接口调用阶段。"),
               QStringLiteral("The failure happened while calling the AI Dictation endpoint."))
        + QStringLiteral("\n\n") + errorMessage;
}

QCoro::Task<bool> BenchmarkRunFlow::startBenchmarkRecording()
{
    BenchmarkRunHost& host = *m_host;
    HubRecordingState& recording = host.recording();
    if (!host.internalTestBuild()) {
        host.setStatusMessage(text(QStringLiteral("Voice Lab 仅在内部测试版本中可用。"),
            QStringLiteral("Voice Lab is available only in the internal test build.")));
        co_return false;
    }
    if (host.mainPipelineBusy()) {
        host.setStatusMessage(text(QStringLiteral("主流程正在录音或处理中，暂时不能开始 Voice Lab 单次测试。"),
            QStringLiteral("The main pipeline is busy. A Voice Lab single run cannot start right now.")));
        co_return false;
    }
    if (recording.isBenchmarkRecording())
        co_return true;
    AudioRecorder* recorder = host.benchmarkRecorder();
    if (!recorder || recording.benchmarkStartupID() || recorder->lifecycleState() != AudioRecorder::LifecycleState::idle)
        co_return false;

    const QUuid startID = QUuid::createUuid();
    const std::optional<QString> startNamespace = host.dataNamespace();
    recording.setBenchmarkStartupID(startID);
    const std::shared_ptr<bool> alive = m_alive;
    const auto current = [&] {
        return *alive && recording.benchmarkStartupID() == startID && host.dataNamespace() == startNamespace;
    };
    const auto endStart = [&] {
        if (*alive && recording.benchmarkStartupID() == startID)
            recording.setBenchmarkStartupID(std::nullopt);
    };

    host.quietOtherVoices();
    const AudioInputDeviceSelection selection = co_await host.inputDeviceSelection();
    if (!current()) {
        endStart();
        co_return false;
    }
    const std::optional<AudioInputDeviceInfo> device
        = selection.shouldSwitchSystemDefault ? selection.selectedDevice : std::nullopt;
    QCoro::Task<AudioRecorder::StartResult> starting = recorder->start(device);
    const AudioRecorder::StartResult started = co_await std::move(starting);
    if (!*alive)
        co_return false;
    if (!started) {
        if (recording.benchmarkStartupID() == startID && !started.error().isCancellation()) {
            const AudioRecordingFailure& failure = started.error();
            const CaughtError caught = failure.kind() == AudioRecordingFailure::Kind::recorder && failure.recorderError()
                ? CaughtError(*failure.recorderError())
                : CaughtError(PlatformErrorDescription { failure.message().isEmpty()
                        ? QStringLiteral("The recording could not start.")
                        : failure.message() });
            host.setStatusMessage(host.localizedErrorMessage(caught));
        }
        endStart();
        co_return false;
    }
    if (!current()) {
        recorder->cancel();
        endStart();
        co_return false;
    }
    recording.setIsBenchmarkRecording(true);
    host.setStatusMessage(text(QStringLiteral("Voice Lab 录音已开始。请按样本文本朗读，结束后点击停止并测试。"),
        QStringLiteral("Voice Lab recording started. Read the sample aloud, then stop and test.")));
    endStart();
    co_return true;
}

void BenchmarkRunFlow::cancelBenchmarkRecording()
{
    HubRecordingState& recording = m_host->recording();
    if (!recording.isBenchmarkRecording() && !recording.benchmarkStartupID())
        return;
    recording.setBenchmarkStartupID(std::nullopt);
    if (AudioRecorder* recorder = m_host->benchmarkRecorder())
        recorder->cancel();
    recording.setIsBenchmarkRecording(false);
    m_host->setStatusMessage(text(QStringLiteral("已取消本次 Voice Lab 录音。"), QStringLiteral("Voice Lab recording cancelled.")));
}

QCoro::Task<BenchmarkLiveRun> BenchmarkRunFlow::stopBenchmarkRecordingAndRun(BenchmarkLiveSample sample,
    BenchmarkTranscriptionSource source, BenchmarkSpeechModelProfile speechModel,
    BenchmarkRewriteModelProfile rewriteModel, FirebaseCloudSTTProviderOverride providerOverride)
{
    BenchmarkRunHost& host = *m_host;
    HubRecordingState& recording = host.recording();
    const auto refused = [&](const QString& chinese, const QString& english) {
        return refusedBenchmarkRun(sample, source, speechModel, rewriteModel, text(chinese, english));
    };
    if (!host.internalTestBuild())
        co_return refused(QStringLiteral("Voice Lab 仅在内部测试版本中可用。"),
            QStringLiteral("Voice Lab is available only in the internal test build."));
    AudioRecorder* recorder = host.benchmarkRecorder();
    if (!recording.isBenchmarkRecording() || !recorder)
        co_return refused(QStringLiteral("还没有开始录音。"), QStringLiteral("Recording has not started."));

    recording.setIsBenchmarkRecording(false);
    const std::optional<QString> stopNamespace = host.dataNamespace();
    const QUuid stopGeneration = recording.audioAccountGeneration();
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<QString>> stopping = recorder->stop();
    const std::optional<QString> file = co_await std::move(stopping);
    if (!*alive) {
        if (file)
            QFile::remove(*file);
        co_return refusedBenchmarkRun(sample, source, speechModel, rewriteModel,
            QStringLiteral("Voice Lab recording cancelled."));
    }
    if (host.dataNamespace() != stopNamespace || recording.audioAccountGeneration() != stopGeneration) {
        if (file)
            QFile::remove(*file);
        co_return refused(QStringLiteral("已取消本次 Voice Lab 录音。"), QStringLiteral("Voice Lab recording cancelled."));
    }
    if (!file)
        co_return refused(QStringLiteral("没有采集到音频文件。"), QStringLiteral("No audio file was captured."));

    host.setStatusMessage(text(QStringLiteral("Voice Lab 单次测试中..."), QStringLiteral("Running Voice Lab single test...")));
    const QDateTime startedAt = host.now();
    host.logEvent(QStringLiteral("benchmark_started"),
        { { QStringLiteral("sample_id"), sample.id },
            { QStringLiteral("transcription_source"), BenchmarkTranscriptionSources::rawValue(source) },
            { QStringLiteral("speech_model"), speechModel.name }, { QStringLiteral("rewrite_model"), rewriteModel.name } });
    QCoro::Task<AudioBoundaryTrimResult> preparing = host.prepareRecording(*file);
    const AudioBoundaryTrimResult prepared = co_await std::move(preparing);
    if (!*alive) {
        prepared.cleanup();
        QFile::remove(*file);
        co_return refusedBenchmarkRun(sample, source, speechModel, rewriteModel,
            QStringLiteral("Voice Lab recording cancelled."));
    }
    const FirebaseCloudSTTProviderOverride sent
        = host.internalTestMode() ? providerOverride : FirebaseCloudSTTProviderOverride::automatic;
    QCoro::Task<BenchmarkLiveRun> running = runRequest(prepared.processedFilePath, sample, startedAt, sent);
    BenchmarkLiveRun run = co_await std::move(running);
    prepared.cleanup();
    QFile::remove(*file);
    co_return run;
}

QCoro::Task<BenchmarkLiveRun> BenchmarkRunFlow::runRequest(
    QString audioPath, BenchmarkLiveSample sample, QDateTime startedAt, FirebaseCloudSTTProviderOverride providerOverride)
{
    BenchmarkRunHost& host = *m_host;
    const std::shared_ptr<bool> alive = m_alive;
    BenchmarkLiveRun run;
    run.sample = sample;
    run.transcriptionSource = BenchmarkTranscriptionSource::firebaseExpressionPolish;
    run.speechModel = ModelBenchmarkCatalog::firebaseExpressionPolishSpeechModel();
    run.rewriteModel = ModelBenchmarkCatalog::firebaseExpressionPolishRewriteModel();
    const auto elapsed = [&] { return std::max(0.0, double(startedAt.msecsTo(host.now())) / 1000.0); };
    const auto fail = [&](const CaughtError& error, std::optional<QString> serverDetail) {
        host.setStatusMessage(text(QStringLiteral("Benchmark 接口调用失败。"), QStringLiteral("Benchmark endpoint request failed.")));
        run.totalDurationSeconds = elapsed();
        run.errorMessage = failureMessage(host.language(), host.localizedErrorMessage(error));
        run.serverErrorDetail = std::move(serverDetail);
        run.createdAt = QDateTime::currentDateTimeUtc();
        host.trackBenchmarkCompleted({ run.sample.id, run.totalDurationSeconds, run.errorMessage });
        return run;
    };

    QCoro::Task<Result<QString, VoiceRouteError>> fetching = host.currentIDToken();
    const Result<QString, VoiceRouteError> token = co_await std::move(fetching);
    if (!*alive)
        co_return run;
    if (!token) {
        const std::optional<FirebaseBuiltinAgentServiceError>& backend = token.error().backendError();
        co_return fail(benchmarkCaughtError(token.error(), host.language()),
            backend ? benchmarkServiceErrorDetail(*backend) : std::nullopt);
    }
    QCoro::Task<std::optional<FirebaseExpressionPolishAudioQualityEstimate>> estimating = host.audioQualityEstimate(audioPath);
    const std::optional<FirebaseExpressionPolishAudioQualityEstimate> estimate = co_await std::move(estimating);
    if (!*alive)
        co_return run;

    FirebaseExpressionPolishV2Request request;
    request.filePath = audioPath;
    request.mode = FirebaseExpressionPolishMode::lite;
    const FirebaseExpressionPolishUserProfile profile(
        host.protectedTerms(sample.preferredInputLanguage, 20), host.personalDictionaryEntries());
    if (!profile.personalTerms.isEmpty())
        request.userProfile = profile;
    request.outputPolicy = FirebaseExpressionPolishOutputPolicy::preserveSource;
    request.promptConfiguration = FirebaseAgentPromptConfiguration::builtIn();
    request.audioQualityEstimate = estimate;
    request.debugSTTProviderOverride = providerOverride;
    request.resultUsage = FirebaseExpressionPolishResultUsage::userVisible;
    request.timeoutInterval = 90;
    request.requestID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    request.inlineAdmission = host.agentRuntimeAdmission();
    if (request.inlineAdmission)
        request.admissionGeneration = request.inlineAdmission->identityGeneration();
    request.idToken = *token;
    QCoro::Task<FirebaseExpressionPolishV2Service::PolishResult> polishing = host.polishAudio(std::move(request));
    const FirebaseExpressionPolishV2Service::PolishResult polished = co_await std::move(polishing);
    if (!*alive)
        co_return run;
    if (!polished)
        co_return fail(benchmarkCaughtError(voiceRouteError(polished.error()), host.language()),
            benchmarkServiceErrorDetail(polished.error()));

    const FirebaseExpressionPolishV2Result& result = *polished;
    const QString output = host.protectLeadingRewriteTermsIfNeeded(result.result, result.transcript);
    run.transcript = result.transcript;
    run.transcriptionMetrics
        = BenchmarkQualityEvaluator::transcriptionMetrics(sample.referenceText, result.transcript, sample.tokenMode);
    run.rewriteOutput = output;
    run.rewriteBreakdown = ExpressionTextMetrics::breakdown(output);
    run.rewriteDeltaUnits
        = benchmarkTextUnits(*run.rewriteBreakdown) - benchmarkTextUnits(ExpressionTextMetrics::breakdown(result.transcript));
    if (result.cloudSTT) {
        run.cloudSTTProvider = result.cloudSTT->provider;
        run.cloudSTTModel = result.cloudSTT->model;
        run.cloudSTTFallbackUsed = result.cloudSTT->fallbackUsed;
        run.cloudSTTFallbackReason = result.cloudSTT->fallbackReason;
    }
    host.setStatusMessage(text(QStringLiteral("Benchmark 测试已完成。"), QStringLiteral("Benchmark finished.")));
    run.totalDurationSeconds = elapsed();
    run.createdAt = QDateTime::currentDateTimeUtc();
    host.trackBenchmarkCompleted({ run.sample.id, run.totalDurationSeconds, run.errorMessage });
    co_return run;
}

} // namespace venkal

#include "moc_benchmark_run_flow.cpp"
