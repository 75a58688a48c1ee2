#include "learning/card-views/learning_card_selective_copy.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using CopyKey = LearningCardSelectiveCopy::Key;

TEST(LearningCardSelectiveCopy, LabelsComeOnlyFromTheExactCode)
{
    EXPECT_EQ(LearningCardSelectiveCopy("en").text(CopyKey::learningTip), "Learning tip");
    EXPECT_EQ(LearningCardSelectiveCopy("zh").text(CopyKey::learningTip), QString::fromUtf8("学习提示"));
    EXPECT_EQ(LearningCardSelectiveCopy("sv").text(CopyKey::wordChoice), "Ordval");
    EXPECT_EQ(LearningCardSelectiveCopy("fr").text(CopyKey::showOriginal), QString::fromUtf8("Voir l\u2019original"));
    for (const char* code : { "EN", "zh-Hans", "zh_CN", "ar", "", " en" }) {
        SCOPED_TRACE(code);
        const LearningCardSelectiveCopy copy { QString::fromLatin1(code) };
        for (int key = 0; key < LearningCardSelectiveCopy::keyCount; ++key)
            EXPECT_TRUE(copy.text(CopyKey(key)).isEmpty());
        EXPECT_EQ(copy.section("word", 3), QString::fromUtf8(" \u00B7 3"));
    }
    // Every table is whole: each label there, the no-voice help ending with its full stop.
    for (const char* code : { "en", "es", "de", "fr", "pt", "zh", "ja", "ko", "it", "nl", "pl", "tr", "ru", "sv" }) {
        SCOPED_TRACE(code);
        const LearningCardSelectiveCopy copy { QString::fromLatin1(code) };
        for (int key = 0; key < LearningCardSelectiveCopy::keyCount; ++key)
            EXPECT_FALSE(copy.text(CopyKey(key)).isEmpty()) << key;
        const QString help = copy.text(CopyKey::noLocalVoice);
        const bool cjk = copy.languageCode() == "zh" || copy.languageCode() == "ja";
        EXPECT_TRUE(help.endsWith(cjk ? QString(QChar(0x3002)) : QStringLiteral(".")));
    }
}

TEST(LearningCardSelectiveCopy, SectionsAndQuotes)
{
    EXPECT_EQ(LearningCardSelectiveCopy("en").section("word", 2), QString::fromUtf8("Words \u00B7 2"));
    EXPECT_EQ(LearningCardSelectiveCopy("en").section("phrase", 12), QString::fromUtf8("Expressions \u00B7 12"));
    EXPECT_EQ(LearningCardSelectiveCopy("zh").section("grammar", 1), QString::fromUtf8("语法知识 \u00B7 1"));
    EXPECT_EQ(LearningCardSelectiveCopy("en").section("idiom", 1000), QString::fromUtf8("Grammar \u00B7 1000"));

    struct QuoteCase {
        const char* code;
        const char* expected;
    };
    for (const QuoteCase& c : { QuoteCase { "fr", "\u00AB x \u00BB" }, QuoteCase { "en", "\u201Cx\u201D" }, QuoteCase { "pt", "\u201Cx\u201D" },
             QuoteCase { "", "\u201Cx\u201D" }, QuoteCase { "xx", "\u201Cx\u201D" }, QuoteCase { "de", "\u201Ex\u201C" },
             QuoteCase { "ja", "\u300Cx\u300D" }, QuoteCase { "pl", "\u201Ex\u201D" }, QuoteCase { "ru", "\u00ABx\u00BB" } }) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LearningCardSelectiveCopy(QString::fromLatin1(c.code)).quoted("x"), QString::fromUtf8(c.expected));
    }
}

} // namespace
} // namespace venkal
