#include "dictation/pipeline/pipeline_timing_marks.h"

#include "dictation/recording/recording_clock.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

PipelineTimingSnapshot versionFive(std::optional<double> decoded)
{
    PipelineTimingSnapshot timing;
    timing.measurementVersion = 5;
    timing.totalDurationSeconds = 9;
    timing.client = PipelineClientTimingV5 {};
    timing.client->responseDecodedOffsetSeconds = decoded;
    timing.client->insertionTerminalOffsetSeconds = 42;
    timing.client->multipartReadyOffsetSeconds = 0.3;
    return timing;
}

TEST(PipelineTimingMarksTest, MarksNeedClientData)
{
    PipelineTimingSnapshot withoutClient;
    withoutClient.measurementVersion = 4;
    EXPECT_EQ(PipelineTimingMarks::markingDeliveryGate(withoutClient, 100, 103), withoutClient);
    EXPECT_EQ(PipelineTimingMarks::markingDeliveryGate(std::nullopt, 100, 103), std::nullopt);
    EXPECT_EQ(PipelineTimingMarks::markingEffectIssued(withoutClient, 100, 104), withoutClient);

    // Version 4 with client marks is marked too: the marks do not look at the version.
    auto marked = versionFive(1.0);
    marked.measurementVersion = 4;
    marked = *PipelineTimingMarks::markingDeliveryGate(marked, 100, 102.5);
    EXPECT_DOUBLE_EQ(*marked.client->deliveryGateDoneOffsetSeconds, 2.5);
    marked = *PipelineTimingMarks::markingDeliveryGate(marked, 100, 99); // uptime before the stop
    EXPECT_EQ(marked.client->deliveryGateDoneOffsetSeconds, 0.0);
    marked = *PipelineTimingMarks::markingEffectIssued(marked, 100, 101.25);
    EXPECT_DOUBLE_EQ(*marked.client->effectIssuedOffsetSeconds, 1.25);
}

TEST(PipelineTimingMarksTest, FinalizingVersionFive)
{
    // Delivered: the terminal offset is the total; the delivery step runs from the decoded answer.
    const auto delivered = *PipelineTimingMarks::finalizedVoicePipelineTiming(
        versionFive(1.5), QDateTime(), QDateTime(), QDateTime::currentDateTimeUtc(), 100.0, 104.0);
    EXPECT_EQ(delivered.totalDurationSeconds, 4.0);
    EXPECT_EQ(delivered.client->insertionTerminalOffsetSeconds, 4.0);
    EXPECT_EQ(delivered.delivery, (PipelineStepTiming { u"response_decoded_to_insertion_terminal"_qs, 2.5 }));
    EXPECT_EQ(delivered.client->multipartReadyOffsetSeconds, 0.3);

    // No decoded mark: no delivery step, the terminal and total still set.
    const auto undecoded = *PipelineTimingMarks::finalizedVoicePipelineTiming(
        versionFive(std::nullopt), QDateTime(), QDateTime(), QDateTime::currentDateTimeUtc(), 100.0, 103.0);
    EXPECT_EQ(undecoded.delivery, std::nullopt);
    EXPECT_EQ(undecoded.totalDurationSeconds, 3.0);
    EXPECT_EQ(undecoded.client->insertionTerminalOffsetSeconds, 3.0);

    // Nothing delivered: the decoded mark is the total, the terminal goes.
    const auto notDelivered = *PipelineTimingMarks::finalizedVoicePipelineTiming(
        versionFive(1.5), QDateTime(), QDateTime(), std::nullopt, 100.0, 103.0);
    EXPECT_EQ(notDelivered.totalDurationSeconds, 1.5);
    EXPECT_EQ(notDelivered.client->insertionTerminalOffsetSeconds, std::nullopt);
    EXPECT_EQ(notDelivered.delivery, std::nullopt);

    // A decoded mark later than the terminal never gives a negative step.
    const auto clamped = *PipelineTimingMarks::finalizedVoicePipelineTiming(
        versionFive(5.0), QDateTime(), QDateTime(), QDateTime::currentDateTimeUtc(), 100.0, 99.0);
    EXPECT_EQ(clamped.totalDurationSeconds, 0.0);
    EXPECT_EQ(clamped.delivery->durationSeconds, 0.0);
}

TEST(PipelineTimingMarksTest, FinalizingByWallClock)
{
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    const QDateTime ready = started.addMSecs(2500);
    // Older measurement, or no stop uptime, or no client marks: the dates decide.
    auto noClient = versionFive(1.0);
    noClient.client.reset();
    const std::optional<PipelineTimingSnapshot> inputs[] = { versionFive(1.0), noClient };
    for (const auto& input : inputs) {
        const auto delivered = *PipelineTimingMarks::finalizedVoicePipelineTiming(
            input, started, ready, ready.addMSecs(750), input->client ? std::nullopt : std::optional(100.0), 200.0);
        EXPECT_EQ(delivered.delivery, (PipelineStepTiming { u"result_to_insert"_qs, 0.75 }));
        EXPECT_EQ(delivered.totalDurationSeconds, 3.25);
        const auto kept = *PipelineTimingMarks::finalizedVoicePipelineTiming(input, started, ready, std::nullopt, std::nullopt);
        EXPECT_EQ(kept.delivery, std::nullopt);
        EXPECT_EQ(kept.totalDurationSeconds, 2.5);
    }
    // A clock set back gives 0, never a negative duration.
    const auto backwards = *PipelineTimingMarks::finalizedVoicePipelineTiming(
        PipelineTimingSnapshot {}, ready, started, started.addSecs(-1), std::nullopt);
    EXPECT_EQ(backwards.totalDurationSeconds, 0.0);
    EXPECT_EQ(backwards.delivery->durationSeconds, 0.0);
    EXPECT_EQ(PipelineTimingMarks::finalizedVoicePipelineTiming(std::nullopt, started, ready, ready, 1.0), std::nullopt);
}

// The recording marks the stop request on its clock, the pipeline every later mark on its own:
// one clock, so marks taken just after the stop are offsets of about nothing. A stop marked on a
// stopwatch of the program's would put the program's start after the clock's origin into every
// offset (2153 s for a dictation of half a second in a program started 36 minutes after boot),
// and this test runs long after the system's start.
TEST(PipelineTimingMarksTest, TheStopRequestIsMarkedOnThePipelinesClock)
{
    const double stopRequested = RecordingClock::system()->uptime();
    const auto issued = *PipelineTimingMarks::markingEffectIssued(versionFive(std::nullopt), stopRequested);
    const auto finalized = *PipelineTimingMarks::finalizedVoicePipelineTiming(
        issued, QDateTime(), QDateTime(), QDateTime::currentDateTimeUtc(), stopRequested);
    ASSERT_TRUE(finalized.client->effectIssuedOffsetSeconds);
    ASSERT_TRUE(finalized.client->insertionTerminalOffsetSeconds);
    EXPECT_LT(*finalized.client->effectIssuedOffsetSeconds, 1.0);
    EXPECT_LT(*finalized.client->insertionTerminalOffsetSeconds, 1.0);
    EXPECT_LT(finalized.totalDurationSeconds, 1.0);
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

TEST(PipelineTimingMarksTest, CrossLanguageServerTimingTakesTheFirstKeyPresent)
{
    FirebaseCrossLanguageAudioResult response;
    response.timingMilliseconds = QHash<QString, qint64> { { u"upload_read"_qs, 4 }, { u"auth"_qs, 9 },
        { u"auth_gate"_qs, 7 }, { u"stt"_qs, 300 }, { u"direct_translate"_qs, 80 }, { u"translate"_qs, 90 },
        { u"total"_qs, 500 } };
    response.generationPath = u"direct"_qs;
    response.generationAttemptCount = 2;
    response.runtimeAdmission = RuntimeAdmissionDiagnostics { u"session"_qs, 12, 5, true };
    const auto timing = PipelineTimingMarks::crossLanguageServerTiming(response);
    EXPECT_EQ(timing.requestParseMilliseconds, 4);
    EXPECT_EQ(timing.versionGateMilliseconds, std::nullopt);
    EXPECT_EQ(timing.authGateMilliseconds, 7);
    EXPECT_EQ(timing.sttMilliseconds, 300);
    EXPECT_EQ(timing.generationMilliseconds, 90);
    EXPECT_EQ(timing.serverTotalMilliseconds, 500);
    EXPECT_EQ(timing.providerAttemptCount, 2);
    EXPECT_EQ(timing.generationEngine, u"direct"_qs); // the path stands in for a missing engine
    EXPECT_EQ(timing.admissionMode, u"session"_qs);
    EXPECT_EQ(timing.admissionJoinWaitMilliseconds, 5);
    EXPECT_EQ(timing.admissionCompletedNoLaterThanSTT, true);

    response.generationEngine = u"engine-b"_qs;
    response.runtimeAdmission.reset();
    response.timingMilliseconds.reset();
    const auto bare = PipelineTimingMarks::crossLanguageServerTiming(response);
    EXPECT_EQ(bare.generationEngine, u"engine-b"_qs);
    EXPECT_EQ(bare.serverTotalMilliseconds, std::nullopt);
    EXPECT_EQ(bare.admissionMode, std::nullopt);
    EXPECT_EQ(bare.admissionCompletedNoLaterThanSTT, std::nullopt);
}

} // namespace
} // namespace venkal
