#include "app/assistants/expression_agent.h"
#include "app/assistants/expression_agent_preferences.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// The one reader of an assistant's own language and style choices: a word it does not know, a
// value of another type or a missing key all read as not chosen.
TEST(ExpressionAgentPreferencesTest, StoredWordsAndEverythingElse)
{
    ExpressionAgent agent;
    agent.otherFields = QJsonObject { { "inputLanguage", "japanese" }, { "translationTargetLanguage", "swissGerman" },
        { "translateStyle", "formal" }, { "replyStyle", 3 } };
    const ExpressionAgentPreferences chosen = ExpressionAgentPreferences::of(agent);
    EXPECT_EQ(chosen.inputLanguage, ExpressionInputLanguage::japanese);
    EXPECT_EQ(chosen.translationTargetLanguage, TranslationTargetLanguage::swissGerman);
    EXPECT_EQ(chosen.translateStyle, SmartTranslateStyle::formal);
    EXPECT_FALSE(chosen.replyStyle);

    agent.otherFields = QJsonObject { { "inputLanguage", "klingon" }, { "translationTargetLanguage", "English" } };
    const ExpressionAgentPreferences unknown = ExpressionAgentPreferences::of(agent);
    EXPECT_EQ(unknown.inputLanguage, ExpressionInputLanguage::automatic);
    EXPECT_FALSE(unknown.translationTargetLanguage) << "raw values are exact";
    EXPECT_EQ(unknown, ExpressionAgentPreferences::of(ExpressionAgent {}));
}

} // namespace
} // namespace venkal
