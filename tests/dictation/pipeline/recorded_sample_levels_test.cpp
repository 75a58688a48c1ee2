// The level the pipeline measures: a recording's loudness summed while it is written gives
// exactly what a full read of the finished file measures, and only for that very file.

#include "audio/analysis/recorded_sample_levels.h"
#include "audio/diagnostics/voice_input_audio_diagnostics.h"
#include "audio/capture/wav_file_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <vector>

namespace venkal {
namespace {

QByteArray levelsTestPcm(const std::vector<std::int16_t>& samples)
{
    QByteArray bytes;
    for (const std::int16_t sample : samples) {
        const auto value = quint16(sample);
        bytes.append(char(value & 0xFF));
        bytes.append(char(value >> 8));
    }
    return bytes;
}

// Writes the samples in pieces of `piece` bytes: the writer must join samples split across
// two writes.
bool writeLevelsTestRecording(const QString& path, int channels, const QByteArray& pcm, int piece)
{
    WavFileWriter writer;
    if (!writer.open(path, 16000, channels))
        return false;
    for (qsizetype at = 0; at < pcm.size(); at += piece) {
        if (!writer.write(pcm.mid(at, piece)))
            return false;
    }
    return writer.finish();
}

std::optional<RecordedSampleLevels> ledgerLevelsOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto identity = RecordedSampleLevelsLedger::FileIdentity::of(fd);
    ::close(fd);
    return identity ? RecordedSampleLevelsLedger::levelsOf(*identity) : std::nullopt;
}

std::vector<std::int16_t> levelsTestSpeech(int count)
{
    std::vector<std::int16_t> samples(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        samples[std::size_t(i)] = std::int16_t(9000 * std::sin(i * 0.037) * std::sin(i * 0.0007));
    return samples;
}

TEST(RecordedSampleLevels, WrittenLevelsEqualAFullReadOfTheFile)
{
    const struct {
        const char* name;
        int channels;
        std::vector<std::int16_t> samples;
        int piece;
    } cases[] = {
        // The extremes: -32768 is capped at full scale, 1 and -1 are the smallest non-zero.
        { "extremes", 1, { 0, 1, -1, 32767, -32768, -32767, 2, 0, 0, 100 }, 3 },
        { "speech, odd pieces", 1, levelsTestSpeech(48'000), 4097 },
        { "speech, whole samples", 1, levelsTestSpeech(16'001), 640 },
        { "stereo", 2, levelsTestSpeech(8'000), 7 },
        { "silence", 1, std::vector<std::int16_t>(3'200, 0), 320 },
    };
    QTemporaryDir folder;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("levels-%1.wav").arg(index++));
        ASSERT_TRUE(writeLevelsTestRecording(path, c.channels, levelsTestPcm(c.samples), c.piece));
        const auto written = ledgerLevelsOf(path);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->samples, std::int64_t(c.samples.size()));

        const VoiceInputAudioDiagnostics fromWriter = VoiceInputAudioDiagnostics::capture(path, std::nullopt);
        RecordedSampleLevelsLedger::forgetAll();
        const VoiceInputAudioDiagnostics fromRead = VoiceInputAudioDiagnostics::capture(path, std::nullopt);
        ASSERT_TRUE(fromRead.normalizedPeak.has_value());
        // Bit for bit: the same sums in the same order.
        EXPECT_EQ(fromWriter, fromRead);
    }
}

TEST(RecordedSampleLevels, AFileChangedOrReplacedAfterWritingIsReadAgain)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("changed.wav"));
    const QString other = folder.filePath(QStringLiteral("other.wav"));
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        // A file of the same size, written by someone else, moved into the recording's place.
        { "replaced",
            [&] {
                QFile file(other);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                const QByteArray loud = levelsTestPcm(std::vector<std::int16_t>(1600, -20000));
                file.write(WavFileWriter::header(16000, 1, quint32(loud.size())) + loud);
                file.close();
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QFile::rename(other, path));
            } },
        // Loud samples appended behind the writer's back, with the header patched to match.
        { "grown",
            [&] {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                const QByteArray loud = levelsTestPcm(std::vector<std::int16_t>(800, 30000));
                file.seek(file.size());
                file.write(loud);
                const qint64 dataBytes = file.size() - WavFileWriter::kHeaderSize;
                file.seek(0);
                file.write(WavFileWriter::header(16000, 1, quint32(dataBytes)));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        ASSERT_TRUE(writeLevelsTestRecording(path, 1, levelsTestPcm(levelsTestSpeech(1600)), 100));
        c.change();
        const VoiceInputAudioDiagnostics measured = VoiceInputAudioDiagnostics::capture(path, std::nullopt);
        RecordedSampleLevelsLedger::forgetAll();
        EXPECT_EQ(measured, VoiceInputAudioDiagnostics::capture(path, std::nullopt));
    }
}

} // namespace
} // namespace venkal
