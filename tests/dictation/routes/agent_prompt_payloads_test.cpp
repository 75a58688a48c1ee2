#include "app/assistants/agent_prompt_payloads.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(AgentPromptPayloadsTest, SectionsAreCutToTheLimitInCharactersAsSeen)
{
    const QJsonObject agent { { "instructions", "  Be very brief\n" }, { "summary", "Short note" } };
    const QString whole = QStringLiteral("Agent Instructions:\nBe very brief\n\nAgent Summary:\nShort note");
    ASSERT_EQ(whole.size(), 60);
    struct Case {
        int maximum;
        QString expected;
    };
    for (const Case& c : { Case { 200, whole }, Case { 60, whole },
             Case { 55, QStringLiteral("Agent Instructions:\nBe very brief\n\nAgent Summary:\nShort") },
             // The room for the summary's sixth character is a space: trimmed away.
             Case { 56, QStringLiteral("Agent Instructions:\nBe very brief\n\nAgent Summary:\nShort") },
             Case { 50, QStringLiteral("Agent Instructions:\nBe very brief") }, Case { 0, QString() } })
        EXPECT_EQ(AgentPromptPayloads::reply(agent, c.maximum), c.expected) << c.maximum;

    // Long instructions take all the room; the summary finds none.
    const QJsonObject verbose { { "instructions", QString(2000, QLatin1Char('x')) }, { "summary", "ignored" } };
    EXPECT_EQ(AgentPromptPayloads::reply(verbose, 800), QStringLiteral("Agent Instructions:\n") + QString(780, 'x'));
    // Graphemes, not UTF-16 units: a flag is one character and is never split.
    const QJsonObject flags { { "instructions", QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7") } };
    EXPECT_EQ(AgentPromptPayloads::reply(flags, 21), QStringLiteral("Agent Instructions:\n\U0001F1E9\U0001F1EA"));
    EXPECT_TRUE(AgentPromptPayloads::reply(QJsonObject { { "summary", "  " } }, 100).isEmpty());
}

TEST(AgentPromptPayloadsTest, TranslatePromptsCarryTheAssistantsContext)
{
    EXPECT_EQ(AgentPromptPayloads::translate(QJsonObject { { "audienceHint", " Investors " } }, 1500),
        QStringLiteral("Agent Context:\nAudience: Investors"));
    const QJsonObject agent { { "instructions", "Keep it formal" }, { "scenarioHint", "Board mail" },
        { "guardrails", " No slang " }, { "signaturePhrases", "Best, Ada" }, { "summary", "Formal writer" } };
    EXPECT_EQ(AgentPromptPayloads::translate(agent, 1500),
        QStringLiteral("Agent Instructions:\nKeep it formal\n\nAgent Context:\nScenario: Board mail\nGuardrails: No "
                       "slang\nSignature phrases: Best, Ada\n\nAgent Summary:\nFormal writer"));

    const QString voice = AgentPromptPayloads::voiceTranslation(agent);
    EXPECT_TRUE(voice.startsWith(QStringLiteral("Translate the source faithfully")));
    EXPECT_TRUE(voice.endsWith(QStringLiteral("\n\nAgent Instructions:\nKeep it formal\n\nAgent Context:\nScenario: Board "
                                              "mail\nGuardrails: No slang\nSignature phrases: Best, Ada\n\nAgent "
                                              "Summary:\nFormal writer")));
    // Without any field of its own only the instruction goes; the whole never passes 1,500.
    EXPECT_EQ(AgentPromptPayloads::voiceTranslation(QJsonObject()).size(), 210);
    EXPECT_EQ(AgentPromptPayloads::voiceTranslation(QJsonObject { { "instructions", QString(3000, 'y') } }).size(), 1500);
}

} // namespace
} // namespace venkal
