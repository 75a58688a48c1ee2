#include "audio/live-preview/local_live_preview_recognizer.h"
#include "platform/fake/scripted_speech_recognition_service.h"
#include "tests/support/runner/test_wait.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <mutex>

namespace venkal {
namespace {

using namespace std::chrono_literals;

// Collects what a recognizer reports: its trace lines (from its worker thread) and its
// callbacks (on the GUI thread).
struct RecognizerProbe {
    std::mutex mutex;
    QStringList traceLines;
    QList<LocalLivePreviewTranscript> texts;
    int unavailable = 0;

    LocalLivePreviewRecognizer::Trace trace()
    {
        return [this](const QString& line) {
            std::lock_guard lock(mutex);
            traceLines.append(line);
        };
    }
    QStringList lines()
    {
        std::lock_guard lock(mutex);
        return traceLines;
    }
    bool traced(const QString& pattern)
    {
        const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
        for (const QString& line : lines()) {
            if (expression.match(line).hasMatch())
                return true;
        }
        return false;
    }
    void start(LocalLivePreviewRecognizer& recognizer, const QStringList& candidates,
        const QStringList& terms = {})
    {
        recognizer.start(
            candidates, terms, [this](const LocalLivePreviewTranscript& text) { texts.append(text); },
            [this] { ++unavailable; });
    }
};

QByteArray recognizerPCM(int frames, std::int16_t first = 0)
{
    QByteArray bytes(frames * 2, '\0');
    auto* samples = reinterpret_cast<std::int16_t*>(bytes.data());
    for (int i = 0; i < frames; ++i)
        samples[i] = std::int16_t(first + i);
    return bytes;
}

std::shared_ptr<ScriptedSpeechRecognitionService> englishSpeechService()
{
    auto service = std::make_shared<ScriptedSpeechRecognitionService>();
    service->setSupportedLocales({ { "en", "en_US" }, { "en-GB", "en_GB" } });
    service->setAssetStatus("en_US", SpeechAssetStatus::installed);
    return service;
}

TEST(LocalLivePreviewRecognizerTest, TracesTheLocaleChoice)
{
    auto service = englishSpeechService();
    service->setInstalledLocales({ "en-us" });
    // Listed as installed although its asset status says only supported.
    service->setAssetStatus("en_US", SpeechAssetStatus::supported);
    RecognizerProbe probe;
    LocalLivePreviewRecognizer recognizer(service, probe.trace());
    probe.start(recognizer, { "fr", "en" }, { "Venkal", "Tarvo" });
    recognizer.finish();
    ASSERT_TRUE(testing::waitUntil([&] { return probe.traced("ended outcome=finalized .*"); }));
    const QStringList lines = probe.lines();
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "candidate index=0 outcome=unsupported_language");
    EXPECT_EQ(lines[1], "candidate index=1 locale=en_US asset_status=supported installed_list=yes");
    EXPECT_EQ(lines[2], "candidate index=1 locale=en_US outcome=installed");
    EXPECT_TRUE(QRegularExpression("^prepared ms=\\d+ terms=2$").match(lines[3]).hasMatch()) << lines[3].toStdString();
    EXPECT_TRUE(QRegularExpression("^ended outcome=finalized ms=\\d+ buffers=0 updates=0$").match(lines[4]).hasMatch())
        << lines[4].toStdString();
    EXPECT_EQ(service->record().contextualStrings, (QStringList { "Venkal", "Tarvo" }));
    EXPECT_EQ(probe.unavailable, 0);
}

TEST(LocalLivePreviewRecognizerTest, EveryFailureEndsInOneUnavailable)
{
    struct Row {
        const char* name;
        QStringList candidates;
        std::function<void(ScriptedSpeechRecognitionService&)> script;
        QString lastLine;
    };
    const QList<Row> rows {
        { "no candidates", {}, [](ScriptedSpeechRecognitionService&) {}, "unavailable stage=no_locale candidates=0" },
        { "no language", { "de", "fr" }, [](ScriptedSpeechRecognitionService&) {},
            "unavailable stage=no_locale candidates=2" },
        { "model missing, no install",
            { "en" },
            [](ScriptedSpeechRecognitionService& service) {
                service.setAssetStatus("en_US", SpeechAssetStatus::supported);
            },
            "unavailable stage=no_locale candidates=1" },
        { "no audio format",
            { "en" },
            [](ScriptedSpeechRecognitionService& service) { service.setBestAudioFormat(std::nullopt); },
            "unavailable stage=no_audio_format" },
        { "model fails to load",
            { "en" },
            [](ScriptedSpeechRecognitionService& service) {
                service.setAnalysisScript({ .prepareError = SpeechRecognitionError { "ModelLoad", 3 } });
            },
            "unavailable stage=analyzer_error error=ModelLoad#3" },
        { "decoding fails",
            { "en" },
            [](ScriptedSpeechRecognitionService& service) { service.setAnalysisScript({ .failingBuffer = 1 }); },
            "unavailable stage=analyzer_error error=ScriptedSpeech#7" },
        { "finalizing fails",
            { "en" },
            [](ScriptedSpeechRecognitionService& service) {
                service.setAnalysisScript({ .finalizeError = SpeechRecognitionError { "Final", -2 } });
            },
            "unavailable stage=analyzer_error error=Final#-2" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto service = englishSpeechService();
        row.script(*service);
        RecognizerProbe probe;
        LocalLivePreviewRecognizer recognizer(service, probe.trace());
        recognizer.setInstallWait(50ms);
        recognizer.appendPCM(recognizerPCM(160));
        recognizer.appendPCM(recognizerPCM(160));
        probe.start(recognizer, row.candidates);
        recognizer.finish();
        ASSERT_TRUE(testing::waitUntil([&] { return probe.unavailable > 0; }));
        // Nothing more arrives.
        QTest::qWait(50);
        EXPECT_EQ(probe.unavailable, 1);
        EXPECT_EQ(probe.lines().constLast(), row.lastLine);
        EXPECT_TRUE(probe.texts.isEmpty());
    }
}

TEST(LocalLivePreviewRecognizerTest, FinalsAccumulateAndVolatileTextIsReplaced)
{
    auto service = englishSpeechService();
    service->setAnalysisScript({
        .updatesPerBuffer = { { { "hel", false } }, { { "hello", false }, { "hello", true } },
            { { " wor", false } }, { { " world", true }, { " again", false } } },
        .finalUpdates = { { " again", true } },
    });
    RecognizerProbe probe;
    LocalLivePreviewRecognizer recognizer(service, probe.trace());
    for (int i = 0; i < 4; ++i)
        recognizer.appendPCM(recognizerPCM(1024));
    probe.start(recognizer, { "en" });
    recognizer.finish();
    ASSERT_TRUE(testing::waitUntil([&] { return probe.traced("ended outcome=finalized .*"); }));
    const QList<LocalLivePreviewTranscript> expected {
        { "", "hel" },
        { "", "hello" },
        { "hello", "" },
        { "hello", " wor" },
        { "hello world", "" },
        { "hello world", " again" },
        { "hello world again", "" },
    };
    EXPECT_EQ(probe.texts, expected);
    EXPECT_TRUE(probe.traced("first_text ms=\\d+"));
    EXPECT_TRUE(probe.traced("ended outcome=finalized ms=\\d+ buffers=4 updates=7"));
    // No line carries transcript text.
    for (const QString& line : probe.lines())
        EXPECT_FALSE(line.contains("hello") || line.contains("world")) << line.toStdString();
}

TEST(LocalLivePreviewRecognizerTest, AppendedChunksAreWholeSamplesAndStopAtFinish)
{
    auto service = englishSpeechService();
    RecognizerProbe probe;
    LocalLivePreviewRecognizer recognizer(service, probe.trace());
    recognizer.appendPCM(QByteArray(1, '\x01'));
    recognizer.appendPCM(QByteArray());
    QByteArray odd = recognizerPCM(3, 100);
    odd.append('\x7f');
    recognizer.appendPCM(odd);
    recognizer.appendPCM(recognizerPCM(160, 200));
    // Audio buffered before the locale is chosen is recognized after a finish.
    probe.start(recognizer, { "en" });
    recognizer.finish();
    recognizer.appendPCM(recognizerPCM(160, 300));
    ASSERT_TRUE(testing::waitUntil([&] { return probe.traced("ended outcome=finalized .*"); }));
    const auto record = service->record();
    EXPECT_EQ(record.bufferSampleCounts, (QList<int> { 3, 160 }));
    EXPECT_EQ(record.firstSamples, (QList<std::int16_t> { 100, 200 }));
    EXPECT_EQ(record.finalizeCalls, 1);
}

TEST(LocalLivePreviewRecognizerTest, KeepsOnlyTheNewestBuffersWhenRecognitionLags)
{
    auto service = englishSpeechService();
    RecognizerProbe probe;
    LocalLivePreviewRecognizer recognizer(service, probe.trace());
    const int extra = 6;
    for (int i = 0; i < LocalLivePreviewRecognizer::kBufferLimit + extra; ++i)
        recognizer.appendPCM(recognizerPCM(2, std::int16_t(i)));
    EXPECT_EQ(recognizer.pendingBufferCount(), LocalLivePreviewRecognizer::kBufferLimit);
    probe.start(recognizer, { "en" });
    recognizer.finish();
    ASSERT_TRUE(testing::waitUntil([&] { return probe.traced("ended outcome=finalized .*"); }));
    const auto record = service->record();
    ASSERT_EQ(record.firstSamples.size(), LocalLivePreviewRecognizer::kBufferLimit);
    EXPECT_EQ(record.firstSamples.front(), extra);
    EXPECT_EQ(record.firstSamples.back(), LocalLivePreviewRecognizer::kBufferLimit + extra - 1);
}

TEST(LocalLivePreviewRecognizerTest, CancelWhileFeedingEndsSilently)
{
    auto service = englishSpeechService();
    service->holdAnalysis();
    RecognizerProbe probe;
    LocalLivePreviewRecognizer recognizer(service, probe.trace());
    probe.start(recognizer, { "en" });
    recognizer.appendPCM(recognizerPCM(160));
    recognizer.appendPCM(recognizerPCM(160));
    ASSERT_TRUE(testing::waitUntil([&] { return probe.traced("prepared .*"); }));
    QTest::qWait(20);
    recognizer.cancel();
    recognizer.appendPCM(recognizerPCM(160));
    service->releaseAnalysis();
    ASSERT_TRUE(testing::waitUntil([&] { return probe.traced("ended outcome=cancelled ms=\\d+ buffers=\\d+"); }));
    QTest::qWait(50);
    EXPECT_EQ(probe.unavailable, 0);
    EXPECT_EQ(service->record().cancelCalls, 1);
    EXPECT_EQ(service->record().finalizeCalls, 0);
}

TEST(LocalLivePreviewRecognizerTest, DestructionNeverWaitsForTheWorker)
{
    auto service = englishSpeechService();
    service->holdAnalysis();
    RecognizerProbe probe;
    {
        LocalLivePreviewRecognizer recognizer(service, probe.trace());
        probe.start(recognizer, { "en" });
        recognizer.appendPCM(recognizerPCM(160));
        ASSERT_TRUE(testing::waitUntil([&] { return probe.traced("prepared .*"); }));
    }
    // The worker is still held inside the analysis; the recognizer is already gone.
    service->releaseAnalysis();
    ASSERT_TRUE(testing::waitUntil([&] { return probe.traced("ended outcome=cancelled .*"); }));
    EXPECT_EQ(probe.unavailable, 0);
}

TEST(LocalLivePreviewRecognizerTest, ConvertsForAnAnalysisThatTakesAnotherFormat)
{
    auto service = englishSpeechService();
    service->setBestAudioFormat(SpeechAudioFormat { 16000, 2 });
    RecognizerProbe probe;
    LocalLivePreviewRecognizer recognizer(service, probe.trace());
    for (int i = 0; i < 4; ++i)
        recognizer.appendPCM(recognizerPCM(1600));
    probe.start(recognizer, { "en" });
    recognizer.finish();
    ASSERT_TRUE(testing::waitUntil([&] { return probe.traced("ended outcome=finalized .*"); }));
    int samples = 0;
    for (int count : service->record().bufferSampleCounts) {
        EXPECT_EQ(count % 2, 0);
        samples += count;
    }
    // Two channels of nearly all the frames (the resampler may hold a few back).
    EXPECT_GT(samples, 2 * 4 * 1600 - 2 * 400);
}

} // namespace
} // namespace venkal
