#include "voice-lab/workspace/benchmark_lab_model.h"
#include "voice-lab/workspace/benchmark_lab_widget.h"
#include "voice-lab/workspace/voice_lab_corpus_model.h"
#include "voice-lab/workspace/voice_lab_corpus_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-lab/voice_lab_test_doubles.h"
#include "voice-lab/benchmark/model_benchmark_catalog.h"
#include "voice-lab/capture/voice_lab_capture_controller.h"
#include "voice-lab/corpus/voice_lab_corpus_records.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using testing::waitUntil;

// The application as the workspace sees it: flags the test sets, a benchmark start that
// records at once, a run the test releases, and a corpus controller over a scripted microphone.
class ScriptedLabHost final : public BenchmarkLabHost {
public:
    struct Call {
        BenchmarkLiveSample sample;
        FirebaseCloudSTTProviderOverride providerOverride;
    };

    explicit ScriptedLabHost(QString folder, bool withPack = true)
        : m_folder(std::move(folder))
        , m_driver(std::make_shared<CorpusScriptedDriver>(m_folder))
    {
        if (withPack) {
            QFile file(packPath());
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            VoiceLabScript first { QStringLiteral("zh-one"), VoiceLabScriptLanguage::chinese, QStringLiteral("c"), QStringLiteral("First"),
                QStringLiteral("读这一句"), QStringLiteral("读这一句"),
                { QStringLiteral("a_b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f_g_h"), QStringLiteral("i"), QStringLiteral("j") },
                { QStringLiteral("3 点"), QStringLiteral("Venkal") }, {} };
            VoiceLabScript second = first;
            second.id = QStringLiteral("zh-two");
            second.riskTags.clear();
            second.protectedFacts = { QStringLiteral("only") };
            VoiceLabScript english = first;
            english.id = QStringLiteral("en-one");
            english.language = VoiceLabScriptLanguage::english;
            file.write(VoiceLabCorpusCoding::encode(VoiceLabScriptPack { QStringLiteral("s"), QStringLiteral("core"), QStringLiteral("v1"),
                QStringLiteral("Core"), { first, second, english } }));
        }
    }

    QString packPath() const { return m_folder + QStringLiteral("/pack.json"); }

    InterfaceLanguage language() const override { return interfaceLanguage; }
    bool isRecording() const override { return recording; }
    bool isBusy() const override { return busy; }
    bool isBenchmarkRecording() const override { return benchmarkRecording; }
    FirebaseCloudSTTProviderOverride providerOverride() const override { return provider; }
    void setProviderOverride(FirebaseCloudSTTProviderOverride value) override
    {
        provider = value;
        notify();
    }
    QCoro::Task<bool> startBenchmarkRecording() override
    {
        ++starts;
        benchmarkRecording = true;
        notify();
        co_return true;
    }
    void cancelBenchmarkRecording() override
    {
        ++cancels;
        benchmarkRecording = false;
        notify();
    }
    QCoro::Task<BenchmarkLiveRun> stopBenchmarkRecordingAndRun(BenchmarkLiveSample sample, BenchmarkTranscriptionSource,
        BenchmarkSpeechModelProfile speechModel, BenchmarkRewriteModelProfile rewriteModel, FirebaseCloudSTTProviderOverride providerOverride) override
    {
        calls.append({ sample, providerOverride });
        benchmarkRecording = false;
        notify();
        auto gate = m_gate;
        while (holdRuns && !*gate) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(2);
            co_await timer;
        }
        BenchmarkLiveRun run;
        run.sample = sample;
        run.speechModel = speechModel;
        run.rewriteModel = rewriteModel;
        run.totalDurationSeconds = 1.25;
        if (nextFails)
            run.errorMessage = QStringLiteral("failed");
        else
            run.transcript = QStringLiteral("transcript");
        co_return run;
    }
    void releaseRuns() { *m_gate = true; }
    void trackBenchmarkResultReviewed(const BenchmarkLiveRun& run, bool hasHistory) override
    {
        reviewed.append({ run.id, hasHistory });
    }
    std::unique_ptr<VoiceLabCaptureController> makeCaptureController() override
    {
        VoiceLabCaptureController::Dependencies dependencies;
        dependencies.driver = m_driver;
        dependencies.inputDeviceSelection = []() -> QCoro::Task<AudioInputDeviceSelection> { co_return AudioInputDeviceSelection {}; };
        dependencies.measure = [](const QString&, const std::optional<AudioInputDeviceInfo>&) {
            VoiceInputAudioDiagnostics measured;
            measured.durationMs = 1234;
            measured.normalizedPeak = 0.5;
            measured.normalizedRMS = 0.1;
            measured.sampleRateHz = 16000;
            measured.channelCount = 1;
            return measured;
        };
        dependencies.playback = playback;
        dependencies.revealFolder = [](const QString&) { };
        dependencies.recordingAllowed = [] { return true; };
        dependencies.scriptPackPath = [this]() -> std::optional<QString> { return packPath(); };
        return std::make_unique<VoiceLabCaptureController>(VoiceLabCorpusStore(m_folder + QStringLiteral("/corpus")), std::move(dependencies));
    }
    void observe(QObject* context, std::function<void()> changed) override { m_observers.append({ context, std::move(changed) }); }
    void notify()
    {
        for (const auto& [context, changed] : m_observers) {
            if (context)
                changed();
        }
    }

    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    bool recording = false;
    bool busy = false;
    bool benchmarkRecording = false;
    bool holdRuns = false;
    bool nextFails = false;
    FirebaseCloudSTTProviderOverride provider = FirebaseCloudSTTProviderOverride::automatic;
    int starts = 0;
    int cancels = 0;
    QList<Call> calls;
    QList<QPair<QUuid, bool>> reviewed;
    std::shared_ptr<RecordingTakePlayback> playback = std::make_shared<RecordingTakePlayback>();

private:
    QString m_folder;
    std::shared_ptr<CorpusScriptedDriver> m_driver;
    std::shared_ptr<bool> m_gate = std::make_shared<bool>(false);
    QList<QPair<QPointer<QObject>, std::function<void()>>> m_observers;
};

class BenchmarkLabWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_host = std::make_shared<ScriptedLabHost>(m_dir.path());
    }

    std::unique_ptr<BenchmarkLabModel> makeModel(QList<BenchmarkLiveSample> samples = BenchmarkLabModel::defaultSamples())
    {
        return std::make_unique<BenchmarkLabModel>(m_host, std::move(samples));
    }

    static BenchmarkLiveSample sample(const QString& id, const QString& reference)
    {
        BenchmarkLiveSample made;
        made.id = id;
        made.title = id;
        made.referenceText = reference;
        made.focusNote = QStringLiteral("focus");
        made.preferredInputLanguage = ExpressionInputLanguage::english;
        return made;
    }

    void runOnce(BenchmarkLabModel& model)
    {
        model.start();
        ASSERT_TRUE(waitUntil([&] { return m_host->benchmarkRecording; }));
        model.stopAndRun();
        ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    }

    QTemporaryDir m_dir;
    std::shared_ptr<ScriptedLabHost> m_host;
};

TEST(VoiceLabSectionVocabulary, RawValuesAndTitles)
{
    EXPECT_EQ(VoiceLabSections::allCases(), (QList<VoiceLabSection> { VoiceLabSection::corpus, VoiceLabSection::singleRun }));
    EXPECT_EQ(VoiceLabSections::fromRawValue(QStringLiteral("singleRun")), VoiceLabSection::singleRun);
    EXPECT_EQ(VoiceLabSections::fromRawValue(QStringLiteral("corpus")), VoiceLabSection::corpus);
    EXPECT_FALSE(VoiceLabSections::fromRawValue(QStringLiteral("single_run")));
    EXPECT_EQ(VoiceLabSections::title(VoiceLabSection::singleRun, InterfaceLanguage::english), QStringLiteral("Single Run"));
    EXPECT_EQ(VoiceLabSections::title(VoiceLabSection::singleRun, InterfaceLanguage::chinese), QStringLiteral("单次测试"));
    EXPECT_EQ(VoiceLabSections::title(VoiceLabSection::corpus, InterfaceLanguage::chinese), QStringLiteral("语料录制"));
}

TEST_F(BenchmarkLabWorkspaceTest, OpensOnCorpusWithTheFirstScoredSampleAndSeventeenOffered)
{
    auto model = makeModel();
    EXPECT_EQ(model->selectedSection(), VoiceLabSection::corpus);
    EXPECT_EQ(model->selectedSampleID(), QStringLiteral("zh-meeting"));
    const QList<BenchmarkLiveSample> offered = model->singleRunSamples();
    ASSERT_EQ(offered.size(), 17);
    EXPECT_EQ(offered.first().id, QStringLiteral("zh-meeting"));
    EXPECT_TRUE(std::none_of(offered.cbegin(), offered.cend(), [](const auto& s) { return s.id == QStringLiteral("freeform"); }));
    EXPECT_FALSE(model->latestRun());
    EXPECT_TRUE(model->runHistory().isEmpty());
    const auto cards = model->routeCards();
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0].value, cards[1].value);
    EXPECT_FALSE(cards[2].value);
}

TEST_F(BenchmarkLabWorkspaceTest, WithoutScoredSamplesNothingIsSelectedAndStopDoesNothing)
{
    auto model = makeModel({ sample(QStringLiteral("free"), QStringLiteral(" \n")) });
    EXPECT_FALSE(model->selectedSampleID());
    EXPECT_EQ(model->sampleBinding(), QString());
    EXPECT_FALSE(model->selectedSample());
    model->start();
    ASSERT_TRUE(waitUntil([&] { return m_host->benchmarkRecording; }));
    model->stopAndRun();
    EXPECT_FALSE(model->isRunning());
    EXPECT_TRUE(m_host->calls.isEmpty());
    EXPECT_TRUE(m_host->benchmarkRecording);
}

TEST_F(BenchmarkLabWorkspaceTest, MetaLinesKeepTheReferenceAsStoredAndNameFreeMode)
{
    auto model = makeModel();
    EXPECT_EQ(model->metaLines(sample(QStringLiteral("a"), QStringLiteral("  spaced "))),
        (QStringList { QStringLiteral("Input language: English"), QStringLiteral("Reference:   spaced "), QStringLiteral("Focus: focus") }));
    EXPECT_EQ(model->metaLines(sample(QStringLiteral("b"), QStringLiteral(" \n\t")))[1],
        QStringLiteral("Reference: none. Free mode does not compute transcription error rate."));
}

TEST_F(BenchmarkLabWorkspaceTest, ButtonsFollowTheRecordingAndTheRun)
{
    auto model = makeModel();
    m_host->holdRuns = true;
    const auto idle = model->buttons();
    EXPECT_EQ(idle.startTitle, QStringLiteral("Start recording"));
    EXPECT_TRUE(idle.startEnabled);
    EXPECT_FALSE(idle.stopEnabled);
    EXPECT_FALSE(idle.cancelShown);
    EXPECT_FALSE(idle.clearShown);

    model->start();
    ASSERT_TRUE(waitUntil([&] { return m_host->benchmarkRecording; }));
    const auto recording = model->buttons();
    EXPECT_EQ(recording.startTitle, QStringLiteral("Recording..."));
    EXPECT_FALSE(recording.startEnabled);
    EXPECT_TRUE(recording.stopEnabled);
    EXPECT_TRUE(recording.cancelShown);
    EXPECT_FALSE(model->isSectionSwitchEnabled());

    model->stopAndRun();
    const auto running = model->buttons();
    EXPECT_EQ(running.startTitle, QStringLiteral("Start recording"));
    EXPECT_FALSE(running.startEnabled);
    EXPECT_TRUE(running.stopShowsProgress);
    EXPECT_FALSE(running.stopEnabled);
    EXPECT_FALSE(running.cancelShown);
    // A run in flight does not lock the switch.
    EXPECT_TRUE(model->isSectionSwitchEnabled());
    m_host->releaseRuns();
    ASSERT_TRUE(waitUntil([&] { return !model->isRunning(); }));
    EXPECT_TRUE(model->buttons().clearShown);
}

TEST_F(BenchmarkLabWorkspaceTest, RunsGoNewestFirstAndReportWhetherHistoryExisted)
{
    auto model = makeModel();
    runOnce(*model);
    model->setSampleBinding(QStringLiteral("en-report"));
    m_host->nextFails = true;
    runOnce(*model);
    ASSERT_EQ(model->runHistory().size(), 2);
    EXPECT_EQ(model->runHistory()[0].sample.id, QStringLiteral("en-report"));
    EXPECT_FALSE(model->runHistory()[0].succeeded());
    EXPECT_EQ(model->latestRun()->id, model->runHistory()[0].id);
    ASSERT_EQ(m_host->reviewed.size(), 2);
    EXPECT_FALSE(m_host->reviewed[0].second);
    EXPECT_TRUE(m_host->reviewed[1].second);
    EXPECT_EQ(m_host->calls[0].sample.id, QStringLiteral("zh-meeting"));
    EXPECT_EQ(m_host->calls[0].sample.id, model->runHistory()[1].sample.id);
}

TEST_F(BenchmarkLabWorkspaceTest, ClearDuringARunLeavesOnlyThatRunReportedWithoutHistory)
{
    auto model = makeModel();
    runOnce(*model);
    m_host->holdRuns = true;
    m_host->provider = FirebaseCloudSTTProviderOverride::elevenLabs;
    model->start();
    ASSERT_TRUE(waitUntil([&] { return m_host->benchmarkRecording; }));
    // The sample picked while recording is the one the run uses.
    model->setSampleBinding(QStringLiteral("en-report"));
    model->stopAndRun();
    model->clear();
    EXPECT_TRUE(model->runHistory().isEmpty());
    EXPECT_FALSE(model->latestRun());
    m_host->releaseRuns();
    ASSERT_TRUE(waitUntil([&] { return !model->isRunning(); }));
    ASSERT_EQ(model->runHistory().size(), 1);
    EXPECT_EQ(model->runHistory()[0].sample.id, QStringLiteral("en-report"));
    EXPECT_FALSE(m_host->reviewed.last().second);
    EXPECT_EQ(m_host->calls.last().providerOverride, FirebaseCloudSTTProviderOverride::elevenLabs);
}

TEST_F(BenchmarkLabWorkspaceTest, CancelAddsNothingAndAHundredRunsAreAllKept)
{
    auto model = makeModel();
    model->start();
    ASSERT_TRUE(waitUntil([&] { return m_host->benchmarkRecording; }));
    model->cancel();
    EXPECT_EQ(m_host->cancels, 1);
    EXPECT_TRUE(model->runHistory().isEmpty());
    for (int run = 0; run < 100; ++run)
        runOnce(*model);
    EXPECT_EQ(model->runHistory().size(), 100);
}

TEST_F(BenchmarkLabWorkspaceTest, LeavingThePageEndsTheCorpusTakeAndLetsARunFinish)
{
    auto model = makeModel();
    VoiceLabCaptureController& controller = model->corpusController();
    const std::optional<VoiceLabScript> script = controller.selectedSample();
    ASSERT_TRUE(script);
    resultOf(controller.startRecording(*script));
    ASSERT_TRUE(controller.isRecording());
    EXPECT_FALSE(model->isSectionSwitchEnabled());
    model->selectSection(VoiceLabSection::singleRun);
    EXPECT_EQ(model->selectedSection(), VoiceLabSection::corpus);
    const QString takes = m_dir.path();
    m_host->holdRuns = true;
    model->start();
    ASSERT_TRUE(waitUntil([&] { return m_host->benchmarkRecording; }));
    model->stopAndRun();
    model.reset();
    // The cancelled take's file goes (the recorder deletes it off the GUI thread); the
    // benchmark's run still ends and nothing is kept.
    EXPECT_TRUE(waitUntil([&] { return QDir(takes).entryList({ QStringLiteral("take-*.wav") }, QDir::Files).isEmpty(); }));
    m_host->releaseRuns();
    ASSERT_TRUE(waitUntil([&] { return m_host->calls.size() == 1; }));
    EXPECT_TRUE(m_host->reviewed.isEmpty());
}

TEST(BenchmarkLabCards, ValueFormats)
{
    EXPECT_EQ(BenchmarkLabModel::duration(59.96), QStringLiteral("60.0s"));
    EXPECT_EQ(BenchmarkLabModel::duration(0.04), QStringLiteral("0.0s"));
    EXPECT_EQ(BenchmarkLabModel::duration(2.345), QStringLiteral("2.3s"));
    EXPECT_EQ(BenchmarkLabModel::percentage(0.12345), QStringLiteral("12.3%"));
    EXPECT_EQ(BenchmarkLabModel::percentage(1.5), QStringLiteral("150.0%"));
    EXPECT_EQ(BenchmarkLabModel::signedUnits(5), QStringLiteral("+5"));
    EXPECT_EQ(BenchmarkLabModel::signedUnits(0), QStringLiteral("0"));
    EXPECT_EQ(BenchmarkLabModel::signedUnits(-3), QStringLiteral("-3"));
    EXPECT_EQ(BenchmarkLabModel::signedUnits(std::nullopt), QStringLiteral("N/A"));
    const struct {
        std::optional<QString> provider;
        std::optional<bool> fallback;
        std::optional<QString> label;
    } providers[] = {
        { QStringLiteral("azure"), true, QStringLiteral("ASR: azure \u00B7 fallback") },
        { QStringLiteral("azure"), false, QStringLiteral("ASR: azure") },
        { QStringLiteral("azure"), std::nullopt, QStringLiteral("ASR: azure") },
        { QString(), true, std::nullopt },
        { std::nullopt, true, std::nullopt },
    };
    for (const auto& row : providers) {
        BenchmarkLiveRun run;
        run.cloudSTTProvider = row.provider;
        run.cloudSTTFallbackUsed = row.fallback;
        EXPECT_EQ(BenchmarkLabModel::cloudSTTProviderLabel(run), row.label);
    }
}

TEST_F(BenchmarkLabWorkspaceTest, MetricPillsOfBothCards)
{
    auto model = makeModel();
    BenchmarkLiveRun full;
    full.totalDurationSeconds = 2.345;
    full.transcriptionDurationSeconds = 1.0;
    full.rewriteDurationSeconds = 0.5;
    full.transcriptionMetrics = BenchmarkTranscriptionMetrics { BenchmarkTokenMode::words, 12, 12, 1, 0.0833 };
    full.rewriteDeltaUnits = 12;
    using Pill = BenchmarkLabModel::MetricPill;
    EXPECT_EQ(model->latestMetricPills(full),
        (QList<Pill> { { QStringLiteral("Overall"), QStringLiteral("2.3s") }, { QStringLiteral("Transcription"), QStringLiteral("1.0s") },
            { QStringLiteral("Rewrite"), QStringLiteral("0.5s") }, { QStringLiteral("ASR error"), QStringLiteral("8.3%") },
            { QStringLiteral("Rewrite delta"), QStringLiteral("+12") } }));
    EXPECT_EQ(model->historyMetricPills(full),
        (QList<Pill> { { QStringLiteral("Overall"), QStringLiteral("2.3s") }, { QStringLiteral("ASR"), QStringLiteral("1.0s") },
            { QStringLiteral("Rewrite"), QStringLiteral("0.5s") }, { QStringLiteral("Error"), QStringLiteral("8.3%") } }));
    BenchmarkLiveRun refused;
    refused.errorMessage = QStringLiteral("Recording has not started.");
    EXPECT_EQ(model->historyMetricPills(refused),
        (QList<Pill> { { QStringLiteral("Overall"), QStringLiteral("N/A") }, { QStringLiteral("Error"), QStringLiteral("N/A") } }));
    m_host->interfaceLanguage = InterfaceLanguage::chinese;
    EXPECT_EQ(model->historyMetricPills(refused),
        (QList<Pill> { { QStringLiteral("整体"), QStringLiteral("未完成") }, { QStringLiteral("错误率"), QStringLiteral("N/A") } }));
    EXPECT_EQ(model->resultText(std::nullopt), QStringLiteral("空结果"));
    EXPECT_EQ(model->resultText(QString()), QString());
}

TEST_F(BenchmarkLabWorkspaceTest, PageWidgetSwitchesSectionsAndShowsTheHistory)
{
    auto owned = makeModel();
    BenchmarkLabModel* model = owned.get();
    BenchmarkLabWidget page(std::move(owned));
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("voice-lab-corpus")));
    auto* singleRun = page.findChild<QAbstractButton*>(QStringLiteral("voice-lab-section-singleRun"));
    ASSERT_TRUE(singleRun);
    singleRun->click();
    ASSERT_TRUE(waitUntil([&] { return page.findChild<QWidget*>(QStringLiteral("benchmark-single-run")) != nullptr; }));
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("benchmark-sample-card")));
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("benchmark-history-card")));
    runOnce(*model);
    runOnce(*model);
    ASSERT_TRUE(waitUntil([&] { return page.findChildren<QWidget*>(QStringLiteral("benchmark-history-card")).size() == 2; }));
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("benchmark-latest-card")));
    auto* clear = page.findChild<QAbstractButton*>(QStringLiteral("benchmark-clear"));
    ASSERT_TRUE(clear);
    clear->click();
    ASSERT_TRUE(waitUntil([&] { return page.findChildren<QWidget*>(QStringLiteral("benchmark-history-card")).isEmpty(); }));
    // While a benchmark recording runs the switch is locked.
    page.findChild<QAbstractButton*>(QStringLiteral("benchmark-start"))->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* switcher = page.findChild<QWidget*>(QStringLiteral("voice-lab-section-switch"));
        return switcher && !switcher->isEnabled() && page.findChild<QAbstractButton*>(QStringLiteral("benchmark-cancel"));
    }));
}

// ---- Corpus page

class VoiceLabCorpusPageTest : public BenchmarkLabWorkspaceTest { };

TEST_F(VoiceLabCorpusPageTest, TilesPillsChipsAndFacts)
{
    auto lab = makeModel();
    VoiceLabCorpusModel corpus(lab->host(), lab->corpusController());
    const auto tiles = corpus.languageTiles();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0].countText(), QStringLiteral("0/2"));
    EXPECT_TRUE(tiles[0].selected);
    EXPECT_EQ(tiles[2].countText(), QStringLiteral("0/0"));
    EXPECT_EQ(tiles[2].progressTotal(), 1);
    const VoiceLabScript shown = *lab->corpusController().selectedSample();
    EXPECT_EQ(VoiceLabCorpusModel::riskChips(shown),
        (QStringList { QStringLiteral("a b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f g h") }));
    EXPECT_EQ(corpus.protectedFactsLine(shown), QStringLiteral("Protected facts: 3 点 \u00B7 Venkal"));
    const auto pills = corpus.statusPills(shown);
    EXPECT_EQ(pills[0].text, QStringLiteral("Not recorded"));
    EXPECT_EQ(pills[1].text, QStringLiteral("0 takes"));
    m_host->interfaceLanguage = InterfaceLanguage::chinese;
    EXPECT_EQ(corpus.statusPills(shown)[1].text, QStringLiteral("0 个 take"));
}

TEST_F(VoiceLabCorpusPageTest, ControlsFollowTheTakeFromRecordToAccept)
{
    auto lab = makeModel();
    VoiceLabCaptureController& controller = lab->corpusController();
    VoiceLabCorpusModel corpus(lab->host(), controller);
    const VoiceLabScript shown = *controller.selectedSample();
    using Action = VoiceLabCorpusModel::ButtonAction;
    const auto actions = [&] {
        QList<Action> listed;
        for (const auto& button : corpus.buttons(shown))
            listed.append(button.action);
        return listed;
    };
    EXPECT_EQ(actions(), (QList<Action> { Action::record }));
    m_host->busy = true;
    EXPECT_FALSE(corpus.buttons(shown)[0].enabled);
    m_host->busy = false;
    resultOf(controller.startRecording(shown));
    EXPECT_EQ(actions(), (QList<Action> { Action::stop, Action::cancel }));
    resultOf(controller.stopRecording(shown));
    EXPECT_EQ(actions(), (QList<Action> { Action::togglePlayback, Action::accept, Action::retake }));
    EXPECT_EQ(corpus.statusMetrics(shown),
        (QList<VoiceLabCorpusModel::Metric> { { QStringLiteral("Duration"), QStringLiteral("1.2s") }, { QStringLiteral("Peak"), QStringLiteral("-6.0 dB") },
            { QStringLiteral("RMS"), QStringLiteral("-20.0 dB") }, { QStringLiteral("Format"), QStringLiteral("16000 Hz \u00B7 1 ch") },
            { QStringLiteral("Device"), QStringLiteral("\u2014") } }));
    // Another script shown: the pending take is not its own.
    VoiceLabScript other = shown;
    other.id = QStringLiteral("zh-two");
    EXPECT_EQ(corpus.buttons(other).first().action, Action::record);
    resultOf(controller.acceptPendingCapture(shown));
    ASSERT_TRUE(controller.latestTake(shown.id));
    const auto again = corpus.buttons(shown);
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0].title, QStringLiteral("Record another take"));
    EXPECT_EQ(again[1].action, Action::playSaved);
    m_host->benchmarkRecording = true;
    EXPECT_FALSE(corpus.buttons(shown)[0].enabled);
    EXPECT_TRUE(corpus.buttons(shown)[1].enabled);
    EXPECT_EQ(corpus.statusMetrics(shown).size(), 4);
    EXPECT_EQ(corpus.languageTiles()[0].countText(), QStringLiteral("1/2"));
}

TEST_F(VoiceLabCorpusPageTest, ChoosingAScriptDiscardsThePendingTake)
{
    auto lab = makeModel();
    VoiceLabCaptureController& controller = lab->corpusController();
    VoiceLabCorpusModel corpus(lab->host(), controller);
    const VoiceLabScript shown = *controller.selectedSample();
    resultOf(controller.startRecording(shown));
    resultOf(controller.stopRecording(shown));
    ASSERT_TRUE(controller.pendingCapture());
    const QString file = controller.pendingCapture()->filePath;
    corpus.setSampleBinding(shown.id);
    EXPECT_FALSE(controller.pendingCapture());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(corpus.sampleBinding(), shown.id);
}

TEST(VoiceLabCorpusFormats, DurationsLevelsAndFormats)
{
    const QString dash(QChar(0x2014));
    EXPECT_EQ(VoiceLabCorpusModel::durationText(1234), QStringLiteral("1.2s"));
    EXPECT_EQ(VoiceLabCorpusModel::durationText(0), QStringLiteral("0.0s"));
    EXPECT_EQ(VoiceLabCorpusModel::durationText(std::nullopt), dash);
    const struct {
        std::optional<double> level;
        QString text;
    } levels[] = { { 1.0, QStringLiteral("0.0 dB") }, { 0.5, QStringLiteral("-6.0 dB") }, { 0.1, QStringLiteral("-20.0 dB") },
        { 0.0, dash }, { -0.2, dash }, { std::nan(""), dash }, { std::nullopt, dash } };
    for (const auto& row : levels)
        EXPECT_EQ(VoiceLabCorpusModel::decibelText(row.level), row.text);
    EXPECT_EQ(VoiceLabCorpusModel::formatText(16000, 1), QStringLiteral("16000 Hz \u00B7 1 ch"));
    EXPECT_EQ(VoiceLabCorpusModel::formatText(std::nullopt, std::nullopt), QStringLiteral("0 Hz \u00B7 0 ch"));
}

TEST(VoiceLabCorpusWidgetTest, WithoutAPackOnlyTheHeaderAndTheErrorPanel)
{
    QTemporaryDir dir;
    auto host = std::make_shared<ScriptedLabHost>(dir.path(), false);
    BenchmarkLabModel lab(host);
    VoiceLabCorpusWidget page(VoiceLabCorpusModel(lab.host(), lab.corpusController()));
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("voice-lab-corpus-header")));
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("voice-lab-corpus-error")));
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("voice-lab-progress-strip")));
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("voice-lab-capture-workspace")));
}

TEST_F(VoiceLabCorpusPageTest, WidgetRecordsThroughItsButtons)
{
    auto owned = makeModel();
    BenchmarkLabModel* lab = owned.get();
    BenchmarkLabWidget page(std::move(owned));
    auto* record = page.findChild<QAbstractButton*>(QStringLiteral("voice-lab-capture-record"));
    ASSERT_TRUE(record);
    record->click();
    ASSERT_TRUE(waitUntil([&] { return page.findChild<QWidget*>(QStringLiteral("voice-lab-recording-badge")) != nullptr; }));
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("voice-lab-section-switch"))->isEnabled());
    page.findChild<QAbstractButton*>(QStringLiteral("voice-lab-capture-stop"))->click();
    ASSERT_TRUE(waitUntil([&] { return page.findChild<QAbstractButton*>(QStringLiteral("voice-lab-capture-accept")) != nullptr; }));
    page.findChild<QAbstractButton*>(QStringLiteral("voice-lab-capture-accept"))->click();
    // Saved, and the next script without a take is shown.
    ASSERT_TRUE(waitUntil([&] {
        return lab->corpusController().manifest() && lab->corpusController().manifest()->takes.size() == 1
            && page.findChild<QAbstractButton*>(QStringLiteral("voice-lab-capture-record")) != nullptr;
    }));
    EXPECT_EQ(lab->corpusController().selectedSampleID(), QStringLiteral("zh-two"));
}

} // namespace
} // namespace venkal
