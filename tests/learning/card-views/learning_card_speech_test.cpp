#include "learning/card-views/learning_card_speech.h"

#include "tests/support/fakes/scripted_learning_card_speech.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace venkal {
namespace {

using Language = TranslationTargetLanguage;

using testing::ScriptedSpeechEngine;

const QList<LearningCardVoice> kSpeechVoices { { "b-english-us", "en_US" }, { "a-english-gb", "en_GB" },
    { "german", "de_DE" }, { "swiss", "de_CH" } };

TEST(LearningCardSpeech, VoicesMatchTheExactLocaleThenTheLanguageAndSwissGermanOnlyItsOwn)
{
    struct VoiceCase {
        std::optional<Language> language;
        QList<LearningCardVoice> voices;
        std::optional<QString> expected;
    };
    const std::vector<VoiceCase> cases = {
        { Language::english, kSpeechVoices, QStringLiteral("a-english-gb") },
        { Language::swissGerman, kSpeechVoices, QStringLiteral("swiss") },
        { Language::swissGerman, { { "german", "de_DE" } }, std::nullopt },
        { Language::german, { { "z", "de" }, { "a", "de_AT" } }, QStringLiteral("z") },
        { Language::german, kSpeechVoices, QStringLiteral("german") },
        { Language::japanese, kSpeechVoices, std::nullopt },
        { std::nullopt, kSpeechVoices, std::nullopt },
        { Language::english, {}, std::nullopt },
    };
    for (const VoiceCase& c : cases) {
        const std::optional<LearningCardVoice> voice = LearningCardSpeech::matchingVoice(c.language, c.voices);
        EXPECT_EQ(voice ? std::optional<QString>(voice->id) : std::nullopt, c.expected);
    }
}

TEST(LearningCardSpeech, OneTextAtATimeAndTheSameButtonStopsIt)
{
    ScriptedSpeechEngine scripted;
    LearningCardSpeech speech(scripted.engine());
    EXPECT_EQ(speech.availability(Language::english), LearningCardSpeech::Availability::loading);
    EXPECT_EQ(speech.availability(std::nullopt), LearningCardSpeech::Availability::unavailable);
    ASSERT_EQ(scripted.loads.size(), 1u) << "one load, however often asked";
    scripted.answer(0, kSpeechVoices);
    EXPECT_EQ(speech.availability(Language::japanese), LearningCardSpeech::Availability::unavailable);

    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    int started = 0;
    EXPECT_TRUE(speech.toggle(first, "hello", Language::english, [&] { ++started; }));
    EXPECT_EQ(speech.activeID(), first);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(speech.toggle(first, "hello", Language::english)) << "the same button stops it";
    EXPECT_FALSE(speech.activeID());
    EXPECT_TRUE(speech.toggle(first, "hello", Language::english));
    // The first reading's end is on its way when the second one replaces it: it changes nothing.
    scripted.utterances.at(1)->finish();
    EXPECT_TRUE(speech.toggle(second, "hallo", Language::german));
    EXPECT_EQ(speech.activeID(), second) << "only the second one reads";
    EXPECT_EQ(scripted.log.stops, 2);
    EXPECT_EQ(scripted.log.voices, (QStringList { "a-english-gb", "a-english-gb", "german" }));
    QCoreApplication::processEvents();
    EXPECT_EQ(speech.activeID(), second);
    scripted.utterances.at(2)->finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(speech.activeID()) << "the reading's end";

    // Nothing to read, or no language: whatever reads stops, nothing starts.
    EXPECT_TRUE(speech.toggle(first, "hello", Language::english));
    EXPECT_FALSE(speech.toggle(second, "", Language::english));
    EXPECT_FALSE(speech.activeID());
    EXPECT_FALSE(speech.toggle(second, "   ", std::nullopt));
    EXPECT_FALSE(speech.toggle(second, "ni hao", Language::japanese)) << "no voice";
    EXPECT_FALSE(speech.activeID());
    scripted.log.refuses = true;
    EXPECT_FALSE(speech.toggle(second, "hello", Language::english)) << "the service refused";
    EXPECT_FALSE(speech.activeID());
}

TEST(LearningCardSpeech, AToggleWhileTheVoicesLoadParksAndTheNewestLoadWins)
{
    ScriptedSpeechEngine scripted;
    LearningCardSpeech speech(scripted.engine());
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    int secondStarts = 0;
    EXPECT_FALSE(speech.toggle(first, "one", Language::english));
    EXPECT_EQ(speech.activeID(), first) << "its stop symbol shows at once";
    EXPECT_FALSE(speech.toggle(first, "one", Language::english)) << "cancelled before the list came";
    EXPECT_FALSE(speech.activeID());
    EXPECT_FALSE(speech.toggle(first, "one", Language::english));
    EXPECT_FALSE(speech.toggle(second, "two", Language::english, [&] { ++secondStarts; }));
    EXPECT_EQ(speech.activeID(), second) << "the second replaces the parked first";
    ASSERT_EQ(scripted.loads.size(), 1u);

    // Voices installed meanwhile: a newer load supersedes the running one.
    speech.reloadIfRequested();
    ASSERT_EQ(scripted.loads.size(), 2u);
    scripted.answer(0, { { "old", "en_US" } });
    EXPECT_FALSE(speech.voices()) << "a superseded load publishes nothing";
    EXPECT_TRUE(scripted.log.started.isEmpty());
    scripted.answer(1, kSpeechVoices);
    EXPECT_EQ(scripted.log.started, QStringList { "two" });
    EXPECT_EQ(scripted.log.voices, QStringList { "a-english-gb" });
    EXPECT_EQ(speech.activeID(), second);
    EXPECT_EQ(secondStarts, 1);
}

} // namespace
} // namespace venkal
