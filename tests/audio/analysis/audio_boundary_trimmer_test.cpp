#include "audio/analysis/audio_boundary_trimmer.h"
#include "tests/audio/pcm_fixtures.h"
#include "tests/support/runner/test_wait.h"

#include <QCoro/QCoroTask>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::writeWav16;

// Rewrites the 32-bit data-size field of a canonical 44-byte-header WAV.
void setDataChunkSize(const QString& path, quint32 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray header = file.read(44);
    ASSERT_EQ(header.mid(36, 4), QByteArray("data"));
    file.seek(40);
    const char bytes[4] = {static_cast<char>(size & 0xff), static_cast<char>((size >> 8) & 0xff),
                           static_cast<char>((size >> 16) & 0xff), static_cast<char>(size >> 24)};
    file.write(bytes, 4);
}

TEST(AudioBoundaryTrimmer, MeasuresAndPreservesTheSource)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        std::optional<int64_t> milliseconds;
    };
    const std::vector<Case> cases {
        {"24000 frames", [](const QString& p) { writeWav16(p, std::vector<int16_t>(24000, 100)); }, 1500},
        {"half a millisecond rounds up", [](const QString& p) { writeWav16(p, std::vector<int16_t>(8, 100)); }, 1},
        {"header without samples", [](const QString& p) { writeWav16(p, {}); }, std::nullopt},
        {"missing file", [](const QString&) {}, std::nullopt},
        {"not audio",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("RIFF\x10\0\0\0WAVEjunk and more junk");
         },
         std::nullopt},
        {"header claims ten times the data",
         [](const QString& p) {
             writeWav16(p, std::vector<int16_t>(16000, 100));
             setDataChunkSize(p, 320000);
         },
         1000},
        {"crash-time header with the largest size",
         [](const QString& p) {
             writeWav16(p, std::vector<int16_t>(16000, 100));
             setDataChunkSize(p, 0xffffffffu);
         },
         1000},
        {"truncated copy",
         [](const QString& p) {
             writeWav16(p, std::vector<int16_t>(16000, 100));
             QFile f(p);
             ASSERT_TRUE(f.resize(44 + 16000));
         },
         500},
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("case%1.wav").arg(index++));
        c.make(path);
        const AudioBoundaryTrimResult result = AudioBoundaryTrimmer::prepare(path);
        EXPECT_EQ(result.sourceFilePath, path) << c.name;
        EXPECT_EQ(result.processedFilePath, path) << c.name;
        EXPECT_FALSE(result.ownsProcessedFile) << c.name;
        EXPECT_EQ(result.leadingTrimMilliseconds, 0) << c.name;
        EXPECT_EQ(result.trailingTrimMilliseconds, 0) << c.name;
        EXPECT_EQ(result.originalDurationMilliseconds, c.milliseconds) << c.name;
        EXPECT_EQ(result.processedDurationMilliseconds, c.milliseconds) << c.name;
        EXPECT_EQ(result.outcome, c.milliseconds ? AudioBoundaryTrimOutcome::unchangedSourcePreserved
                                                 : AudioBoundaryTrimOutcome::failed)
            << c.name;
    }
}

TEST(AudioBoundaryTrimmer, PreparesOnAWorkerThread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rec.wav"));
    writeWav16(path, std::vector<int16_t>(24000, 0));
    const AudioBoundaryTrimResult result = testing::resultOf(AudioBoundaryTrimmer::prepareInBackground(path));
    EXPECT_EQ(result, AudioBoundaryTrimmer::prepare(path));
    EXPECT_EQ(result.audioProcessingDuration(), (AudioProcessingDuration {1.5, 1.5}));
}

TEST(AudioBoundaryTrimResult, ProcessingDurationNeedsBothAndNeverGrows)
{
    AudioBoundaryTrimResult result;
    EXPECT_EQ(result.audioProcessingDuration(), std::nullopt);
    result.originalDurationMilliseconds = 1200;
    EXPECT_EQ(result.audioProcessingDuration(), std::nullopt);
    result.processedDurationMilliseconds = 1500;
    EXPECT_EQ(result.audioProcessingDuration(), (AudioProcessingDuration {1.2, 1.2}));
    result.originalDurationMilliseconds = -5;
    EXPECT_EQ(result.audioProcessingDuration(), (AudioProcessingDuration {0, 0}));

    const AudioProcessingDuration duration {2.5, 1.25};
    EXPECT_EQ(AudioProcessingDuration::fromJson(duration.toJson()), duration);
    EXPECT_EQ(duration.toJson().value(QStringLiteral("originalSeconds")).toDouble(), 2.5);
    EXPECT_EQ(AudioProcessingDuration::fromJson(QJsonObject {{QStringLiteral("originalSeconds"), 1}}), std::nullopt);
    EXPECT_EQ(rawValue(AudioBoundaryTrimOutcome::unchangedSourcePreserved), QStringLiteral("unchanged_source_preserved"));
    EXPECT_EQ(rawValue(AudioBoundaryTrimOutcome::unchangedNoConfidentSpeech),
              QStringLiteral("unchanged_no_confident_speech"));
}

TEST(AudioBoundaryTrimResult, CleanupDeletesOnlyAnOwnedCopy)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.wav"));
    const QString copy = dir.filePath(QStringLiteral("copy.wav"));
    writeWav16(source, std::vector<int16_t>(160, 1));
    writeWav16(copy, std::vector<int16_t>(160, 1));

    AudioBoundaryTrimmer::prepare(source).cleanup();
    EXPECT_TRUE(QFile::exists(source));

    AudioBoundaryTrimResult owning;
    owning.sourceFilePath = source;
    owning.processedFilePath = copy;
    owning.ownsProcessedFile = true;
    owning.cleanup();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(QFile::exists(source));
    owning.cleanup();  // already gone: nothing to report
}

}  // namespace
}  // namespace venkal
