#include "app/assistants/text/custom_voice_translation.h"
#include "app/assistants/agents/expression_agent.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// An assistant as a stored record with these fields.
ExpressionAgent agentWith(QJsonObject fields)
{
    fields.insert(QStringLiteral("id"), QStringLiteral("8D0F7E1C-0C8B-4C4B-9E0B-6E8C2E5A0001"));
    return *ExpressionAgent::decode(fields);
}

TEST(ExpressionAgentPromptPayloads, SectionsAreCutToTheLimitInCharactersAsSeen)
{
    const ExpressionAgent agent = agentWith({ { "instructions", "  Be very brief\n" }, { "summary", "Short note" } });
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
        EXPECT_EQ(agent.customReplyPromptPayload(c.maximum), c.expected) << c.maximum;

    // Long instructions take all the room; the summary finds none.
    const ExpressionAgent verbose = agentWith({ { "instructions", QString(2000, QLatin1Char('x')) }, { "summary", "ignored" } });
    EXPECT_EQ(verbose.customReplyPromptPayload(800), QStringLiteral("Agent Instructions:\n") + QString(780, 'x'));
    // Graphemes, not UTF-16 units: a flag is one character and is never split.
    const ExpressionAgent flags = agentWith({ { "instructions", QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7") } });
    EXPECT_EQ(flags.customReplyPromptPayload(21), QStringLiteral("Agent Instructions:\n\U0001F1E9\U0001F1EA"));
    EXPECT_TRUE(agentWith({ { "summary", "  " } }).customReplyPromptPayload(100).isEmpty());
}

TEST(ExpressionAgentPromptPayloads, TranslatePromptsCarryTheAssistantsContext)
{
    EXPECT_EQ(agentWith({ { "audienceHint", " Investors " } }).customTranslatePromptPayload(1500),
        QStringLiteral("Agent Context:\nAudience: Investors"));
    const ExpressionAgent agent = agentWith({ { "instructions", "Keep it formal" }, { "scenarioHint", "Board mail" },
        { "guardrails", " No slang " }, { "signaturePhrases", "Best, Ada" }, { "summary", "Formal writer" } });
    EXPECT_EQ(agent.customTranslatePromptPayload(1500),
        QStringLiteral("Agent Instructions:\nKeep it formal\n\nAgent Context:\nScenario: Board mail\nGuardrails: No "
                       "slang\nSignature phrases: Best, Ada\n\nAgent Summary:\nFormal writer"));

    const QString voice = CustomVoiceTranslation::prompt(agent);
    EXPECT_TRUE(voice.startsWith(QStringLiteral("Translate the source faithfully")));
    EXPECT_TRUE(voice.endsWith(QStringLiteral("\n\nAgent Instructions:\nKeep it formal\n\nAgent Context:\nScenario: Board "
                                              "mail\nGuardrails: No slang\nSignature phrases: Best, Ada\n\nAgent "
                                              "Summary:\nFormal writer")));
    // Without any field of its own only the instruction goes; the whole never passes 1,500.
    EXPECT_EQ(CustomVoiceTranslation::prompt(agentWith({})).size(), 210);
    EXPECT_EQ(CustomVoiceTranslation::prompt(agentWith({ { "instructions", QString(3000, 'y') } })).size(), 1500);
}

} // namespace
} // namespace venkal
