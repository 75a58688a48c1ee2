// The sound server's client, the sound-file library, the sample-rate converter and the audio
// processing library (the voice activity detector) are opened at their first use, not linked: each installed one gives its whole table, once; a library that
// is missing, or one that opens but is another library, gives none and an error that says which
// library or function is missing.

#include "audio/analysis/fvad.h"
#include "audio/capture/pulse_audio_input_engine.h"
#include "audio/analysis/voice_activity_session.h"
#include "audio/capture/realtime_pcm_writer.h"
#include "audio/system-libraries/sound_libraries.h"
#include "tests/audio/pcm_fixtures.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include <fcntl.h>

namespace venkal {
namespace {

TEST(SystemSoundLibraries, EachInstalledLibraryGivesItsWholeTableOnce)
{
    const LateLoadedLibrary<PulseClientLibrary>& pulse = systemLibrary<PulseClientLibrary>();
    ASSERT_NE(pulse.functions, nullptr) << pulse.error.toStdString();
    EXPECT_EQ(&pulse, &systemLibrary<PulseClientLibrary>()) << "loaded once";
    EXPECT_STREQ(pulse.functions->strerror(PA_ERR_TIMEOUT), "Timeout");

    const LateLoadedLibrary<SoundFileLibrary>& soundFile = systemLibrary<SoundFileLibrary>();
    ASSERT_NE(soundFile.functions, nullptr) << soundFile.error.toStdString();
    EXPECT_EQ(&soundFile, &systemLibrary<SoundFileLibrary>()) << "loaded once";
    // A file written here reads back through the table. Its error is asked of its own handle:
    // without one the library answers for the last open that failed anywhere in the process,
    // which an earlier test may have made on purpose.
    QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    testing::writeWav16(tone, std::vector<std::int16_t>(160, 8192));
    const int descriptor = ::open(QFile::encodeName(tone).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    SF_INFO info {};
    SNDFILE* file = soundFile.functions->open_fd(descriptor, SFM_READ, &info, SF_TRUE);
    ASSERT_NE(file, nullptr) << soundFile.functions->strerror(nullptr);
    EXPECT_EQ(info.frames, 160);
    float samples[160] = {};
    EXPECT_EQ(soundFile.functions->readf_float(file, samples, 160), 160);
    EXPECT_FLOAT_EQ(samples[159], 0.25f);
    EXPECT_EQ(soundFile.functions->seek(file, 0, SEEK_SET), 0);
    EXPECT_EQ(soundFile.functions->error(file), SF_ERR_NO_ERROR);
    EXPECT_EQ(soundFile.functions->close(file), 0);

    const LateLoadedLibrary<ResamplerLibrary>& resampler = systemLibrary<ResamplerLibrary>();
    ASSERT_NE(resampler.functions, nullptr) << resampler.error.toStdString();
    EXPECT_EQ(&resampler, &systemLibrary<ResamplerLibrary>()) << "loaded once";
    const ResamplerLibrary& soxr = *resampler.functions;
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr.soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t quality = soxr.soxr_quality_spec(SOXR_MQ, 0);
    soxr_t converter = soxr.soxr_create(16000, 48000, 1, &error, &io, &quality, nullptr);
    ASSERT_NE(converter, nullptr) << error;
    std::int16_t input[160] = {};
    std::int16_t output[600] = {};
    size_t produced = 0;
    EXPECT_EQ(soxr.soxr_process(converter, input, 160, nullptr, output, 600, &produced), nullptr);
    soxr.soxr_delete(converter);

    const LateLoadedLibrary<VoiceDetectorLibrary>& detector = systemLibrary<VoiceDetectorLibrary>();
    ASSERT_NE(detector.functions, nullptr) << detector.error.toStdString();
    EXPECT_EQ(&detector, &systemLibrary<VoiceDetectorLibrary>()) << "loaded once";
    const VoiceDetectorLibrary& vad = *detector.functions;
    VadInst* core = vad.Create();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(vad.Init(core), 0);
    EXPECT_EQ(vad.set_mode(core, 3), 0);
    EXPECT_EQ(vad.Process(core, 16000, input, 160), 0) << "ten silent milliseconds hold no voice";
    vad.Free(core);
    EXPECT_TRUE(fvadLibraryError().isEmpty()) << fvadLibraryError().toStdString();
}

TEST(SystemSoundLibraries, AMissingLibraryOrAnotherOneGivesNoTableAndSaysWhatIsMissing)
{
    // Each loader answers whether it gave a table and its error.
    using LoadAttempt = std::function<std::pair<bool, QString>(const char*)>;
    const LoadAttempt pulse = [](const char* soname) {
        const auto loaded = loadSystemLibrary<PulseClientLibrary>(soname);
        return std::pair { loaded.functions != nullptr, loaded.error };
    };
    const LoadAttempt soundFile = [](const char* soname) {
        const auto loaded = loadSystemLibrary<SoundFileLibrary>(soname);
        return std::pair { loaded.functions != nullptr, loaded.error };
    };
    const LoadAttempt resampler = [](const char* soname) {
        const auto loaded = loadSystemLibrary<ResamplerLibrary>(soname);
        return std::pair { loaded.functions != nullptr, loaded.error };
    };
    const LoadAttempt detector = [](const char* soname) {
        const auto loaded = loadSystemLibrary<VoiceDetectorLibrary>(soname);
        return std::pair { loaded.functions != nullptr, loaded.error };
    };
    const struct {
        const char* library;
        LoadAttempt load;
        const char* soname;
        QString errorStart;
    } cases[] = {
        { "sound server client", pulse, "libvenkal-no-such-pulse.so.0",
            QStringLiteral("libvenkal-no-such-pulse.so.0 could not be loaded: ") },
        { "sound server client", pulse, "libz.so.1", QStringLiteral("libz.so.1 has no pa_threaded_mainloop_new, ") },
        { "sound-file library", soundFile, "libvenkal-no-such-sndfile.so.1",
            QStringLiteral("libvenkal-no-such-sndfile.so.1 could not be loaded: ") },
        { "sound-file library", soundFile, "libz.so.1", QStringLiteral("libz.so.1 has no sf_open_fd, ") },
        { "converter", resampler, "libvenkal-no-such-soxr.so.0",
            QStringLiteral("libvenkal-no-such-soxr.so.0 could not be loaded: ") },
        { "converter", resampler, "libz.so.1", QStringLiteral("libz.so.1 has no soxr_io_spec, ") },
        { "voice activity detector", detector, "libvenkal-no-such-webrtc.so.1",
            QStringLiteral("libvenkal-no-such-webrtc.so.1 could not be loaded: ") },
        { "voice activity detector", detector, "libz.so.1", QStringLiteral("libz.so.1 has no WebRtcVad_Create, WebRtcVad_Init, ") },
    };
    for (const auto& attempt : cases) {
        SCOPED_TRACE(std::string(attempt.library) + " from " + attempt.soname);
        const auto [loaded, error] = attempt.load(attempt.soname);
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(error.startsWith(attempt.errorStart)) << error.toStdString();
    }
}

// Run by the next test in a process whose loader finds another library under the sound server
// client's, the converter's and the audio processing library's sonames: the recording's start
// and its conversion say which library is missing instead of failing as if there were no
// microphone, and the voice activity detector is inert and says why.
TEST(SystemSoundLibrariesShadowed, DISABLED_TheRecordingSaysWhichLibraryIsMissing)
{
    PulseAudioInputEngine engine;
    const auto started = engine.start();
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().message().startsWith(
        QStringLiteral("The sound server's client library is missing: libpulse.so.0 has no pa_threaded_mainloop_new, ")))
        << started.error().message().toStdString();

    QTemporaryDir folder;
    const auto writer = RealtimePCMWriter::create(AudioStreamFormat { 48000, 1, true }, folder.filePath(QStringLiteral("take.wav")),
        [](const QByteArray&) -> Result<Done, AudioRecordingFailure> { return Done {}; });
    ASSERT_FALSE(writer);
    EXPECT_TRUE(writer.error().message().startsWith(
        QStringLiteral("The sample-rate converter is missing: libsoxr.so.0 has no soxr_io_spec, ")))
        << writer.error().message().toStdString();

    EXPECT_EQ(fvad_new(), nullptr);
    EXPECT_TRUE(fvadLibraryError().startsWith(QStringLiteral("libwebrtc_audio_processing.so.1 has no WebRtcVad_Create, ")))
        << fvadLibraryError().toStdString();
    VoiceActivitySession session;
    EXPECT_FALSE(session.isAvailable());
}

TEST(SystemSoundLibraries, ARecordingWithoutTheLibrariesSaysWhichOneIsMissing)
{
    // Libraries the loader finds first under the three sonames: another library each.
    QTemporaryDir shadows;
    ASSERT_TRUE(shadows.isValid());
    const char* zlib = "/lib/x86_64-linux-gnu/libz.so.1";
    if (!QFile::exists(QLatin1String(zlib)))
        GTEST_SKIP() << "SKIPPED LOUDLY: no " << zlib << " to stand in for the sound libraries";
    ASSERT_TRUE(QFile::copy(QLatin1String(zlib), shadows.filePath(QStringLiteral("libpulse.so.0"))));
    ASSERT_TRUE(QFile::copy(QLatin1String(zlib), shadows.filePath(QStringLiteral("libsoxr.so.0"))));
    ASSERT_TRUE(QFile::copy(QLatin1String(zlib), shadows.filePath(QStringLiteral("libwebrtc_audio_processing.so.1"))));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), shadows.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_also_run_disabled_tests"),
        QStringLiteral("--gtest_filter=SystemSoundLibrariesShadowed.*") });
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(testing::waitUntil([&] { return child.state() == QProcess::NotRunning; }, "the child's end"));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

} // namespace
} // namespace venkal
