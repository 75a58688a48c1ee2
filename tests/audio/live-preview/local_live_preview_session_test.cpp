#include "audio/live-preview/local_live_preview_recognizer.h"
#include "audio/live-preview/local_live_preview_session.h"
#include "platform/fake/scripted_speech_recognition_service.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace std::chrono_literals;

struct Presented {
    std::optional<LocalLivePreviewTranscript> transcript;
    bool isProcessing = false;

    bool operator==(const Presented&) const = default;
};

const Presented kSessionListening { LocalLivePreviewTranscript {}, false };
const Presented kSessionRemoved { std::nullopt, false };

// A session on the scripted recognizer that records every presentation.
struct SessionProbe {
    std::shared_ptr<ScriptedSpeechRecognitionService> service = std::make_shared<ScriptedSpeechRecognitionService>();
    QList<Presented> presented;
    std::shared_ptr<LocalLivePreviewSession> session;

    explicit SessionProbe(QList<QList<SpeechRecognitionUpdate>> updates = {},
        QList<SpeechRecognitionUpdate> finalUpdates = {}, bool english = true)
    {
        if (english) {
            service->setSupportedLocales({ { "en-US", "en-US" } });
            service->setAssetStatus("en-US", SpeechAssetStatus::installed);
        }
        service->setAnalysisScript({ .updatesPerBuffer = std::move(updates), .finalUpdates = std::move(finalUpdates) });
        session = LocalLivePreviewSession::makeIfAvailable(
            QUuid::createUuid(),
            [this](const std::optional<LocalLivePreviewTranscript>& transcript, bool processing) {
                presented.append({ transcript, processing });
            },
            service);
    }

    void feed(int buffers)
    {
        for (int i = 0; i < buffers; ++i)
            session->appendPCM(QByteArray(320, '\0'));
    }
    int analysed() const { return int(service->record().bufferSampleCounts.size()); }
};

TEST(LocalLivePreviewSessionTest, PresentsEveryUpdateThenFinalizes)
{
    SessionProbe probe({ { { "hi", false } }, { { "hi", true } } }, { { " there", true } });
    probe.session->begin({ "en-US" }, {});
    EXPECT_EQ(probe.presented, QList<Presented> { kSessionListening });
    probe.feed(2);
    ASSERT_TRUE(testing::waitUntil([&] { return probe.presented.size() == 3; }));
    EXPECT_EQ(probe.presented[1], (Presented { LocalLivePreviewTranscript { "", "hi" }, false }));
    EXPECT_EQ(probe.presented[2], (Presented { LocalLivePreviewTranscript { "hi", "" }, false }));

    probe.session->finishSpeaking();
    EXPECT_TRUE(probe.session->isProcessing());
    // The card turns to finalizing at once with what it has, then takes the last final.
    EXPECT_EQ(probe.presented[3], (Presented { LocalLivePreviewTranscript { "hi", "" }, true }));
    ASSERT_TRUE(testing::waitUntil([&] { return probe.presented.size() == 5; }));
    EXPECT_EQ(probe.presented[4], (Presented { LocalLivePreviewTranscript { "hi there", "" }, true }));
    EXPECT_EQ(probe.session->transcript(), (LocalLivePreviewTranscript { "hi there", "" }));
}

TEST(LocalLivePreviewSessionTest, FinishingBeforeAnyUpdatePresentsNothingUntilAFinalArrives)
{
    SessionProbe probe({}, { { "late", true } });
    probe.session->begin({ "en-US" }, {});
    probe.feed(1);
    probe.session->finishSpeaking();
    EXPECT_TRUE(probe.session->isProcessing());
    EXPECT_EQ(probe.presented, QList<Presented> { kSessionListening });
    ASSERT_TRUE(testing::waitUntil([&] { return probe.presented.size() == 2; }));
    EXPECT_EQ(probe.presented[1], (Presented { LocalLivePreviewTranscript { "late", "" }, true }));
}

TEST(LocalLivePreviewSessionTest, DismissIsFinal)
{
    SessionProbe probe({ { { "one", false } }, { { "two", false } } });
    probe.service->holdAnalysis();
    probe.session->begin({ "en-US" }, {});
    probe.feed(2);
    probe.session->dismiss();
    probe.session->dismiss();
    probe.session->finishSpeaking();
    probe.service->releaseAnalysis();
    // Whatever the recognizer still produces is ignored; the card stays removed.
    QTest::qWait(100);
    EXPECT_EQ(probe.presented, (QList<Presented> { kSessionListening, kSessionRemoved }));
    EXPECT_TRUE(probe.session->isDismissed());
    EXPECT_FALSE(probe.session->isProcessing());
    EXPECT_FALSE(probe.session->transcript());
    probe.session->begin({ "en-US" }, {});
    EXPECT_EQ(probe.presented.size(), 2);
}

TEST(LocalLivePreviewSessionTest, AnUnavailableRecognizerRemovesTheCardOnce)
{
    SessionProbe probe({}, {}, false);
    probe.session->begin({ "de-DE", "fr" }, {});
    ASSERT_TRUE(testing::waitUntil([&] { return probe.session->isDismissed(); }));
    QTest::qWait(50);
    EXPECT_EQ(probe.presented, (QList<Presented> { kSessionListening, kSessionRemoved }));
}

TEST(LocalLivePreviewSessionTest, TheSinkFeedsTheRecognizerWithoutHoldingTheSession)
{
    SessionProbe probe;
    const LocalLivePreviewSession::PCMSink sink = probe.session->pcmSink();
    std::weak_ptr<LocalLivePreviewSession> weak = probe.session;
    probe.session->begin({ "en-US" }, { "Venkal" });
    sink(QByteArray(640, '\0'));
    ASSERT_TRUE(testing::waitUntil([&] { return probe.analysed() == 1; }));
    EXPECT_EQ(probe.service->record().contextualStrings, QStringList { "Venkal" });
    probe.session.reset();
    EXPECT_TRUE(weak.expired());
    // Recognition ended with the session: later audio is ignored.
    sink(QByteArray(640, '\0'));
    QTest::qWait(50);
    EXPECT_EQ(probe.analysed(), 1);
}

} // namespace
} // namespace venkal
