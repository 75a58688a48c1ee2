#include "voice-lab/workspace/benchmark_lab_model.h"

#include "app/localization/interface_locale.h"
#include "app/localization/vocabulary_titles.h"
#include "app/localization/venkal_copy.h"
#include "voice-lab/benchmark/model_benchmark_catalog.h"
#include "voice-lab/capture/voice_lab_capture_controller.h"

#include <QLocale>

namespace venkal {

namespace {

bool hasReferenceText(const BenchmarkLiveSample& sample)
{
    return !sample.referenceText.trimmed().isEmpty();
}

} // namespace

// ---- Sections

const QList<VoiceLabSection>& VoiceLabSections::allCases()
{
    static const QList<VoiceLabSection> cases { VoiceLabSection::corpus, VoiceLabSection::singleRun };
    return cases;
}

QString VoiceLabSections::rawValue(VoiceLabSection section)
{
    return section == VoiceLabSection::corpus ? QStringLiteral("corpus") : QStringLiteral("singleRun");
}

std::optional<VoiceLabSection> VoiceLabSections::fromRawValue(const QString& raw)
{
    for (VoiceLabSection section : allCases()) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

QString VoiceLabSections::title(VoiceLabSection section, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    return section == VoiceLabSection::corpus ? copy.text(QStringLiteral("语料录制"), QStringLiteral("Corpus Capture"))
                                              : copy.text(QStringLiteral("单次测试"), QStringLiteral("Single Run"));
}

// ---- Page

BenchmarkLabModel::BenchmarkLabModel(std::shared_ptr<BenchmarkLabHost> host, QList<BenchmarkLiveSample> samples, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_samples(std::move(samples))
    , m_corpus(m_host->makeCaptureController())
{
    for (const BenchmarkLiveSample& sample : m_samples) {
        if (hasReferenceText(sample)) {
            m_selectedSampleID = sample.id;
            break;
        }
    }
    m_host->observe(this, [this] { Q_EMIT changed(); });
    connect(m_corpus.get(), &VoiceLabCaptureController::changed, this, &BenchmarkLabModel::changed);
}

BenchmarkLabModel::~BenchmarkLabModel()
{
    m_corpus->cancelRecording();
    m_corpus->discardPendingCapture();
}

QList<BenchmarkLiveSample> BenchmarkLabModel::defaultSamples()
{
    return ModelBenchmarkCatalog::liveSamples();
}

QString BenchmarkLabModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(language()).text(chinese, english);
}

void BenchmarkLabModel::selectSection(VoiceLabSection section)
{
    if (!isSectionSwitchEnabled() || section == m_selectedSection)
        return;
    m_selectedSection = section;
    Q_EMIT changed();
}

bool BenchmarkLabModel::isSectionSwitchEnabled() const
{
    return !m_corpus->isRecording() && !m_host->isBenchmarkRecording();
}

QList<BenchmarkLiveSample> BenchmarkLabModel::singleRunSamples() const
{
    QList<BenchmarkLiveSample> offered;
    for (const BenchmarkLiveSample& sample : m_samples) {
        if (hasReferenceText(sample))
            offered.append(sample);
    }
    return offered;
}

std::optional<BenchmarkLiveSample> BenchmarkLabModel::selectedSample() const
{
    if (!m_selectedSampleID)
        return std::nullopt;
    for (const BenchmarkLiveSample& sample : singleRunSamples()) {
        if (sample.id == *m_selectedSampleID)
            return sample;
    }
    return std::nullopt;
}

QString BenchmarkLabModel::sampleBinding() const
{
    if (m_selectedSampleID)
        return *m_selectedSampleID;
    const QList<BenchmarkLiveSample> offered = singleRunSamples();
    return offered.isEmpty() ? QString() : offered.first().id;
}

void BenchmarkLabModel::setSampleBinding(const QString& id)
{
    m_selectedSampleID = id;
    Q_EMIT changed();
}

QStringList BenchmarkLabModel::metaLines(const BenchmarkLiveSample& sample) const
{
    const VenkalCopy copy(language());
    QStringList lines;
    lines.append(copy.templateText(QStringLiteral("输入语言：{0}"), QStringLiteral("Input language: {0}"),
        { title(sample.preferredInputLanguage, language()) }));
    if (hasReferenceText(sample))
        lines.append(copy.templateText(QStringLiteral("参考文本：{0}"), QStringLiteral("Reference: {0}"), { sample.referenceText }));
    else
        lines.append(text(QStringLiteral("参考文本：无，自由输入模式不统计错误率。"),
            QStringLiteral("Reference: none. Free mode does not compute transcription error rate.")));
    lines.append(copy.templateText(QStringLiteral("观察点：{0}"), QStringLiteral("Focus: {0}"), { sample.focusNote }));
    return lines;
}

QList<BenchmarkLabModel::RouteCard> BenchmarkLabModel::routeCards() const
{
    const QString route = text(QStringLiteral("语音输入音频 · Firebase"), QStringLiteral("AI Dictation Audio · Firebase"));
    return {
        { text(QStringLiteral("测试链路"), QStringLiteral("Test route")), route },
        { text(QStringLiteral("接口"), QStringLiteral("Endpoint")), route },
        { text(QStringLiteral("云端转写"), QStringLiteral("Cloud ASR")), std::nullopt },
        { text(QStringLiteral("耗时明细"), QStringLiteral("Timing detail")),
            text(QStringLiteral("仅统计整体总耗时"), QStringLiteral("Overall latency only")) },
    };
}

QList<QPair<FirebaseCloudSTTProviderOverride, QString>> BenchmarkLabModel::providerChoices() const
{
    QList<QPair<FirebaseCloudSTTProviderOverride, QString>> choices;
    for (FirebaseCloudSTTProviderOverride value : FirebaseCloudSTTProviderOverrides::allCases())
        choices.append({ value, FirebaseCloudSTTProviderOverrides::title(value, language()) });
    return choices;
}

BenchmarkLabModel::Buttons BenchmarkLabModel::buttons() const
{
    const bool recording = m_host->isBenchmarkRecording();
    Buttons buttons;
    buttons.startTitle = recording ? text(QStringLiteral("录音中..."), QStringLiteral("Recording..."))
                                   : text(QStringLiteral("开始录音"), QStringLiteral("Start recording"));
    buttons.startEnabled = !m_isRunning && !recording;
    buttons.stopShowsProgress = m_isRunning;
    buttons.stopEnabled = recording && !m_isRunning;
    buttons.cancelShown = recording;
    buttons.clearShown = !m_runHistory.isEmpty();
    return buttons;
}

void BenchmarkLabModel::start()
{
    // The page follows the recording flag only; a refused start says why in the status line.
    [](std::shared_ptr<BenchmarkLabHost> host) -> QCoro::Task<> { co_await host->startBenchmarkRecording(); }(m_host);
}

void BenchmarkLabModel::cancel()
{
    m_host->cancelBenchmarkRecording();
}

void BenchmarkLabModel::stopAndRun()
{
    const std::optional<BenchmarkLiveSample> sample = selectedSample();
    if (!sample)
        return;
    m_isRunning = true;
    Q_EMIT changed();
    runAndStore(this, m_host, *sample, m_transcriptionSource, m_host->providerOverride());
}

QCoro::Task<> BenchmarkLabModel::runAndStore(QPointer<BenchmarkLabModel> self, std::shared_ptr<BenchmarkLabHost> host,
    BenchmarkLiveSample sample, BenchmarkTranscriptionSource source, FirebaseCloudSTTProviderOverride providerOverride)
{
    const BenchmarkSpeechModelProfile speechModel = ModelBenchmarkCatalog::firebaseExpressionPolishSpeechModel();
    const BenchmarkRewriteModelProfile rewriteModel = ModelBenchmarkCatalog::firebaseExpressionPolishRewriteModel();
    QCoro::Task<BenchmarkLiveRun> running = host->stopBenchmarkRecordingAndRun(std::move(sample), source, speechModel, rewriteModel, providerOverride);
    BenchmarkLiveRun run = co_await running;
    // A page left meanwhile has no history to keep the run in.
    if (self)
        self->store(std::move(run));
}

void BenchmarkLabModel::store(BenchmarkLiveRun run)
{
    const bool hasHistory = !m_runHistory.isEmpty();
    m_latestRun = run;
    m_runHistory.prepend(run);
    m_host->trackBenchmarkResultReviewed(run, hasHistory);
    m_isRunning = false;
    Q_EMIT changed();
}

void BenchmarkLabModel::clear()
{
    m_latestRun.reset();
    m_runHistory.clear();
    Q_EMIT changed();
}

// ---- Cards

QString BenchmarkLabModel::duration(double seconds)
{
    return QString::asprintf("%.1fs", seconds);
}

QString BenchmarkLabModel::percentage(double errorRate)
{
    return QString::asprintf("%.1f%%", errorRate * 100.0);
}

QString BenchmarkLabModel::signedUnits(const std::optional<qint64>& units)
{
    if (!units)
        return QStringLiteral("N/A");
    return *units > 0 ? QStringLiteral("+%1").arg(*units) : QString::number(*units);
}

std::optional<QString> BenchmarkLabModel::cloudSTTProviderLabel(const BenchmarkLiveRun& run)
{
    if (!run.cloudSTTProvider || run.cloudSTTProvider->isEmpty())
        return std::nullopt;
    QString label = QStringLiteral("ASR: ") + *run.cloudSTTProvider;
    if (run.cloudSTTFallbackUsed.value_or(false))
        label += QStringLiteral(" \u00B7 fallback");
    return label;
}

QStringList BenchmarkLabModel::resultHeaderPills(const BenchmarkLiveRun& run) const
{
    QStringList pills { text(QStringLiteral("语音输入音频"), QStringLiteral("AI Dictation Audio")),
        text(QStringLiteral("整体接口调用"), QStringLiteral("Single endpoint call")),
        title(run.sample.preferredInputLanguage, language()) };
    if (const std::optional<QString> provider = cloudSTTProviderLabel(run))
        pills.append(*provider);
    return pills;
}

QString BenchmarkLabModel::overallValue(const BenchmarkLiveRun& run) const
{
    return run.totalDurationSeconds ? duration(*run.totalDurationSeconds) : text(QStringLiteral("未完成"), QStringLiteral("N/A"));
}

QString BenchmarkLabModel::errorRateValue(const BenchmarkLiveRun& run) const
{
    return run.transcriptionMetrics ? percentage(run.transcriptionMetrics->errorRate) : QStringLiteral("N/A");
}

QList<BenchmarkLabModel::MetricPill> BenchmarkLabModel::latestMetricPills(const BenchmarkLiveRun& run) const
{
    QList<MetricPill> pills { { text(QStringLiteral("整体耗时"), QStringLiteral("Overall")), overallValue(run) } };
    if (run.transcriptionDurationSeconds)
        pills.append({ text(QStringLiteral("转写耗时"), QStringLiteral("Transcription")), duration(*run.transcriptionDurationSeconds) });
    if (run.rewriteDurationSeconds)
        pills.append({ text(QStringLiteral("润色耗时"), QStringLiteral("Rewrite")), duration(*run.rewriteDurationSeconds) });
    pills.append({ text(QStringLiteral("转写错误率"), QStringLiteral("ASR error")), errorRateValue(run) });
    pills.append({ text(QStringLiteral("润色字 / 词变化"), QStringLiteral("Rewrite delta")), signedUnits(run.rewriteDeltaUnits) });
    return pills;
}

QList<BenchmarkLabModel::MetricPill> BenchmarkLabModel::historyMetricPills(const BenchmarkLiveRun& run) const
{
    QList<MetricPill> pills { { text(QStringLiteral("整体"), QStringLiteral("Overall")), overallValue(run) } };
    if (run.transcriptionDurationSeconds)
        pills.append({ text(QStringLiteral("转写"), QStringLiteral("ASR")), duration(*run.transcriptionDurationSeconds) });
    if (run.rewriteDurationSeconds)
        pills.append({ text(QStringLiteral("润色"), QStringLiteral("Rewrite")), duration(*run.rewriteDurationSeconds) });
    pills.append({ text(QStringLiteral("错误率"), QStringLiteral("Error")), errorRateValue(run) });
    return pills;
}

QString BenchmarkLabModel::historyRouteLine(const BenchmarkLiveRun& run) const
{
    return text(QStringLiteral("语音输入音频"), QStringLiteral("AI Dictation Audio")) + QStringLiteral("  ->  ") + run.rewriteModel.name;
}

QString BenchmarkLabModel::historyTime(const BenchmarkLiveRun& run) const
{
    const QLocale locale = interface_language::displayLocale(language());
    return locale.toString(run.createdAt.toLocalTime().time(), interface_language::timeFormat(locale, false));
}

QString BenchmarkLabModel::resultText(const std::optional<QString>& value) const
{
    return value ? *value : text(QStringLiteral("空结果"), QStringLiteral("Empty output"));
}

} // namespace venkal

#include "moc_benchmark_lab_model.cpp"
