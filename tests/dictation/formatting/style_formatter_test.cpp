#include "dictation/formatting/style_formatter.h"

#include <gtest/gtest.h>

#include <vector>

namespace venkal {
namespace {

struct FormatterGolden {
    const char* name;
    std::vector<WritingStyle> styles;
    QString input;
    QString expected;
};

const std::vector<WritingStyle> kEveryStyle { WritingStyle::concise, WritingStyle::casual, WritingStyle::business };
const std::vector<WritingStyle> kPlainStyles { WritingStyle::concise, WritingStyle::casual };

std::ostream& operator<<(std::ostream& stream, const FormatterGolden& golden) { return stream << golden.name; }

class StyleFormatterGoldenTest : public ::testing::TestWithParam<FormatterGolden> { };

TEST_P(StyleFormatterGoldenTest, FormatsTheTranscript)
{
    const auto& golden = GetParam();
    for (const auto style : golden.styles) {
        SCOPED_TRACE(RawValueTable<WritingStyle>::names[size_t(style)]);
        EXPECT_EQ(StyleFormatter::apply(style, golden.input).toStdString(), golden.expected.toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StyleFormatterGoldenTest,
    ::testing::Values(
        FormatterGolden { "spoken punctuation", kEveryStyle, u"你好逗号我是小王句号"_qs, u"你好，我是小王。"_qs },
        FormatterGolden { "leading filler and its comma", kPlainStyles, u"嗯，我们明天开会。"_qs, u"我们明天开会。"_qs },
        FormatterGolden { "CJK marks in a Latin clause", kEveryStyle, u"hello，world。"_qs, u"hello, world."_qs },
        FormatterGolden { "ASCII marks in a Chinese clause", kEveryStyle, u"我们走,好吗?"_qs, u"我们走，好吗？"_qs },
        FormatterGolden { "kana takes the enumeration comma", kEveryStyle, u"はい,そうです"_qs, u"はい、そうです"_qs },
        FormatterGolden { "a run of marks collapses", kEveryStyle, u"太好了！！！"_qs, u"太好了！"_qs },
        FormatterGolden { "the last mark of a run wins", kEveryStyle, u"真的？！"_qs, u"真的！"_qs },
        FormatterGolden { "balanced brackets are left alone", kEveryStyle, u"我们走（走,好）"_qs, u"我们走（走,好）"_qs },
        FormatterGolden { "an unclosed bracket protects nothing", kEveryStyle, u"我们走（走,好"_qs, u"我们走（走，好"_qs },
        FormatterGolden { "apostrophes inside words are no quotes", kEveryStyle, u"don't,it's"_qs, u"don't, it's"_qs },
        FormatterGolden { "business enumerations become lines", { WritingStyle::business }, u"第一点预算，第二点时间"_qs,
            u"第一点预算\n第二点时间"_qs },
        FormatterGolden { "business phrases and particles", { WritingStyle::business }, u"好的，帮我看一下这个文件吧。"_qs,
            u"收到，请查看这个文件。"_qs },
        FormatterGolden { "concise phrases", kPlainStyles, u"麻烦你帮我发一下"_qs, u"请帮我发一下"_qs },
        FormatterGolden { "a whole-clause discourse filler goes", kPlainStyles, u"那个，我们走吧"_qs, u"我们走吧"_qs },
        FormatterGolden { "pause sounds after a word go", kPlainStyles, u"我们嗯，明天见"_qs, u"我们，明天见"_qs },
        FormatterGolden { "line breaks become one space", kPlainStyles, u"first line\n\nsecond line"_qs,
            u"first line second line"_qs },
        FormatterGolden { "a fenced block keeps its lines", kEveryStyle, u"run ```a\n  b``` now"_qs,
            u"run ```a\n  b``` now"_qs },
        FormatterGolden { "ellipses stay as they are", kPlainStyles, u"等等……好吧"_qs, u"等等……好吧"_qs }),
    [](const auto& info) {
        std::string name = info.param.name;
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(StyleFormatterTest, ModelOutputKeepsOrJoinsItsLines)
{
    const QString answer = u"1、第一项\r\n\n2、第二项"_qs;
    EXPECT_EQ(StyleFormatter::cleanModelOutput(answer, true, std::nullopt), u"1.第一项\n2.第二项"_qs);
    EXPECT_EQ(StyleFormatter::cleanModelOutput(answer, false, std::nullopt), u"1、第一项 2、第二项"_qs);
}

TEST(StyleFormatterTest, ModelOutputWithoutLettersTakesTheClassFromTheLanguage)
{
    // No letters at all: the output language decides whether CJK or Latin spacing applies.
    const QString digits = u"1 。 2 , 3"_qs;
    EXPECT_EQ(StyleFormatter::cleanModelOutput(digits, false, TranslationTargetLanguage::chinese), u"1。2 , 3"_qs);
    EXPECT_EQ(StyleFormatter::cleanModelOutput(digits, false, TranslationTargetLanguage::english), u"1 。 2, 3"_qs);
    EXPECT_EQ(StyleFormatter::cleanModelOutput(digits, false, std::nullopt), u"1。2 , 3"_qs);
}

TEST(StyleFormatterTest, LiteralReplacementsRunLongestPhraseFirstAndStable)
{
    const QList<std::pair<QString, QString>> replacements {
        { u"ab"_qs, u"1"_qs }, { u"abc"_qs, u"2"_qs }, { u"bc"_qs, u"3"_qs }, { u"de"_qs, u"4"_qs } };
    // "abc" first; of the two-letter phrases, "ab" before "bc" before "de", in list order.
    EXPECT_EQ(StyleFormatter::applyLiteralReplacements(u"abcabde"_qs, replacements), u"214"_qs);
    // Length is counted in characters, not UTF-16 units: the emoji phrase is two characters.
    const QList<std::pair<QString, QString>> emoji { { u"x😀"_qs, u"A"_qs }, { u"😀y"_qs, u"B"_qs } };
    EXPECT_EQ(StyleFormatter::applyLiteralReplacements(u"x😀y"_qs, emoji), u"Ay"_qs);
}

TEST(StyleFormatterTest, ProtectionRestoresEverySpanInOrder)
{
    const QString text = u"see `a,b` and (x,y) at 1.2.3…"_qs;
    const StyleFormatter::PunctuationProtection protection(text);
    EXPECT_EQ(protection.spans(), (QList<QString> { u"`a,b`"_qs, u"(x,y)"_qs, u"1.2.3"_qs, u"…"_qs }));
    EXPECT_EQ(protection.protectedText(), u"see \uE000 and \uE000 at \uE000\uE001"_qs);
    EXPECT_EQ(protection.restore(protection.protectedText()), text);
    // A marker already in the text is a span of its own and comes back as itself.
    const StyleFormatter::PunctuationProtection existing(u"a\uE000b"_qs);
    EXPECT_EQ(existing.restore(existing.protectedText()), u"a\uE000b"_qs);
    EXPECT_EQ(StyleFormatter::apply(WritingStyle::casual, u"你好\uE001，世界"_qs), u"你好\uE001，世界"_qs);
}

TEST(StyleFormatterTest, GeneratedOutputGuard)
{
    EXPECT_EQ(TechnicalTermNormalizer::validatedGeneratedOutput(u" \n \n"_qs), std::nullopt);
    EXPECT_EQ(TechnicalTermNormalizer::validatedGeneratedOutput(QString()), std::nullopt);
    EXPECT_EQ(TechnicalTermNormalizer::validatedGeneratedOutput(u" word "_qs), u" word "_qs);
}

// Properties over a corpus: technical notation and quoted text pass every rule byte for byte,
// concise equals casual, and no private-use marker is left behind.
TEST(StyleFormatterTest, NotationSurvivesEveryStyleUnchanged)
{
    const QList<QString> tokens {
        u"https://example.com/a_(b)/c?x=1"_qs,
        u"www.venkal.test/path"_qs,
        u"dev.team@example.co.uk"_qs,
        u"/usr/local/bin/venkal"_qs,
        u"C:\\Users\\me\\file.txt"_qs,
        u"~/notes/todo.md"_qs,
        u"`ls -la, now`"_qs,
        u"1.2.3"_qs,
        u"3,14"_qs,
        u"std::vector"_qs,
        u"“引用,文字”"_qs,
        u"\"quoted, text\""_qs,
        u"「好的，那个」"_qs,
        u"……"_qs,
        u"node.js"_qs,
    };
    const QList<QString> templates {
        u"请查看%1，然后回复我"_qs,
        u"嗯，那个，%1好吗?"_qs,
        u"see %1 then reply,ok"_qs,
        u"%1"_qs,
        u"第一点%1，第二点时间"_qs,
        u"好的，帮我看一下 %1 吧。"_qs,
    };
    for (const auto& token : tokens) {
        for (const auto& pattern : templates) {
            const QString input = pattern.arg(token);
            SCOPED_TRACE(input.toStdString());
            const QString concise = StyleFormatter::apply(WritingStyle::concise, input);
            EXPECT_EQ(concise, StyleFormatter::apply(WritingStyle::casual, input));
            const QList<QString> outputs { concise, StyleFormatter::apply(WritingStyle::business, input),
                StyleFormatter::cleanModelOutput(input, true, std::nullopt),
                StyleFormatter::cleanModelOutput(input, false, TranslationTargetLanguage::chinese) };
            for (const auto& output : outputs) {
                EXPECT_TRUE(output.contains(token)) << output.toStdString();
                EXPECT_FALSE(output.contains(QChar(0xE000)) || output.contains(QChar(0xE001))) << output.toStdString();
            }
        }
    }
}

} // namespace
} // namespace venkal
