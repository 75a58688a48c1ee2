#include "audio/capture/realtime_audio_capture.h"
#include "audio/capture/realtime_pcm_writer.h"
#include "audio/diagnostics/voice_input_audio_diagnostics.h"
#include "tests/audio/capture_fakes.h"
#include "tests/audio/capture_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>

#include <future>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/resource.h>

using namespace venkal;
using namespace venkal::testing;

namespace {

// Waits for a condition that another thread brings about; never an assertion on time.
template <class Predicate>
bool eventually(Predicate predicate)
{
    for (int i = 0; i < 20000 && !predicate(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return predicate();
}

struct SinkRecord {
    std::mutex lock;
    QByteArray bytes;
    int calls = 0;
    void add(const QByteArray& pcm)
    {
        std::lock_guard guard(lock);
        bytes += pcm;
        ++calls;
    }
    QByteArray all()
    {
        std::lock_guard guard(lock);
        return bytes;
    }
};

// A sink that keeps every byte it is given in `record`.
RealtimePCMSink keptIn(SinkRecord& record)
{
    return [&record](const QByteArray& pcm) -> Result<Done, AudioRecordingFailure> {
        record.add(pcm);
        return Done {};
    };
}

// A feed of a sine tone.
SoundFile toneFeed(int sampleRate, int channels, double seconds)
{
    SoundFile file;
    file.sampleRate = sampleRate;
    file.channels = channels;
    file.samples = sineTone(sampleRate, channels, seconds);
    return file;
}

}  // namespace

TEST(RealtimePCMWriterTest, ConvertsStereoFloatToMonoSixteenKilohertzAndFeedsTheSinkTheSameBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    SinkRecord sink;
    auto writer = RealtimePCMWriter::create({ 48000, 2, true }, path, [&](const QByteArray& pcm) -> Result<Done, AudioRecordingFailure> {
        sink.add(pcm);
        return Done {};
    });
    ASSERT_TRUE(writer);
    const auto tone = sineTone(48000, 2, 1.0);
    for (size_t offset = 0; offset < tone.size(); offset += 2048)
        ASSERT_TRUE((*writer)->append(tone.data() + offset, int(std::min<size_t>(2048, tone.size() - offset)) / 2));
    ASSERT_TRUE((*writer)->finish());
    const int callsAfterFinish = sink.calls;
    // A second finish flushes nothing more; an append after it fails.
    EXPECT_TRUE((*writer)->finish());
    EXPECT_EQ(sink.calls, callsAfterFinish);
    auto late = (*writer)->append(tone.data(), 1024);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().captureError(), RealtimeAudioCaptureError::finished);

    const WavHeader header = readWavHeader(path);
    EXPECT_TRUE(header.canonical);
    EXPECT_EQ(header.channels, 1);
    EXPECT_EQ(header.sampleRate, 16000);
    EXPECT_EQ(header.bitsPerSample, 16);
    EXPECT_EQ(header.dataSize + 44, quint32(header.fileSize));
    EXPECT_EQ(header.riffSize, header.dataSize + 36);
    EXPECT_NEAR(double(header.dataSize) / 2, 16000, 16);  // one second, within 1 ms
    EXPECT_EQ(wavData(path), sink.all());

    const auto diagnostics = VoiceInputAudioDiagnostics::capture(path, std::nullopt);
    EXPECT_NEAR(*diagnostics.normalizedPeak, 0.5, 0.02);
    EXPECT_NEAR(*diagnostics.normalizedRMS, 0.5 / std::sqrt(2.0), 0.02);
}

TEST(RealtimePCMWriterTest, HeaderOnlyFileIsAValidEmptyRecordingAndSilenceStaysZero)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.wav"));
    auto writer = RealtimePCMWriter::create({ 48000, 2, true }, empty, {});
    ASSERT_TRUE(writer);
    ASSERT_TRUE((*writer)->finish());
    const WavHeader header = readWavHeader(empty);
    EXPECT_TRUE(header.canonical);
    EXPECT_EQ(header.fileSize, 44);
    EXPECT_EQ(header.dataSize, 0u);
    EXPECT_EQ(VoiceInputAudioDiagnostics::capture(empty, std::nullopt).durationMs, 0);

    const QString silent = dir.filePath(QStringLiteral("silent.wav"));
    auto silence = RealtimePCMWriter::create({ 44100, 1, true }, silent, {});
    ASSERT_TRUE(silence);
    const std::vector<float> zeros(44100, 0.0f);
    ASSERT_TRUE((*silence)->append(zeros.data(), int(zeros.size())));
    ASSERT_TRUE((*silence)->finish());
    const auto diagnostics = VoiceInputAudioDiagnostics::capture(silent, std::nullopt);
    EXPECT_TRUE(diagnostics.hasNoSignal());
    EXPECT_EQ(diagnostics.durationMs, 1000);
}

TEST(RealtimePCMWriterTest, FirstErrorIsKeptAndFormatsItCannotTakeAreRefused)
{
    QTemporaryDir dir;
    int calls = 0;
    auto writer = RealtimePCMWriter::create({ 16000, 1, true }, dir.filePath(QStringLiteral("a.wav")),
        [&](const QByteArray&) -> Result<Done, AudioRecordingFailure> {
            ++calls;
            return Unexpected { AudioRecordingFailure::sink(QStringLiteral("detector gone")) };
        });
    ASSERT_TRUE(writer);
    const auto tone = sineTone(16000, 1, 0.5);
    auto first = (*writer)->append(tone.data(), int(tone.size()));
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), AudioRecordingFailure::sink(QStringLiteral("detector gone")));
    EXPECT_EQ((*writer)->append(tone.data(), 100).error(), first.error());
    EXPECT_EQ((*writer)->finish().error(), first.error());
    EXPECT_EQ(calls, 1);

    for (const AudioStreamFormat format : { AudioStreamFormat { 0, 1, true }, AudioStreamFormat { 48000, 0, true },
             AudioStreamFormat { 48000, 2, false } }) {
        auto refused = RealtimePCMWriter::create(format, dir.filePath(QStringLiteral("b.wav")), {});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().captureError(), RealtimeAudioCaptureError::invalidFormat);
    }
}

// Whatever else fails while the file is written (the sink that feeds the voice activity
// detector, the converter, the sink at the stop's flush), the file is what the person said until
// then: finished whole on every sample written, the very bytes the sink was offered, and kept.
TEST(RealtimePCMWriterTest, AFailureBesideTheFileKeepsItAWholeRecordingOfWhatCameBefore)
{
    enum class Road { sinkMidTake, converterMidTake, sinkAtTheFlush };
    for (Road road : { Road::sinkMidTake, Road::converterMidTake, Road::sinkAtTheFlush }) {
        SCOPED_TRACE(int(road));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rec.wav"));
        // The converter keeps a tail to flush only when it resamples.
        const int rate = road == Road::sinkAtTheFlush ? 48000 : 16000;
        QByteArray offered;
        bool refuse = false;
        auto writer = RealtimePCMWriter::create({ double(rate), 1, true }, path,
            [&](const QByteArray& pcm) -> Result<Done, AudioRecordingFailure> {
                offered += pcm;
                if (refuse)
                    return Unexpected { AudioRecordingFailure::sink(QStringLiteral("detector gone")) };
                return Done {};
            });
        ASSERT_TRUE(writer);
        const auto speech = sineTone(rate, 1, 0.5);
        ASSERT_TRUE((*writer)->append(speech.data(), int(speech.size())));
        const qsizetype said = offered.size();
        Result<Done, AudioRecordingFailure> failed = Done {};
        switch (road) {
        case Road::sinkMidTake:
            refuse = true;
            failed = (*writer)->append(speech.data(), int(speech.size()));
            break;
        case Road::converterMidTake: {
            // One buffer longer than the converter's passes can give out makes it fail partway.
            const auto tooLong = sineTone(rate, 1, 40.0);
            failed = (*writer)->append(tooLong.data(), int(tooLong.size()));
            ASSERT_FALSE(failed);
            EXPECT_EQ(failed.error().captureError(), RealtimeAudioCaptureError::conversionFailed);
            break;
        }
        case Road::sinkAtTheFlush:
            refuse = true;
            failed = (*writer)->finish();
            break;
        }
        ASSERT_FALSE(failed);
        EXPECT_FALSE((*writer)->finish());
        EXPECT_TRUE((*writer)->keptWhatWasWritten()) << "the words said before the failure were discarded";
        ASSERT_TRUE(QFile::exists(path));
        const WavHeader header = readWavHeader(path);
        EXPECT_TRUE(header.canonical);
        EXPECT_EQ(qint64(header.dataSize) + 44, QFileInfo(path).size()) << "a complete file";
        EXPECT_GE(qint64(header.dataSize), qint64(said)) << "what came before the failure";
        EXPECT_EQ(wavData(path), offered);
    }
}

TEST(RealtimeAudioCaptureTest, HardwareThatCannotRecordIsRefused)
{
    EXPECT_EQ(RealtimeAudioCapture::validateInputHardware(48000, 0, 48000).error().recorderError(),
        AudioRecorderError::noInputDevice);
    EXPECT_EQ(RealtimeAudioCapture::validateInputHardware(std::nan(""), 2, 48000).error().recorderError(),
        AudioRecorderError::noInputDevice);
    EXPECT_EQ(RealtimeAudioCapture::validateInputHardware(44100, 2, 48000).error().captureError(),
        RealtimeAudioCaptureError::invalidFormat);
    EXPECT_TRUE(RealtimeAudioCapture::validateInputHardware(48000, 2, 48000));
}

TEST(RealtimeAudioCaptureTest, RecordsTheFedFileAndStopsIntoACompleteWav)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.wav"));
    ASSERT_TRUE(writeFloatWav(source, 48000, 2, sineTone(48000, 2, 0.5)));
    auto engine = std::make_unique<FileFedInputEngine>(SoundFile::read(source));
    auto* feeder = engine.get();
    const QString path = dir.filePath(QStringLiteral("rec.wav"));
    SinkRecord sink;
    std::atomic<int> failures { 0 };
    auto capture = RealtimeAudioCapture::create(std::move(engine), path, keptIn(sink), [&] { ++failures; });
    ASSERT_TRUE(capture);
    ASSERT_TRUE((*capture)->start());
    ASSERT_TRUE(eventually([&] { return feeder->finishedFeeding(); }));
    EXPECT_GT((*capture)->peak(), 0.4);
    EXPECT_TRUE((*capture)->stop());
    EXPECT_EQ(failures, 0);
    EXPECT_NEAR(double(readWavHeader(path).dataSize) / 2, 8000, 16);
    EXPECT_EQ(wavData(path), sink.all());
}

// Every trouble ends the capture once. What the person said before the input went away, the
// queue overflowed or the sink failed stays a complete file.
TEST(RealtimeAudioCaptureTest, FailuresEndTheCaptureOnceAndKeepWhatCameBefore)
{
    enum class Trouble { configurationChange, oversizedBuffer, backlog, failingSink };
    for (Trouble trouble : { Trouble::configurationChange, Trouble::oversizedBuffer, Trouble::backlog, Trouble::failingSink }) {
        SCOPED_TRACE(int(trouble));
        QTemporaryDir dir;
        SoundFile file;
        file.sampleRate = 48000;
        file.channels = 1;
        // The backlog needs more audio than the queue holds: 40 s against about 32 s.
        file.samples = sineTone(48000, 1, trouble == Trouble::backlog ? 40.0 : 1.0);
        auto engine = std::make_unique<FileFedInputEngine>(file);
        auto* feeder = engine.get();
        std::atomic<bool> release { false };
        if (trouble == Trouble::oversizedBuffer)
            feeder->burstFrames = RealtimeAudioCapture::kMaxTapBufferFrames + 1;
        if (trouble == Trouble::backlog)
            feeder->burstWithoutPause = true;
        std::atomic<int> sinkCalls { 0 };
        SinkRecord offered;
        RealtimePCMSink sink = [&](const QByteArray& pcm) -> Result<Done, AudioRecordingFailure> {
            offered.add(pcm);
            // The failing sink lets some of the words by first.
            if (trouble == Trouble::failingSink && ++sinkCalls == 3)
                return Unexpected { AudioRecordingFailure::sink(QStringLiteral("no")) };
            // Holds the conversion queue so that the audio thread's buffers pile up.
            while (trouble == Trouble::backlog && !release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return Done {};
        };
        std::atomic<int> failures { 0 };
        const QString path = dir.filePath(QStringLiteral("rec.wav"));
        auto capture = RealtimeAudioCapture::create(std::move(engine), path, sink, [&] { ++failures; });
        ASSERT_TRUE(capture);
        ASSERT_TRUE((*capture)->start());
        if (trouble == Trouble::configurationChange)
            feeder->changeConfiguration();
        ASSERT_TRUE(eventually([&] { return failures > 0 || feeder->finishedFeeding(); }));
        release = true;
        EXPECT_TRUE((*capture)->hasEnded());
        const bool kept = (*capture)->stop();
        EXPECT_EQ(failures, 1);
        EXPECT_TRUE(kept);
        ASSERT_TRUE(QFile::exists(path));
        const auto header = readWavHeader(path);
        EXPECT_EQ(qint64(header.dataSize) + 44, QFileInfo(path).size()) << "a complete file of what came before";
        if (trouble == Trouble::failingSink) {
            // Nothing after the refused chunk is written: the take ended there.
            EXPECT_EQ(sinkCalls, 3);
            EXPECT_EQ(wavData(path), offered.all());
            EXPECT_GT(header.dataSize, 0u);
        }
        if (trouble == Trouble::backlog) {
            // Every buffer the queue took is in the file: about 32 s of the 40 at 16 kHz.
            const double seconds = double(header.dataSize) / 2 / 16000;
            EXPECT_GT(seconds, 30.0);
            EXPECT_LT(seconds, 40.0);
        }
    }
}

// The disk fills during the take (a file size limit here, which refuses a write as a full disk
// does, once part of it went in): the capture ends once, and the file stays a whole recording of
// every sample written before, the very bytes the sink was given; the words until then are not
// lost with the file.
TEST(RealtimeAudioCaptureTest, AWriteTheDiskRefusesMidTakeKeepsTheWholeRecordingOfWhatCameBefore)
{
    QTemporaryDir dir;
    auto engine = std::make_unique<FileFedInputEngine>(toneFeed(48000, 1, 2.0));
    auto* feeder = engine.get();
    SinkRecord sink;
    std::atomic<int> failures { 0 };
    const QString path = dir.filePath(QStringLiteral("rec.wav"));
    auto capture = RealtimeAudioCapture::create(std::move(engine), path, keptIn(sink), [&] { ++failures; });
    ASSERT_TRUE(capture);
    // Room for about half a second of the 16 kHz samples after the header; an odd size, so the
    // refused write is cut inside a sample.
    constexpr rlim_t room = 44 + 16001;
    rlimit unlimited {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct Restore {
        rlimit limit;
        void (*handler)(int);
        ~Restore()
        {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
        }
    } restore { unlimited, previous };
    const rlimit limited { room, unlimited.rlim_max };
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    ASSERT_TRUE((*capture)->start());
    ASSERT_TRUE(eventually([&] { return failures > 0 || feeder->finishedFeeding(); }));
    const bool kept = (*capture)->stop();
    EXPECT_EQ(failures, 1);
    // Why it ended goes with it: the person is told the disk's fault, not the microphone's.
    EXPECT_EQ((*capture)->endingErrorNumber(), EFBIG);
    EXPECT_TRUE(kept) << "the recording of what came before the full disk was discarded";
    ASSERT_TRUE(QFile::exists(path));
    const auto header = readWavHeader(path);
    EXPECT_EQ(qint64(header.dataSize) + 44, QFileInfo(path).size()) << "a complete file, nothing of the refused write";
    EXPECT_EQ(header.dataSize % 2, 0u);
    EXPECT_GT(header.dataSize, 8000u) << "what came before the full disk";
    EXPECT_LE(qint64(header.dataSize) + 44, qint64(room));
    EXPECT_EQ(wavData(path), sink.all());
}

// A program stopped for seconds gets the sound server's backlog in one burst when it runs
// again: the writer, held as long as the burst lasts, catches up and the take goes on whole.
TEST(RealtimeAudioCaptureTest, AWriterHeldThroughAFiveSecondBurstCatchesUpAndKeepsEveryFrame)
{
    QTemporaryDir dir;
    auto engine = std::make_unique<FileFedInputEngine>(toneFeed(48000, 2, 5.0));
    auto* feeder = engine.get();
    feeder->burstWithoutPause = true;
    // The writer stays stalled until the feed is over: it blocks on the release, not on a time.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    RealtimePCMSink sink = [released](const QByteArray&) -> Result<Done, AudioRecordingFailure> {
        released.wait();
        return Done {};
    };
    std::atomic<int> failures { 0 };
    const QString path = dir.filePath(QStringLiteral("rec.wav"));
    auto capture = RealtimeAudioCapture::create(std::move(engine), path, sink, [&] { ++failures; });
    ASSERT_TRUE(capture);
    ASSERT_TRUE((*capture)->start());
    const bool fed = eventually([&] { return failures > 0 || feeder->finishedFeeding(); });
    release.set_value();
    ASSERT_TRUE(fed);
    EXPECT_TRUE((*capture)->stop());
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE((*capture)->hasEnded());
    EXPECT_EQ((*capture)->endingErrorNumber(), 0);
    EXPECT_NEAR(double(readWavHeader(path).dataSize) / 2, 5.0 * 16000, 16);
}

TEST(RealtimeAudioCaptureTest, LargestTapBufferIsAcceptedAndImmediateStopGivesAnEmptyWav)
{
    QTemporaryDir dir;
    SoundFile file;
    file.sampleRate = 48000;
    file.channels = 1;
    file.samples = sineTone(48000, 1, double(RealtimeAudioCapture::kMaxTapBufferFrames) / 48000);
    auto engine = std::make_unique<FileFedInputEngine>(file);
    auto* feeder = engine.get();
    feeder->burstFrames = RealtimeAudioCapture::kMaxTapBufferFrames;
    std::atomic<int> failures { 0 };
    auto capture = RealtimeAudioCapture::create(std::move(engine), dir.filePath(QStringLiteral("a.wav")), {}, [&] { ++failures; });
    ASSERT_TRUE(capture);
    ASSERT_TRUE((*capture)->start());
    ASSERT_TRUE(eventually([&] { return feeder->finishedFeeding(); }));
    EXPECT_TRUE((*capture)->stop());
    EXPECT_EQ(failures, 0);

    SoundFile nothing;
    nothing.sampleRate = 48000;
    nothing.channels = 2;
    const QString path = dir.filePath(QStringLiteral("b.wav"));
    auto quiet = RealtimeAudioCapture::create(std::make_unique<FileFedInputEngine>(nothing), path, {}, [] {});
    ASSERT_TRUE(quiet);
    ASSERT_TRUE((*quiet)->start());
    EXPECT_TRUE((*quiet)->stop());
    EXPECT_EQ(readWavHeader(path).fileSize, 44);
    EXPECT_TRUE(readWavHeader(path).canonical);
}
