#include "tools/uicheck/uicheck_voice_lab_views.h"

#include "app/shell/tarvo_palette.h"
#include "audio/recording/audio_recording_driver.h"
#include "tools/uicheck/uicheck_shell_views.h"
#include "tools/uicheck/uicheck_views.h"
#include "voice-lab/capture/voice_lab_capture_controller.h"
#include "voice-lab/installer/install_preview_sheet_widget.h"
#include "voice-lab/workspace/benchmark_lab_widget.h"
#include "diagnostics/page/diagnostics_page_widget.h"
#include "voice-lab/benchmark/benchmark_run_flow.h"
#include "voice-lab/benchmark/model_benchmark_catalog.h"

#include <qcoro/qcorotask.h>

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace venkal::uicheck {

namespace {

// A prefix holding every entry of the layout, made once for the process.
QString uicheckInstalledPrefix()
{
    static QTemporaryDir prefix;
    static const bool made = [] {
        for (const InstallPreviewEntry& entry : InstallPreviewLayout::entries()) {
            const QString path = prefix.filePath(entry.relativePath);
            if (entry.isFolder()) {
                QDir().mkpath(path);
            } else {
                QDir().mkpath(QFileInfo(path).absolutePath());
                QFile file(path);
                file.open(QIODevice::WriteOnly);
            }
        }
        return true;
    }();
    Q_UNUSED(made);
    return prefix.path();
}

// A microphone whose takes are empty files: the pictures show the controller's states, not sound.
class UicheckTakeDriver final : public AudioRecordingDriver {
public:
    explicit UicheckTakeDriver(QString folder) : m_folder(std::move(folder)) {}
    void setOnInterrupted(InterruptionHandler) override { }
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const override { return uicheckMicrophone(); }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const override { return {}; }
    Result<AudioRecordingStartResult, AudioRecordingFailure> start(
        const std::optional<AudioInputDeviceInfo>&, RealtimePCMSink, const std::function<bool()>&) override
    {
        m_file = m_folder + QStringLiteral("/uicheck-take-%1.wav").arg(++m_starts);
        QFile(m_file).open(QIODevice::WriteOnly);
        return AudioRecordingStartResult { m_file, QDateTime::currentDateTimeUtc(), {} };
    }
    std::optional<QString> stop() override { return std::exchange(m_file, QString()); }
    std::optional<AudioMeterLevels> currentMeterLevels() override { return std::nullopt; }

    static AudioInputDeviceInfo uicheckMicrophone()
    {
        AudioInputDeviceInfo device;
        device.name = QStringLiteral("USB Condenser Microphone");
        device.uid = QStringLiteral("alsa_input.usb-condenser");
        device.sampleRateHz = 48000;
        device.inputChannelCount = 1;
        device.transportType = AudioInputTransportType::usb;
        return device;
    }

private:
    QString m_folder;
    QString m_file;
    int m_starts = 0;
};

// The application as the pictures want it: fixed flags, and runs that never happen.
class UicheckLabHost final : public BenchmarkLabHost {
public:
    UicheckLabHost(InterfaceLanguage language, bool benchmarkRecording, bool withPack)
        : m_language(language)
        , m_benchmarkRecording(benchmarkRecording)
        , m_withPack(withPack)
    {
    }
    InterfaceLanguage language() const override { return m_language; }
    bool isRecording() const override { return false; }
    bool isBusy() const override { return false; }
    bool isBenchmarkRecording() const override { return m_benchmarkRecording; }
    FirebaseCloudSTTProviderOverride providerOverride() const override { return FirebaseCloudSTTProviderOverride::automatic; }
    void setProviderOverride(FirebaseCloudSTTProviderOverride) override { }
    QCoro::Task<bool> startBenchmarkRecording() override
    {
        m_benchmarkRecording = true;
        co_return true;
    }
    void cancelBenchmarkRecording() override { m_benchmarkRecording = false; }
    // The next of the runs queued for the picture, at once.
    QCoro::Task<BenchmarkLiveRun> stopBenchmarkRecordingAndRun(BenchmarkLiveSample, BenchmarkTranscriptionSource,
        BenchmarkSpeechModelProfile, BenchmarkRewriteModelProfile, FirebaseCloudSTTProviderOverride) override
    {
        m_benchmarkRecording = false;
        co_return runs.takeFirst();
    }
    QList<BenchmarkLiveRun> runs;
    void trackBenchmarkResultReviewed(const BenchmarkLiveRun&, bool) override { }
    std::unique_ptr<VoiceLabCaptureController> makeCaptureController() override
    {
        static QTemporaryDir folder;
        VoiceLabCaptureController::Dependencies dependencies;
        dependencies.driver = std::make_shared<UicheckTakeDriver>(folder.path());
        dependencies.inputDeviceSelection = []() -> QCoro::Task<AudioInputDeviceSelection> {
            AudioInputDeviceSelection selection;
            selection.selectedDevice = UicheckTakeDriver::uicheckMicrophone();
            co_return selection;
        };
        dependencies.measure = [](const QString&, const std::optional<AudioInputDeviceInfo>&) {
            VoiceInputAudioDiagnostics measured;
            measured.durationMs = 4820;
            measured.normalizedPeak = 0.42;
            measured.normalizedRMS = 0.061;
            measured.sampleRateHz = 48000;
            measured.channelCount = 1;
            return measured;
        };
        dependencies.revealFolder = [](const QString&) { };
        dependencies.recordingAllowed = [] { return true; };
        if (!m_withPack)
            dependencies.scriptPackPath = []() -> std::optional<QString> { return std::nullopt; };
        dependencies.now = [] { return QDateTime(QDate(2026, 3, 14), QTime(15, 7), Qt::UTC); };
        // A fresh dataset per picture, so each state starts from the same manifest.
        static int pictures = 0;
        return std::make_unique<VoiceLabCaptureController>(
            VoiceLabCorpusStore(folder.filePath(QStringLiteral("corpus-%1").arg(++pictures))), std::move(dependencies));
    }
    void observe(QObject*, std::function<void()>) override { }

private:
    InterfaceLanguage m_language;
    bool m_benchmarkRecording;
    bool m_withPack;
};

BenchmarkLiveRun uicheckRun(const QString& sampleID, double seconds, double errorRate, const QString& transcript, const QString& rewrite,
    int minutesAgo)
{
    BenchmarkLiveRun run;
    for (const BenchmarkLiveSample& sample : ModelBenchmarkCatalog::liveSamples()) {
        if (sample.id == sampleID)
            run.sample = sample;
    }
    run.createdAt = QDateTime(QDate(2026, 3, 14), QTime(15, 7)).addSecs(-60 * minutesAgo);
    run.speechModel = ModelBenchmarkCatalog::firebaseExpressionPolishSpeechModel();
    run.rewriteModel = ModelBenchmarkCatalog::firebaseExpressionPolishRewriteModel();
    run.totalDurationSeconds = seconds;
    run.transcript = transcript;
    run.rewriteOutput = rewrite;
    run.transcriptionMetrics = BenchmarkTranscriptionMetrics { BenchmarkTokenMode::words, 9, 9, qint64(errorRate * 9), errorRate };
    run.rewriteDeltaUnits = -2;
    run.cloudSTTProvider = QStringLiteral("azure_openai");
    run.cloudSTTFallbackUsed = minutesAgo > 0;
    return run;
}

// Three runs of a session, the newest a success: a failed request with the server's answer
// between two scored runs.
void uicheckFillHistory(BenchmarkLabModel& model, UicheckLabHost& host)
{
    BenchmarkLiveRun failed = uicheckRun(QStringLiteral("en-report"), 3.1, 0, QString(), QString(), 4);
    failed.transcript.reset();
    failed.rewriteOutput.reset();
    failed.transcriptionMetrics.reset();
    failed.rewriteDeltaUnits.reset();
    failed.cloudSTTProvider.reset();
    failed.errorMessage = BenchmarkRunFlow::failureMessage(model.language(), QStringLiteral("The server is busy. Try again in a moment."));
    failed.serverErrorDetail = QStringLiteral("HTTP 503 · {\"error\":\"upstream_unavailable\"}");
    host.runs = { uicheckRun(QStringLiteral("en-minimal-pair"), 2.48, 0.111, QStringLiteral("What can I see? You are my best friend."),
                      QStringLiteral("What can I see? You are my best friend."), 9),
        failed,
        uicheckRun(QStringLiteral("zh-meeting"), 1.92, 0.0, QStringLiteral("明天下午三点和产品团队开会，讨论 Q2 路线图。"),
            QStringLiteral("明天下午三点与产品团队开会，讨论 Q2 路线图。"), 0) };
    while (!host.runs.isEmpty()) {
        model.setSampleBinding(host.runs.first().sample.id);
        model.start();
        model.stopAndRun();
    }
}

// The Diagnostics page over a session's worth of figures: both switches on, a sign-in failure,
// two routes with staged runs, one older profile and three failures.
class UicheckDiagnosticsHost final : public DiagnosticsPageHost {
public:
    explicit UicheckDiagnosticsHost(InterfaceLanguage language)
        : m_language(language)
    {
        m_current.successfulRuns = 12;
        m_current.transcriptionRuns = 12;
        m_current.totalTranscriptionSeconds = 14.6;
        m_current.rewriteRuns = 11;
        m_current.totalRewriteSeconds = 9.9;
        m_current.deliveryRuns = 12;
        m_current.totalDeliverySeconds = 2.3;
        m_firebase.stats = m_current;
        m_firebase.stats.successfulRuns = 8;
        m_firebase.stats.deliveryRuns = 0;
        PipelineDiagnosticsProfileStats older;
        older.profile.speechModelName = QStringLiteral("whisper-large-v3");
        older.profile.rewriteModelName = QStringLiteral("gpt-4.1-mini");
        older.profile.rewriteReasoningEffort = QStringLiteral("low");
        older.stats = m_current;
        older.stats.successfulRuns = 4;
        m_comparisons = { older };
        const QDateTime now(QDate(2026, 3, 14), QTime(15, 7, 12));
        AppErrorLogEntry refused { QUuid::createUuid(), now, QStringLiteral("Voice input failed"),
            QStringLiteral("The model is overloaded. Try again in a moment."), QStringLiteral("voice_input"), 500,
            QStringLiteral("{\"error\":\"The model is overloaded.\",\"error_code\":\"model_overloaded\"}"), {}, {}, {}, {} };
        AppErrorLogEntry update = refused;
        update.id = QUuid::createUuid();
        update.recordedAt = now.addSecs(-340);
        update.title = QStringLiteral("Update required");
        update.detail = QStringLiteral("This version is no longer supported. Install the latest version to continue.");
        update.httpStatus = 426;
        update.serverDetail.reset();
        AppErrorLogEntry permission = update;
        permission.id = QUuid::createUuid();
        permission.recordedAt = now.addSecs(-3600);
        permission.title = QStringLiteral("Microphone unavailable");
        permission.detail = QStringLiteral("No input device was found.");
        permission.httpStatus.reset();
        m_entries = { refused, update, permission };
    }
    InterfaceLanguage language() const override { return m_language; }
    bool internalTestMode() const override { return true; }
    bool internalTestUISwitch() const override { return true; }
    QString backendSummary() const override { return QStringLiteral("Backend: test · https://test.venkal.invalid · uid 8f3a…c21"); }
    QString localDataSummary() const override { return QStringLiteral("Local data: test namespace · ~/.local/share/Venkal"); }
    QString analyticsLogPath() const override { return QStringLiteral("~/.local/state/Venkal/analytics.jsonl"); }
    const PipelineDiagnosticsStats& pipelineDiagnostics() const override { return m_current; }
    std::optional<PipelineDiagnosticsProfileStats> firebasePipelineDiagnostics() const override { return m_firebase; }
    QList<PipelineDiagnosticsProfileStats> pipelineDiagnosticsComparisons() const override { return m_comparisons; }
    QList<AppErrorLogEntry> errorLogEntries() const override { return m_entries; }
    void copyLatestErrorLog() override { }
    void clearErrorLogs() override { }
    void copyErrorLogEntry(const QUuid&) override { }
    QString authDebugMessage() const override { return QStringLiteral("sign-in failed: invalid_grant (token expired at 15:02:11)"); }
    void setAuthDebugMessage(const QString&) override { }
    void copyText(const QString&) override { }
    void previewOnboarding() override { }
    void previewInstaller() override { }
    void checkForUpdates(const QString&) override { }
    void presentRequiredUpdatePreview(const QString&) override { }
    void clearRequiredUpdatePreview(const QString&) override { }
    std::optional<WritebackFixtureLaunchResult> fixtureLaunchResult() const override { return WritebackFixtureLaunchResult::unavailable; }
    void launchWritebackFixture() override { }
    void observe(QObject*, std::function<void()>) override { }

private:
    InterfaceLanguage m_language;
    PipelineDiagnosticsStats m_current;
    PipelineDiagnosticsProfileStats m_firebase;
    QList<PipelineDiagnosticsProfileStats> m_comparisons;
    QList<AppErrorLogEntry> m_entries;
};

} // namespace

QStringList voiceLabViewNames()
{
    return { QStringLiteral("installer-preview"), QStringLiteral("installer-preview-missing"), QStringLiteral("voice-lab-corpus"),
        QStringLiteral("voice-lab-corpus-recording"), QStringLiteral("voice-lab-corpus-pending"), QStringLiteral("voice-lab-corpus-no-pack"),
        QStringLiteral("voice-lab-single-run"), QStringLiteral("voice-lab-single-run-empty"), QStringLiteral("voice-lab-single-run-recording"),
        QStringLiteral("diagnostics-page"), QStringLiteral("diagnostics-page-narrow") };
}

void voiceLabView(QWidget* host, const QString& name, const QString& language)
{
    if (name.startsWith(QLatin1String("diagnostics-page"))) {
        auto* page = new DiagnosticsPageWidget(std::make_unique<UicheckDiagnosticsHost>(uicheckLanguage(language)), host);
        // Narrow, the preview lab's buttons wrap to fewer columns.
        page->setFixedWidth(name == QLatin1String("diagnostics-page-narrow") ? 560 : 980);
        addCentredAtItsWidth(host, page);
        return;
    }
    if (name.startsWith(QLatin1String("voice-lab-"))) {
        const bool benchmarkRecording = name == QLatin1String("voice-lab-single-run-recording");
        auto labHost = std::make_shared<UicheckLabHost>(uicheckLanguage(language), benchmarkRecording, name != QLatin1String("voice-lab-corpus-no-pack"));
        auto model = std::make_unique<BenchmarkLabModel>(labHost);
        VoiceLabCaptureController& corpus = model->corpusController();
        if (const std::optional<VoiceLabScript> first = corpus.selectedSample(); first && name.startsWith(QLatin1String("voice-lab-corpus"))) {
            // One saved take, then the next script shown in the state the picture names.
            QCoro::waitFor(corpus.startRecording(*first));
            QCoro::waitFor(corpus.stopRecording(*first));
            QCoro::waitFor(corpus.acceptPendingCapture(*first));
            if (const std::optional<VoiceLabScript> next = corpus.selectedSample()) {
                if (name != QLatin1String("voice-lab-corpus"))
                    QCoro::waitFor(corpus.startRecording(*next));
                if (name == QLatin1String("voice-lab-corpus-pending"))
                    QCoro::waitFor(corpus.stopRecording(*next));
            }
        }
        if (name.startsWith(QLatin1String("voice-lab-single-run"))) {
            model->selectSection(VoiceLabSection::singleRun);
            if (name == QLatin1String("voice-lab-single-run"))
                uicheckFillHistory(*model, *labHost);
        }
        auto* page = new BenchmarkLabWidget(std::move(model), host);
        page->setFixedWidth(980);
        addCentredAtItsWidth(host, page);
        return;
    }
    const QString prefix = name == QLatin1String("installer-preview-missing") ? QStringLiteral("/nonexistent/prefix")
                                                                              : uicheckInstalledPrefix();
    auto* sheet = new InstallPreviewSheetWidget(
        InstallPreviewSheetModel(uicheckLanguage(language), TarvoPalette::shared().mode(), prefix), {}, host);
    sheet->setFixedSize(sheet->sizeHint());
    static_cast<QBoxLayout*>(host->layout())->addWidget(sheet, 0, Qt::AlignHCenter);
}

} // namespace venkal::uicheck
