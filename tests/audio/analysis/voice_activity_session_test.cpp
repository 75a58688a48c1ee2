#include "audio/analysis/fvad.h"
#include "audio/analysis/voice_activity_session.h"
#include "tests/audio/pcm_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace venkal {
namespace {

using testing::littleEndianBytes;
using testing::runFixtureTool;

// Reads raw 16 kHz mono 16-bit PCM made by sox and classifies it with the real adapter.
std::vector<int> classifyRawFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<int> results;
    Fvad* vad = fvad_new();
    EXPECT_NE(vad, nullptr);
    EXPECT_EQ(fvad_set_sample_rate(vad, 16000), 0);
    EXPECT_EQ(fvad_set_mode(vad, 0), 0);
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
    const size_t count = static_cast<size_t>(bytes.size()) / 2;
    for (size_t start = 0; start + 160 <= count; start += 160)
        results.push_back(fvad_process(vad, samples + start, 160));
    fvad_free(vad);
    return results;
}

TEST(FvadAdapter, SilenceHasNoVoiceAndSpeechHasVoice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString silence = dir.filePath(QStringLiteral("silence.raw"));
    const QString spoken = dir.filePath(QStringLiteral("spoken.wav"));
    const QString speech = dir.filePath(QStringLiteral("speech.raw"));
    const QStringList rawFormat {QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
                                 QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"),
                                 QStringLiteral("signed-integer")};
    ASSERT_TRUE(runFixtureTool(QStringLiteral("sox"), QStringList {QStringLiteral("-D"), QStringLiteral("-n")} + rawFormat
                                                          + QStringList {silence, QStringLiteral("trim"), QStringLiteral("0"),
                                                                         QStringLiteral("2")}));
    ASSERT_TRUE(runFixtureTool(QStringLiteral("espeak-ng"),
                               {QStringLiteral("-w"), spoken,
                                QStringLiteral("The quick brown fox jumps over the lazy dog near the river bank.")}));
    ASSERT_TRUE(runFixtureTool(QStringLiteral("sox"), QStringList {QStringLiteral("-D"), spoken} + rawFormat
                                                          + QStringList {speech}));

    const std::vector<int> silent = classifyRawFile(silence);
    ASSERT_EQ(silent.size(), 200u);
    EXPECT_EQ(std::count(silent.begin(), silent.end(), 1), 0);
    EXPECT_EQ(std::count(silent.begin(), silent.end(), -1), 0);

    const std::vector<int> voiced = classifyRawFile(speech);
    ASSERT_GT(voiced.size(), 100u);
    EXPECT_EQ(std::count(voiced.begin(), voiced.end(), -1), 0);
    // Spoken text is mostly voiced; a detector that answers 0 everywhere must fail here.
    EXPECT_GT(std::count(voiced.begin(), voiced.end(), 1), static_cast<long>(voiced.size() / 3));

    // The whole session on the same speech latches.
    QFile file(speech);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    VoiceActivitySession session;
    ASSERT_TRUE(session.isAvailable());
    session.appendPCM(file.readAll());
    EXPECT_TRUE(session.hasSpeech());
}

TEST(FvadAdapter, RejectsWhatLibfvadRejects)
{
    Fvad* vad = fvad_new();
    ASSERT_NE(vad, nullptr);
    EXPECT_EQ(fvad_set_mode(vad, 4), -1);
    EXPECT_EQ(fvad_set_mode(vad, -1), -1);
    EXPECT_EQ(fvad_set_mode(vad, 3), 0);
    EXPECT_EQ(fvad_set_sample_rate(vad, 44100), -1);
    EXPECT_EQ(fvad_set_sample_rate(vad, 16000), 0);
    const std::vector<int16_t> frame(480, 0);
    EXPECT_EQ(fvad_process(vad, frame.data(), 159), -1);
    EXPECT_EQ(fvad_process(vad, frame.data(), 480), 0);  // 30 ms at 16 kHz
    // After a reset the detector is back at 8 kHz: 160 samples are 20 ms there, 480 are 60 ms.
    fvad_reset(vad);
    EXPECT_EQ(fvad_process(vad, frame.data(), 160), 0);
    EXPECT_EQ(fvad_process(vad, frame.data(), 480), -1);
    fvad_free(vad);
    fvad_free(nullptr);
    EXPECT_EQ(fvad_process(nullptr, frame.data(), 160), -1);
}

// A classifier that answers from a script (then 0), counting its calls.
struct ScriptedClassifier {
    std::deque<int32_t> script;
    int calls = 0;
    std::vector<std::vector<int16_t>> frames;

    VoiceActivitySession::FrameClassifier function()
    {
        return [this](Fvad*, const int16_t* samples, size_t count) {
            ++calls;
            frames.emplace_back(samples, samples + count);
            if (script.empty())
                return 0;
            const int32_t next = script.front();
            script.pop_front();
            return next;
        };
    }
};

QByteArray silentFrames(int frames)
{
    return QByteArray(frames * 320, '\0');
}

TEST(VoiceActivitySession, AssemblesSamplesAcrossOddChunks)
{
    ScriptedClassifier classifier;
    VoiceActivitySession session(&fvad_new, classifier.function());
    std::vector<int16_t> samples(320);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<int>(i) * 101 - 16000);
    QByteArray bytes = littleEndianBytes(samples) + QByteArray(1, '\x7f');  // 641 bytes
    // Split inside a sample and at uneven places.
    session.appendPCM(bytes.left(3));
    session.appendPCM(bytes.mid(3, 318));
    session.appendPCM(bytes.mid(321));
    EXPECT_EQ(session.processedFrames(), 2);
    ASSERT_EQ(classifier.frames.size(), 2u);
    EXPECT_EQ(classifier.frames[0], std::vector<int16_t>(samples.begin(), samples.begin() + 160));
    EXPECT_EQ(classifier.frames[1], std::vector<int16_t>(samples.begin() + 160, samples.end()));
    // The pending low byte 0x7f joins the next byte: 0x807f is -32641.
    session.appendPCM(QByteArray(1, '\x80') + QByteArray(318, '\0'));
    ASSERT_EQ(classifier.frames.size(), 3u);
    EXPECT_EQ(classifier.frames[2][0], static_cast<int16_t>(-32641));
}

TEST(VoiceActivitySession, SpeechLatchesOnlyOnSustainedVoice)
{
    struct Case {
        const char* name;
        std::vector<int32_t> script;
        bool latches;
    };
    const std::vector<Case> cases {
        {"21 voiced frames", std::vector<int32_t>(21, 1), false},
        {"22 voiced frames", std::vector<int32_t>(22, 1), true},
        {"alternating", [] {
             std::vector<int32_t> s;
             for (int i = 0; i < 200; ++i)
                 s.push_back(i % 2 == 0 ? 1 : 0);
             return s;
         }(), false},
        {"silence then 22 voiced", [] {
             std::vector<int32_t> s(50, 0);
             s.insert(s.end(), 22, 1);
             return s;
         }(), true},
        // A gap costs 3 ticks: 42 - 3 + 2 × 2 = 43 stays below, a third voiced frame reaches 44.
        {"21 voiced, one gap, 2 voiced", [] {
             std::vector<int32_t> s(21, 1);
             s.push_back(0);
             s.insert(s.end(), 2, 1);
             return s;
         }(), false},
        {"21 voiced, one gap, 3 voiced", [] {
             std::vector<int32_t> s(21, 1);
             s.push_back(0);
             s.insert(s.end(), 3, 1);
             return s;
         }(), true},
    };
    for (const Case& c : cases) {
        ScriptedClassifier classifier;
        classifier.script.assign(c.script.begin(), c.script.end());
        VoiceActivitySession session(&fvad_new, classifier.function());
        session.appendPCM(silentFrames(static_cast<int>(c.script.size())));
        EXPECT_EQ(session.hasSpeech(), c.latches) << c.name;
        // Once latched it stays, whatever follows.
        session.appendPCM(silentFrames(100));
        EXPECT_EQ(session.hasSpeech(), c.latches) << c.name;
    }
}

TEST(VoiceActivitySession, NoSpeechRulesCountAnalysedAudio)
{
    struct Poll {
        int newFrames;  // frames fed before the poll
        double elapsed;
        VoiceActivityIdleAction expected;
    };
    using A = VoiceActivityIdleAction;
    struct Case {
        const char* name;
        std::vector<Poll> polls;
    };
    const std::vector<Case> cases {
        {"warns at 10 s with 1000 frames", {{1000, 10.0, A::warn}}},
        {"not yet at 9.99 s", {{1000, 9.99, A::continueRecording}}},
        {"10 s of time but 999 frames", {{999, 10.5, A::continueRecording}}},
        {"stops at 20 s with 2000 frames", {{2000, 20.0, A::stop}}},
        {"20 s with 1999 frames neither warns nor stops", {{1999, 20.0, A::continueRecording}}},
        {"a stalled feed delays the stop",
         {{1500, 15.0, A::warn}, {0, 25.0, A::continueRecording}, {499, 26.0, A::continueRecording},
          {1, 26.1, A::stop}}},
        {"a poll without new audio never acts", {{2000, 19.0, A::warn}, {0, 19.1, A::continueRecording}}},
        {"negative or invalid time", {{2000, -1.0, A::continueRecording}, {10, std::nan(""), A::continueRecording},
                                      {10, std::numeric_limits<double>::infinity(), A::continueRecording}}},
    };
    for (const Case& c : cases) {
        ScriptedClassifier classifier;
        VoiceActivitySession session(&fvad_new, classifier.function());
        int step = 0;
        for (const Poll& poll : c.polls) {
            session.appendPCM(silentFrames(poll.newFrames));
            EXPECT_EQ(session.idleAction(poll.elapsed), poll.expected) << c.name << " poll " << step;
            ++step;
        }
    }
}

TEST(VoiceActivitySession, ContinuedCancelledOrSpeakingSessionsNeverAct)
{
    for (int variant = 0; variant < 3; ++variant) {
        ScriptedClassifier classifier;
        if (variant == 2)
            classifier.script.assign(22, 1);
        VoiceActivitySession session(&fvad_new, classifier.function());
        if (variant == 0)
            session.markContinued();
        if (variant == 1)
            session.cancel();
        session.appendPCM(silentFrames(2500));
        EXPECT_EQ(session.idleAction(30.0), VoiceActivityIdleAction::continueRecording) << variant;
        if (variant == 1) {
            EXPECT_EQ(classifier.calls, 0);
        }
    }
}

TEST(VoiceActivitySession, CancelDropsAHalfSample)
{
    ScriptedClassifier classifier;
    VoiceActivitySession session(&fvad_new, classifier.function());
    session.appendPCM(QByteArray(5, '\x01'));
    session.cancel();
    session.appendPCM(silentFrames(10));
    EXPECT_EQ(classifier.calls, 0);
}

TEST(VoiceActivitySession, DetectorErrorSilencesTheSession)
{
    ScriptedClassifier classifier;
    classifier.script = {0, 0, -1};
    VoiceActivitySession session(&fvad_new, classifier.function());
    session.appendPCM(silentFrames(10));  // the rest of this chunk is dropped after the error
    EXPECT_EQ(classifier.calls, 3);
    EXPECT_EQ(session.processedFrames(), 2);
    EXPECT_FALSE(session.isAvailable());
    session.appendPCM(silentFrames(3000));
    EXPECT_EQ(classifier.calls, 3);
    EXPECT_EQ(session.idleAction(30.0), VoiceActivityIdleAction::continueRecording);
}

TEST(VoiceActivitySession, WithoutADetectorTheSessionIsInert)
{
    ScriptedClassifier classifier;
    VoiceActivitySession session([] { return static_cast<Fvad*>(nullptr); }, classifier.function());
    EXPECT_FALSE(session.isAvailable());
    session.appendPCM(silentFrames(2500));
    EXPECT_EQ(classifier.calls, 0);
    EXPECT_EQ(session.idleAction(25.0), VoiceActivityIdleAction::continueRecording);
}

}  // namespace
}  // namespace venkal
