#include "voice-lab/capture/voice_lab_capture_controller.h"

#include "audio/recording/audio_recorder.h"
#include "audio/recording/audio_recording_driver.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-lab/voice_lab_test_doubles.h"
#include "voice-lab/capture/voice_lab_take_playback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace venkal {
namespace {

using testing::resultOf;
using testing::waitUntil;

// A permission answer the test gives when it chooses.
struct HeldPermission {
    bool held = false;
    bool answer = true;
    bool released = false;
};

class VoiceLabCaptureControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("takes"));
        m_driver = std::make_shared<CorpusScriptedDriver>(m_dir.filePath(QStringLiteral("takes")));
        writePack({ script("zh-one", VoiceLabScriptLanguage::english), script("zh-two", VoiceLabScriptLanguage::chinese),
            script("zh-three", VoiceLabScriptLanguage::chinese), script("zh-four", VoiceLabScriptLanguage::chinese),
            script("en-one", VoiceLabScriptLanguage::english) });
    }

    static VoiceLabScript script(const char* id, VoiceLabScriptLanguage language)
    {
        return VoiceLabScript { QString::fromLatin1(id), language, QStringLiteral("c"), QStringLiteral("t"),
            QStringLiteral("read"), QStringLiteral("read"), {}, {}, {} };
    }

    void writePack(const QList<VoiceLabScript>& samples)
    {
        QFile file(packPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(VoiceLabCorpusCoding::encode(
            VoiceLabScriptPack { QStringLiteral("s"), QStringLiteral("core"), QStringLiteral("v1"), QStringLiteral("Core"), samples }));
    }

    QString packPath() const { return m_dir.filePath(QStringLiteral("pack.json")); }

    std::unique_ptr<VoiceLabCaptureController> makeController()
    {
        VoiceLabCaptureController::Dependencies dependencies;
        dependencies.driver = m_driver;
        dependencies.obtainMicrophoneAccess = [permission = m_permission]() -> QCoro::Task<bool> {
            if (permission->held) {
                permission->released = false;
                auto released = waitUntilReleased(permission);
                co_await released;
            }
            co_return permission->answer;
        };
        dependencies.inputDeviceSelection = []() -> QCoro::Task<AudioInputDeviceSelection> { co_return AudioInputDeviceSelection {}; };
        dependencies.measure = [this](const QString&, const std::optional<AudioInputDeviceInfo>&) { return m_measured; };
        dependencies.playback = m_playback;
        dependencies.revealFolder = [this](const QString& folder) { m_revealed.append(folder); };
        dependencies.recordingAllowed = [this] { return m_allowed; };
        dependencies.scriptPackPath = [this]() -> std::optional<QString> { return packPath(); };
        return std::make_unique<VoiceLabCaptureController>(
            VoiceLabCorpusStore(m_dir.filePath(QStringLiteral("corpus"))), std::move(dependencies));
    }

    static QCoro::Task<> waitUntilReleased(std::shared_ptr<HeldPermission> permission)
    {
        while (!permission->released) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(5);
            co_await timer;
        }
    }

    void record(VoiceLabCaptureController& controller, const VoiceLabScript& sample)
    {
        resultOf(controller.startRecording(sample));
        ASSERT_TRUE(controller.isRecording());
        resultOf(controller.stopRecording(sample));
        ASSERT_TRUE(controller.pendingCapture());
    }

    QTemporaryDir m_dir;
    std::shared_ptr<CorpusScriptedDriver> m_driver;
    std::shared_ptr<RecordingTakePlayback> m_playback = std::make_shared<RecordingTakePlayback>();
    std::shared_ptr<HeldPermission> m_permission = std::make_shared<HeldPermission>();
    VoiceInputAudioDiagnostics m_measured;
    QStringList m_revealed;
    bool m_allowed = true;
};

TEST(VoiceLabCaptureSignal, SilentAndWeakBoundsAreInclusiveAndNeedBothMeasures)
{
    const struct {
        std::optional<double> peak;
        std::optional<double> rms;
        std::optional<QString> message;
    } cases[] = {
        { 0.001, 0.0001, QStringLiteral("This take appears silent. Play it back or record it again.") },
        { 0.0011, 0.00005, QStringLiteral("This take has a weak signal. Play it back before accepting.") },
        { 0.015, 0.0025, QStringLiteral("This take has a weak signal. Play it back before accepting.") },
        { 0.02, 0.001, std::nullopt },
        { 0.0005, 0.003, std::nullopt },
        { std::nullopt, 0.0, std::nullopt },
        { std::nan(""), 0.0, std::nullopt },
    };
    for (const auto& c : cases) {
        VoiceInputAudioDiagnostics diagnostics;
        diagnostics.normalizedPeak = c.peak;
        diagnostics.normalizedRMS = c.rms;
        EXPECT_EQ(VoiceLabCaptureController::signalMessage(diagnostics), c.message) << c.peak.value_or(-1) << " " << c.rms.value_or(-1);
    }
}

TEST_F(VoiceLabCaptureControllerTest, SelectionFollowsTheLanguageFilter)
{
    auto controller = makeController();
    ASSERT_TRUE(controller->pack());
    EXPECT_FALSE(controller->message());
    // The pack's first sample is English: the identifier names it, the Chinese list shows its first.
    EXPECT_EQ(controller->selectedSampleID(), QStringLiteral("zh-one"));
    EXPECT_EQ(controller->selectedSample()->id, QStringLiteral("zh-two"));
    controller->selectLanguage(VoiceLabScriptLanguage::chinese);
    EXPECT_EQ(controller->selectedSampleID(), QStringLiteral("zh-two"));
    controller->setSelectedSampleID(QStringLiteral("zh-three"));
    controller->selectLanguage(VoiceLabScriptLanguage::english);
    EXPECT_EQ(controller->selectedSampleID(), QStringLiteral("zh-one"));
    controller->selectLanguage(VoiceLabScriptLanguage::chinese);
    EXPECT_EQ(controller->selectedSampleID(), QStringLiteral("zh-two")) << "the first, not the earlier choice";
    controller->selectLanguage(VoiceLabScriptLanguage::mixed);
    EXPECT_TRUE(controller->selectedSampleID().isEmpty());
    EXPECT_FALSE(controller->selectedSample());
}

TEST_F(VoiceLabCaptureControllerTest, AMissingPackSaysSoAndRecordsNothing)
{
    QFile::remove(packPath());
    auto controller = makeController();
    EXPECT_FALSE(controller->pack());
    EXPECT_EQ(controller->message(), QStringLiteral("The bundled Voice Lab script pack is missing."));
    EXPECT_EQ(controller->recordedCount(VoiceLabScriptLanguage::chinese), 0);
}

TEST_F(VoiceLabCaptureControllerTest, AcceptSavesTheTakeAndMovesToTheNextUnrecordedScript)
{
    auto controller = makeController();
    controller->selectLanguage(VoiceLabScriptLanguage::chinese);
    const VoiceLabScript four = script("zh-four", VoiceLabScriptLanguage::chinese);
    controller->setSelectedSampleID(four.id);
    m_measured.normalizedPeak = 0.0011;
    m_measured.normalizedRMS = 0.00005;
    record(*controller, four);
    EXPECT_EQ(controller->message(), QStringLiteral("This take has a weak signal. Play it back before accepting."));
    const QString pendingFile = controller->pendingCapture()->filePath;

    // A take of another sample than the one shown is not accepted.
    resultOf(controller->acceptPendingCapture(script("zh-two", VoiceLabScriptLanguage::chinese)));
    EXPECT_TRUE(controller->pendingCapture());

    resultOf(controller->acceptPendingCapture(four));
    EXPECT_FALSE(controller->pendingCapture());
    EXPECT_FALSE(QFileInfo::exists(pendingFile));
    EXPECT_EQ(controller->message(), QStringLiteral("Saved locally. No upload was performed."));
    EXPECT_EQ(controller->takeCount(four.id), 1);
    EXPECT_EQ(controller->recordedCount(VoiceLabScriptLanguage::chinese), 1);
    // The last of the list: the search wraps to the top.
    EXPECT_EQ(controller->selectedSampleID(), QStringLiteral("zh-two"));
    const auto take = controller->latestTake(four.id);
    ASSERT_TRUE(take);
    EXPECT_TRUE(QFileInfo::exists(*controller->datasetDirectoryPath() + QLatin1Char('/') + take->relativeAudioPath));
    EXPECT_TRUE(QFileInfo::exists(*controller->datasetDirectoryPath() + QStringLiteral("/manifest.json")));

    // Every script recorded: the selection stays on the accepted one.
    for (const char* id : { "zh-two", "zh-three" }) {
        const VoiceLabScript next = script(id, VoiceLabScriptLanguage::chinese);
        record(*controller, next);
        resultOf(controller->acceptPendingCapture(next));
    }
    EXPECT_EQ(controller->selectedSampleID(), QStringLiteral("zh-three"));
    EXPECT_EQ(controller->recordedCount(VoiceLabScriptLanguage::chinese), 3);

    // Playing the latest take, then toggling it off.
    controller->playLatestTake(four.id);
    EXPECT_TRUE(controller->isPlaying());
    controller->playLatestTake(four.id);
    EXPECT_FALSE(controller->isPlaying());
    controller->revealDatasetInFileManager();
    EXPECT_EQ(m_revealed, QStringList { *controller->datasetDirectoryPath() });
}

TEST_F(VoiceLabCaptureControllerTest, ARefusedStartKeepsTheTakeAndAPassedOneDropsIt)
{
    auto controller = makeController();
    const VoiceLabScript sample = script("zh-two", VoiceLabScriptLanguage::chinese);
    record(*controller, sample);
    const QString pendingFile = controller->pendingCapture()->filePath;

    m_allowed = false;
    resultOf(controller->startRecording(sample));
    EXPECT_EQ(controller->message(), QStringLiteral("Voice Lab is available only in the internal test build."));
    m_allowed = true;
    m_permission->answer = false;
    resultOf(controller->startRecording(sample));
    EXPECT_EQ(controller->message(), QStringLiteral("Microphone access is required for Voice Lab capture."));
    EXPECT_TRUE(controller->pendingCapture());
    EXPECT_TRUE(QFileInfo::exists(pendingFile));

    // Past the permission the old take goes, even though the recorder then fails.
    m_permission->answer = true;
    m_driver->failStart = true;
    resultOf(controller->startRecording(sample));
    EXPECT_FALSE(controller->pendingCapture());
    EXPECT_FALSE(QFileInfo::exists(pendingFile));
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->message(), audioRecorderErrorDescription(AudioRecorderError::noInputDevice));
    // The attempt ended: a new one may start.
    m_driver->failStart = false;
    resultOf(controller->startRecording(sample));
    EXPECT_TRUE(controller->isRecording());
    m_driver->stopReturnsNothing = true;
    resultOf(controller->stopRecording(sample));
    EXPECT_EQ(controller->message(), QStringLiteral("No audio file was captured."));
    EXPECT_FALSE(controller->pendingCapture());
}

TEST_F(VoiceLabCaptureControllerTest, CancelWhileTheStartAwaitsPermissionLeavesNothing)
{
    auto controller = makeController();
    const VoiceLabScript sample = script("zh-two", VoiceLabScriptLanguage::chinese);
    m_permission->held = true;
    QCoro::Task<> starting = controller->startRecording(sample);
    // A second start while the first is under way changes nothing.
    resultOf(controller->startRecording(sample));
    controller->cancelRecording();
    m_permission->released = true;
    resultOf(std::move(starting));
    EXPECT_FALSE(controller->isRecording());
    EXPECT_FALSE(controller->message());
    EXPECT_EQ(m_driver->starts, 0);
    EXPECT_EQ(controller->recorder().lifecycleState(), AudioRecorder::LifecycleState::idle);
    // The attempt is gone: the next start records.
    m_permission->held = false;
    resultOf(controller->startRecording(sample));
    EXPECT_TRUE(controller->isRecording());
    controller->cancelRecording();
    EXPECT_FALSE(controller->isRecording());
}

} // namespace
} // namespace venkal
