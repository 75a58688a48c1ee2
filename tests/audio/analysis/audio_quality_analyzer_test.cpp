#include "audio/analysis/audio_quality_analyzer.h"
#include "tests/audio/pcm_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace venkal {
namespace {

using testing::samplesOf;
using testing::writeWav16;
using testing::writeWavFloat;

// Deterministic low-level noise: a linear congruential generator, amplitude in samples.
std::function<int16_t(size_t)> noise(int amplitude)
{
    auto state = std::make_shared<uint32_t>(12345u);
    return [state, amplitude](size_t) {
        *state = *state * 1664525u + 1013904223u;
        return static_cast<int16_t>(static_cast<int>(*state >> 16) % (2 * amplitude + 1) - amplitude);
    };
}

// Noise everywhere, with a loud 500 Hz tone wherever `voiced` says so.
std::vector<int16_t> speechLike(size_t frames, const std::function<bool(size_t)>& voiced)
{
    auto background = noise(10);  // about -73 dBFS
    return samplesOf(frames, [&](size_t i) {
        const int16_t floor = background(i);
        if (!voiced(i))
            return floor;
        return static_cast<int16_t>(3000 * std::sin(2 * M_PI * 500 * static_cast<double>(i) / 16000) + floor);
    });
}

FirebaseExpressionPolishAudioQualityEstimate analyzed(const QString& path)
{
    auto result = AudioQualityAnalyzer::analyze(path);
    EXPECT_TRUE(result.hasValue());
    if (!result || !result.value())
        return {};
    return **result;
}

TEST(AudioQualityAnalyzer, RegionsSpreadOverTheFile)
{
    using AudioQualityAnalyzer::sampleRegionStarts;
    EXPECT_EQ(sampleRegionStarts(48000, 16000, 3), (std::vector<int64_t> {0, 16000, 32000}));
    const auto sixty = sampleRegionStarts(960000, 16000, 8);
    ASSERT_EQ(sixty.size(), 8u);
    EXPECT_EQ(sixty.front(), 0);
    EXPECT_EQ(sixty.back() + 16000, 960000);
    EXPECT_EQ(sixty[1], 134857);  // 944000 / 7 = 134857.14
    EXPECT_EQ(sampleRegionStarts(6400, 6400, 1), (std::vector<int64_t> {0}));
    EXPECT_EQ(sampleRegionStarts(3, 2, 3), (std::vector<int64_t> {0, 1, 1}));  // 0.5 rounds up
    EXPECT_EQ(sampleRegionStarts(100, 200, 3), (std::vector<int64_t> {0, 0, 0}));

    using AudioQualityAnalyzer::percentile;
    EXPECT_EQ(percentile({}, 0.5), 0);
    EXPECT_EQ(percentile({1, 2, 3, 4, 5, 6}, 0.2), 2);  // index 1.0
    EXPECT_EQ(percentile({1, 2, 3, 4, 5, 6}, 0.8), 5);  // index 4.0
    EXPECT_EQ(percentile({1, 2, 3}, 7), 3);
    EXPECT_EQ(percentile({1, 2, 3}, -1), 1);
}

TEST(AudioQualityAnalyzer, SamplesAtMostEightSeconds)
{
    QTemporaryDir dir;
    struct Case {
        size_t frames;
        int64_t duration;
        int64_t sampled;
    };
    for (const Case c : {Case {48000, 3000, 3000}, Case {960000, 60000, 8000}, Case {6400, 400, 400}}) {
        const QString path = dir.filePath(QStringLiteral("%1.wav").arg(c.frames));
        writeWav16(path, samplesOf(c.frames, noise(200)));
        const auto estimate = analyzed(path);
        EXPECT_EQ(estimate.durationMilliseconds, c.duration) << c.frames;
        EXPECT_EQ(estimate.sampledDurationMilliseconds, c.sampled) << c.frames;
    }
}

TEST(AudioQualityAnalyzer, DigitalSilenceIsNoisyAndLikelySilent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("silence.wav"));
    writeWav16(path, std::vector<int16_t>(32000, 0));
    const auto estimate = analyzed(path);
    EXPECT_EQ(estimate.level, QStringLiteral("noisy"));
    EXPECT_EQ(estimate.noiseFloorDBFS, -120.0);
    EXPECT_EQ(estimate.averageSpeechDBFS, -120.0);
    EXPECT_EQ(estimate.snrDB, 0.0);
    EXPECT_EQ(estimate.speechRatio, 0.0);
    EXPECT_EQ(estimate.clippingRatio, 0.0);
    EXPECT_EQ(estimate.isLikelySilent, true);
}

TEST(AudioQualityAnalyzer, ClippingCountsFramesAtNinetyEightPercent)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::vector<float> samples;
        int subtype;
        int channels;
        double clipping;
    };
    const std::vector<Case> cases {
        {"full-scale square wave", [] {
             std::vector<float> s(16000);
             for (size_t i = 0; i < s.size(); ++i)
                 s[i] = (i / 20) % 2 == 0 ? 1.0f : -1.0f;
             return s;
         }(), SF_FORMAT_PCM_16, 1, 1.0},
        {"float 0.98", std::vector<float>(16000, 0.98f), SF_FORMAT_FLOAT, 1, 1.0},
        {"float 0.97", std::vector<float>(16000, 0.97f), SF_FORMAT_FLOAT, 1, 0.0},
        {"float beyond full scale", std::vector<float>(16000, 3.5f), SF_FORMAT_FLOAT, 1, 1.0},
        {"32-bit integer", std::vector<float>(16000, -0.99f), SF_FORMAT_PCM_32, 1, 1.0},
        // One clipped channel clips the frame, even when the channels cancel out.
        {"stereo, one channel clipped", [] {
             std::vector<float> s;
             for (int i = 0; i < 16000; ++i) {
                 s.push_back(0.99f);
                 s.push_back(-0.5f);
             }
             return s;
         }(), SF_FORMAT_FLOAT, 2, 1.0},
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("clip%1.wav").arg(index++));
        writeWavFloat(path, c.samples, c.subtype, 16000, c.channels);
        const auto estimate = analyzed(path);
        EXPECT_EQ(estimate.clippingRatio, c.clipping) << c.name;
        if (c.clipping > 0.01) {
            EXPECT_EQ(estimate.level, QStringLiteral("noisy")) << c.name;
        }
    }
}

TEST(AudioQualityAnalyzer, ChannelsAreAveragedBeforeTheLevel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("opposed.wav"));
    std::vector<float> samples;
    for (int i = 0; i < 16000; ++i) {
        samples.push_back(0.5f);
        samples.push_back(-0.5f);
    }
    writeWavFloat(path, samples, SF_FORMAT_FLOAT, 16000, 2);
    const auto estimate = analyzed(path);
    EXPECT_EQ(estimate.noiseFloorDBFS, -120.0);
    EXPECT_EQ(estimate.isLikelySilent, true);
}

TEST(AudioQualityAnalyzer, LevelWordsFollowSpeechShareAndNoise)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        size_t frames;
        std::function<bool(size_t)> voiced;
        const char* level;
    };
    const std::vector<Case> cases {
        {"clean speech half the time", 48000, [](size_t i) { return (i / 8000) % 2 == 0; }, "quiet"},
        // 10 % speech: short recordings are not called noisy for that alone...
        {"short clip, little speech", 24000, [](size_t i) { return i < 2400; }, "normal"},
        // ...longer ones are.
        {"long clip, little speech", 48000, [](size_t i) { return i < 4800; }, "noisy"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("%1.wav").arg(c.frames) + c.name[0]);
        writeWav16(path, speechLike(c.frames, c.voiced));
        const auto estimate = analyzed(path);
        EXPECT_EQ(estimate.level, QString::fromLatin1(c.level)) << c.name;
        EXPECT_EQ(estimate.isLikelySilent, false) << c.name;
        EXPECT_GT(estimate.snrDB.value_or(0), 25) << c.name;
        EXPECT_LT(estimate.noiseFloorDBFS.value_or(0), -55) << c.name;
    }
}

TEST(AudioQualityAnalyzer, BadFilesFailOrGiveNothing)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.wav"));
    auto result = AudioQualityAnalyzer::analyze(missing);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().kind, AudioFileError::Kind::cannotOpen);

    const QString corrupt = dir.filePath(QStringLiteral("corrupt.wav"));
    {
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(200, '\xff'));
    }
    EXPECT_FALSE(AudioQualityAnalyzer::analyze(corrupt).hasValue());

    const QString empty = dir.filePath(QStringLiteral("empty.wav"));
    writeWav16(empty, {});
    result = AudioQualityAnalyzer::analyze(empty);
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(*result, std::nullopt);

    // A header that claims 20 s over 1 s of samples reads only what is there.
    const QString oversized = dir.filePath(QStringLiteral("oversized.wav"));
    writeWav16(oversized, samplesOf(16000, noise(100)));
    {
        QFile f(oversized);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(40);
        const quint32 claimed = 640000;
        f.write(reinterpret_cast<const char*>(&claimed), 4);
    }
    const auto estimate = analyzed(oversized);
    EXPECT_EQ(estimate.durationMilliseconds, 1000);
    EXPECT_EQ(estimate.sampledDurationMilliseconds, 1000);
}

TEST(AudioQualityAnalyzer, CancellationGivesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rec.wav"));
    writeWav16(path, samplesOf(48000, noise(300)));
    for (int allowed : {0, 1, 60}) {
        int checks = 0;
        auto result = AudioQualityAnalyzer::analyze(path, [&] { return checks++ >= allowed; });
        ASSERT_TRUE(result.hasValue()) << allowed;
        EXPECT_EQ(*result, std::nullopt) << allowed;
    }
    int checks = 0;
    auto result = AudioQualityAnalyzer::analyze(path, [&] { return ++checks < 0; });
    ASSERT_TRUE(result.hasValue());
    EXPECT_TRUE(result->has_value());
    EXPECT_EQ(checks, 3 + 150);  // one check per region and per 20 ms window
}

TEST(AudioQualityAnalyzer, EstimateJsonUsesTheWireKeys)
{
    FirebaseExpressionPolishAudioQualityEstimate estimate;
    estimate.level = QStringLiteral("normal");
    estimate.snrDB = 30;
    estimate.durationMilliseconds = 1200;
    estimate.isLikelySilent = false;
    const QJsonObject json = estimate.toJson();
    EXPECT_EQ(json.value(QStringLiteral("level")).toString(), QStringLiteral("normal"));
    EXPECT_EQ(json.value(QStringLiteral("snr_db")).toDouble(), 30);
    EXPECT_EQ(json.value(QStringLiteral("duration_ms")).toInteger(), 1200);
    EXPECT_EQ(json.value(QStringLiteral("audio_is_likely_silent")), QJsonValue(false));
    EXPECT_FALSE(json.contains(QStringLiteral("noise_floor_dbfs")));
    EXPECT_EQ(json.size(), 4);
}

}  // namespace
}  // namespace venkal
