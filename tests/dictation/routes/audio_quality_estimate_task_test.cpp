#include "dictation/routes/audio_quality_estimate_task.h"

#include "audio/capture/wav_file_writer.h"
#include "tests/support/runner/test_wait.h"

#include <QFile>
#include <QObject>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace venkal {
namespace {

using Estimate = FirebaseExpressionPolishAudioQualityEstimate;

QString writeEstimateWav(const QTemporaryDir& dir, const QString& name, int frames, bool tone)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WavFileWriter::header(16000, 1, std::uint32_t(frames * 2)));
    QByteArray samples(frames * 2, '\0');
    if (tone) {
        for (int i = 0; i < frames; ++i) {
            const auto value = qint16(8000 * std::sin(2 * M_PI * 220 * i / 16000.0));
            samples[2 * i] = char(value & 0xFF);
            samples[2 * i + 1] = char((value >> 8) & 0xFF);
        }
    }
    file.write(samples);
    return path;
}

Estimate measuredEstimate()
{
    Estimate estimate;
    estimate.level = u"noisy"_qs;
    estimate.snrDB = 4.5;
    estimate.durationMilliseconds = 1000;
    return estimate;
}

// An analysis that waits until the test opens its gate, and counts its runs.
struct GatedAnalysis {
    std::shared_ptr<QSemaphore> entered = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
    std::optional<Estimate> answer;

    AudioQualityEstimateTask::Analysis analysis() const
    {
        return [entered = entered, gate = gate, runs = runs, answer = answer](const QString&, const CancellationToken&) {
            ++*runs;
            entered->release();
            gate->acquire();
            return answer;
        };
    }
};

TEST(AudioQualityEstimateTaskTest, RealAnalysisOfAToneAndOfAnUnreadableFile)
{
    QTemporaryDir dir;
    const auto tone = AudioQualityEstimateTask::start(writeEstimateWav(dir, u"tone.wav"_qs, 32000, true));
    auto waitingTone = tone.value();
    const auto estimate = testing::resultOf(waitingTone);
    ASSERT_TRUE(estimate.has_value());
    EXPECT_TRUE(QStringList({ u"normal"_qs, u"quiet"_qs, u"noisy"_qs }).contains(estimate->level))
        << estimate->level.toStdString();

    const auto missing = AudioQualityEstimateTask::start(dir.filePath(u"missing.wav"_qs));
    auto waitingMissing = missing.value();
    EXPECT_EQ(testing::resultOf(waitingMissing), std::nullopt);
}

TEST(AudioQualityEstimateTaskTest, CancelledBeforeItsTurnNeverRunsTheAnalysis)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore busy;
    pool.start([&busy] { busy.acquire(); }); // holds the only thread
    std::atomic<int> runs = 0;
    const auto task = AudioQualityEstimateTask::start(
        u"/nonexistent.wav"_qs,
        [&runs](const QString&, const CancellationToken&) {
            ++runs;
            return std::optional<Estimate>(measuredEstimate());
        },
        &pool);
    task.cancel();
    busy.release();
    auto waiting = task.value();
    EXPECT_EQ(testing::resultOf(waiting), std::nullopt);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(task.isFinished());
}

TEST(AudioQualityEstimateTaskTest, CancelledWhileRunningGivesNothing)
{
    GatedAnalysis gated;
    gated.answer = measuredEstimate();
    const auto task = AudioQualityEstimateTask::start(u"/x.wav"_qs, gated.analysis());
    gated.entered->acquire();
    task.cancel();
    gated.gate->release();
    auto waiting = task.value();
    EXPECT_EQ(testing::resultOf(waiting), std::nullopt);
}

TEST(AudioQualityEstimateTaskTest, EvidenceTakesTheAnalysedEstimateElseTheDuration)
{
    QTemporaryDir dir;
    QObject owner;
    const QString wav = writeEstimateWav(dir, u"quiet.wav"_qs, 29280, false); // 1830 ms
    struct Row {
        const char* name;
        QString file;
        std::optional<Estimate> analysed;
        std::optional<Estimate> expected;
    };
    Estimate durationOnly;
    durationOnly.level = u"unknown"_qs;
    durationOnly.durationMilliseconds = 1830;
    const Row rows[] = {
        { "analysed", wav, measuredEstimate(), measuredEstimate() },
        { "analysis failed, duration known", wav, std::nullopt, durationOnly },
        { "neither", dir.filePath(u"missing.wav"_qs), std::nullopt, std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto snapshot = std::make_shared<VoiceLocalEvidenceSnapshot>();
        snapshot->audioQualityEstimate = measuredEstimate(); // a stale value the collection replaces
        snapshot->transcriptionEvidence = VoiceTranscriptionEvidenceValue { measuredEstimate() };
        const auto answer = row.analysed;
        auto collecting = collectTranscriptionEvidence(&owner, row.file, snapshot, CancellationToken(),
            [answer](const QString&, const CancellationToken&) { return answer; });
        const auto evidence = testing::resultOf(collecting);
        EXPECT_EQ(snapshot->audioQualityEstimate, row.expected);
        if (row.expected) {
            ASSERT_TRUE(evidence.has_value());
            EXPECT_EQ(evidence->audioQualityEstimate, row.expected);
            ASSERT_TRUE(snapshot->transcriptionEvidence.has_value());
            EXPECT_EQ(snapshot->transcriptionEvidence->audioQualityEstimate, row.expected);
        } else {
            EXPECT_FALSE(evidence.has_value());
            EXPECT_FALSE(snapshot->transcriptionEvidence.has_value());
        }
    }
}

TEST(AudioQualityEstimateTaskTest, CancelledEvidenceLeavesTheSnapshotAlone)
{
    QObject owner;
    GatedAnalysis gated;
    gated.answer = measuredEstimate();
    auto collection = startImmediateTranscriptionEvidenceCollection(&owner, u"/x.wav"_qs, gated.analysis());
    gated.entered->acquire();
    collection.cancel();
    gated.gate->release();
    EXPECT_EQ(testing::resultOf(*collection.task), std::nullopt);
    EXPECT_FALSE(collection.snapshot->audioQualityEstimate.has_value());
    EXPECT_FALSE(collection.snapshot->transcriptionEvidence.has_value());
}

TEST(AudioQualityEstimateTaskTest, NoOwnerNoAnalysis)
{
    auto owner = std::make_unique<QObject>();
    QPointer<QObject> gone = owner.get();
    owner.reset();
    GatedAnalysis gated;
    auto snapshot = std::make_shared<VoiceLocalEvidenceSnapshot>();
    auto collecting = collectTranscriptionEvidence(gone, u"/x.wav"_qs, snapshot, CancellationToken(), gated.analysis());
    EXPECT_EQ(testing::resultOf(collecting), std::nullopt);
    EXPECT_EQ(*gated.runs, 0);
}

} // namespace
} // namespace venkal
