#include "audio/recording/audio_recorder.h"
#include "audio/live-preview/local_live_preview_session.h"
#include "audio/live-preview/status_hud_live_preview.h"
#include "audio/devices/pulse_audio_device_system.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/linux/speech/pocket_sphinx_speech_service.h"
#include "tests/audio/await_task.h"
#include "tests/audio/capture_fakes.h"
#include "tests/audio/capture_fixtures.h"
#include "tests/support/services/private_pulse_server.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace venkal {

enum class InterfaceLanguage;

namespace {

using namespace venkal::testing;

// Speech played into the private sound server's microphone is captured by the recorder, whose
// real-time sink feeds the live preview and PocketSphinx; the HUD's model shows a transcript
// that is finalized once the user has finished speaking.
TEST(LivePreviewCaptureTest, SpokenWordsReachTheHUDModelAndAreFinalized)
{
    if (!PocketSphinxSpeechService().modelFilesPresent())
        GTEST_SKIP() << "SKIPPED LOUDLY: the English PocketSphinx model (pocketsphinx-en-us) is not installed";
    PrivatePulseServer server;
    const QString problem = server.start();
    if (!problem.isEmpty())
        GTEST_SKIP() << "SKIPPED LOUDLY: the private PulseAudio server could not start: " << problem.toStdString();

    auto devices = std::make_shared<PulseAudioDeviceSystem>();
    const auto inputs = devices->allInputDevices();
    ASSERT_EQ(inputs.size(), 1u);
    const QString speech = server.path(QStringLiteral("speech.wav"));
    ASSERT_TRUE(makeSpeechFixture(server.path(QString()), speech)) << "espeak-ng and sox make the fixture";
    const SoundFile fixture = SoundFile::read(speech);

    StatusHUDLivePreview model;
    int presentations = 0;
    const auto copy = StatusHUDLivePreview::Copy::localLivePreview(static_cast<InterfaceLanguage>(0));
    auto session = LocalLivePreviewSession::makeIfAvailable(
        QUuid::createUuid(), [&](const std::optional<LocalLivePreviewTranscript>& transcript, bool processing) {
            ++presentations;
            if (transcript)
                model.update(transcript->finalized, transcript->volatileText, processing, copy);
            else
                model.clear();
        });
    const LocalLivePreviewSession::PCMSink previewSink = session->pcmSink();

    auto defaults = std::make_shared<InMemoryUserDefaults>();
    AudioRecorder recorder(AudioRecorder::makeSystemDriver(defaults, devices));
    std::atomic<qint64> sinkBytes { 0 };
    auto started
        = awaitTask(recorder.start(inputs.front(), [&](const QByteArray& pcm) -> Result<Done, AudioRecordingFailure> {
              previewSink(pcm);
              sinkBytes += pcm.size();
              return Done {};
          }));
    ASSERT_TRUE(started) << started.error().message().toStdString();
    session->begin({ QStringLiteral("en-US") }, {});
    EXPECT_TRUE(model.isActive());
    EXPECT_EQ(model.copy().listening, copy.listening);

    std::atomic<bool> fed { false };
    std::thread feeder(feedMicrophone, server.fifo(), std::cref(fixture.samples), std::ref(fed));
    const qint64 expectedBytes = qint64(fixture.frames() / 3) * 2;
    const bool arrived = waitUntil([&] { return fed && sinkBytes >= expectedBytes - 3200; }, "the speech captured");
    feeder.join();
    ASSERT_TRUE(arrived);

    session->finishSpeaking();
    const auto file = awaitTask(recorder.stop());
    ASSERT_TRUE(file);
    QFile::remove(*file);
    ASSERT_TRUE(waitUntil(
        [&] { return model.isProcessing() && !model.finalized().isEmpty() && model.volatileText().isEmpty(); },
        "a finalized transcript"));
    EXPECT_TRUE(model.isActive());
    EXPECT_FALSE(session->isDismissed());
    EXPECT_GE(presentations, 3);

    session->dismiss();
    EXPECT_FALSE(model.isActive());
}

} // namespace
} // namespace venkal
