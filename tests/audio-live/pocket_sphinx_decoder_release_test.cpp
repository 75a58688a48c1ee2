#include "platform/linux/speech/pocket_sphinx_speech_service.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace venkal {
namespace {

using namespace std::chrono_literals;

// Each service holds its idle decoders as long as it says. A decoder released after another
// one that lingers longer is still freed once its own time is up, not once the other's is: the
// sweep used to free only from the front of the list, in the order the decoders came back.
TEST(PocketSphinxDecoderRelease, ADecoderIsFreedOnceItsOwnTimeIsUpWhateverCameBackBeforeIt)
{
    if (!PocketSphinxSpeechService().modelFilesPresent())
        GTEST_SKIP() << "SKIPPED LOUDLY: the English PocketSphinx model (pocketsphinx-en-us) is not installed";
    PocketSphinxSpeechService lingering(PocketSphinxSpeechService::defaultModelRoot(), 10min);
    PocketSphinxSpeechService brief(PocketSphinxSpeechService::defaultModelRoot(), 50ms);
    const SpeechAudioFormat format { 16000, 1 };
    std::unique_ptr<SpeechAnalysis> held = lingering.makeAnalysis("en-US", format);
    std::unique_ptr<SpeechAnalysis> quick = brief.makeAnalysis("en-US", format);
    ASSERT_TRUE(held && quick);
    // Both in use at once: two decoders loaded.
    ASSERT_TRUE(held->prepare({}));
    ASSERT_TRUE(quick->prepare({}));
    const std::vector<std::int16_t> silence(1600, 0);
    ASSERT_TRUE(held->analyze(silence));
    ASSERT_TRUE(quick->analyze(silence));
    EXPECT_EQ(PocketSphinxSpeechService::idleDecoderCount(), 0);

    ASSERT_TRUE(held->finalize());
    ASSERT_TRUE(quick->finalize());
    EXPECT_GE(PocketSphinxSpeechService::idleDecoderCount(), 1);
    ASSERT_TRUE(testing::waitUntil([] { return PocketSphinxSpeechService::idleDecoderCount() == 1; },
        "the briefly held decoder freed while the other lingers"));
}

} // namespace
} // namespace venkal
