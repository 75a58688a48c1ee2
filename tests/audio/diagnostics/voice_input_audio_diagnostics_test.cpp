#include "audio/diagnostics/voice_input_audio_diagnostics.h"
#include "tests/audio/capture_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace venkal;
using namespace venkal::testing;

TEST(VoiceInputAudioDiagnosticsTest, UnreadableFileKeepsExtensionAndSizeOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.WAV"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a wave file at all");
    file.close();
    const auto d = VoiceInputAudioDiagnostics::capture(path, std::nullopt);
    EXPECT_EQ(d.fileExtension, QStringLiteral("wav"));
    EXPECT_EQ(d.fileSizeBytes, 22);
    EXPECT_EQ(d.durationMs, std::nullopt);
    EXPECT_EQ(d.normalizedPeak, std::nullopt);
    const auto context = d.asContext();
    EXPECT_EQ(context.keys(), (QStringList { "audio_file_extension", "audio_file_size_bytes", "audio_is_likely_low_quality",
                                  "audio_is_likely_silent" }));
    EXPECT_EQ(context.value("audio_is_likely_silent"), QStringLiteral("false"));
}

TEST(VoiceInputAudioDiagnosticsTest, StereoFileCountsEverySampleAndNamesItsDevice)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stereo.wav"));
    // Left channel full of signal, right channel silent: half the samples are non-zero.
    std::vector<float> samples(2 * 8000);
    for (size_t i = 0; i < samples.size(); i += 2)
        samples[i] = (i / 2) % 2 ? 0.25f : -0.25f;
    ASSERT_TRUE(writeFloatWav(path, 16000, 2, samples));
    AudioInputDeviceInfo device;
    device.name = QStringLiteral("Desk Mic");
    device.sampleRateHz = 48000;
    const auto d = VoiceInputAudioDiagnostics::capture(path, device);
    EXPECT_EQ(d.durationMs, 500);
    EXPECT_EQ(d.channelCount, 2);
    EXPECT_DOUBLE_EQ(*d.normalizedPeak, 0.25);
    EXPECT_NEAR(*d.normalizedRMS, 0.25 / std::sqrt(2.0), 1e-6);
    EXPECT_DOUBLE_EQ(*d.nonZeroSampleRatio, 0.5);
    const auto context = d.asContext();
    EXPECT_EQ(context.value("audio_peak_normalized"), QStringLiteral("0.250000"));
    EXPECT_EQ(context.value("default_input_device_name"), QStringLiteral("Desk Mic"));
    EXPECT_EQ(context.value("default_input_device_sample_rate_hz"), QStringLiteral("48000"));
}

TEST(VoiceInputAudioDiagnosticsTest, SilenceAndLowQualityFlags)
{
    struct Case {
        double peak;
        double rms;
        const char* silent;
        const char* lowQuality;
    };
    const Case cases[] = {
        { 0, 0, "true", "false" },
        { 0.01, 0.002, "false", "true" },
        { 0.02, 0.002, "false", "false" },
        { 0.001, 0.0001, "true", "false" },
    };
    for (const auto& c : cases) {
        VoiceInputAudioDiagnostics d;
        d.fileExtension = QStringLiteral("wav");
        d.normalizedPeak = c.peak;
        d.normalizedRMS = c.rms;
        const auto context = d.asContext();
        EXPECT_EQ(context.value("audio_is_likely_silent"), QLatin1String(c.silent)) << c.peak;
        EXPECT_EQ(context.value("audio_is_likely_low_quality"), QLatin1String(c.lowQuality)) << c.peak;
    }
}
