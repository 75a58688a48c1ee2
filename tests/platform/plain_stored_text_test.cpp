#include "platform/system/files/plain_stored_text.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(PlainStoredText, OnlyWhatEveryStoreCanHoldIsKept)
{
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    struct Case {
        const char* name;
        QString text;
        QString cleaned;
        QString line;
    };
    const Case cases[] {
        { "plain text is kept as it is", QStringLiteral("caf\u00e9 \u4e2d\tx"), QStringLiteral("caf\u00e9 \u4e2d\tx"),
            QStringLiteral("caf\u00e9 \u4e2d x") },
        { "every kind of line end is one line feed", QStringLiteral("a\r\nb\rc\u000bd\u000ce\u0085f\u2028g\u2029h"),
            QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh"), QStringLiteral("a b c d e f g h") },
        { "other controls and DEL are gone", QStringLiteral("a\u0001\u0002\u001b[1m\u007f\u0090b") + QChar(0) + QStringLiteral("c"),
            QStringLiteral("a[1mbc"), QStringLiteral("a[1mbc") },
        { "a pair stays, a lone half and the noncharacters go",
            QString(high) + low + QStringLiteral("|") + high + QStringLiteral("|") + low + QStringLiteral("|\uFFFE\uFFFF|"),
            QString(high) + low + QStringLiteral("||||"), QString(high) + low + QStringLiteral("||||") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlainStoredText::cleaned(c.text), c.cleaned) << c.name;
        EXPECT_EQ(PlainStoredText::cleanedLine(c.text), c.line) << c.name;
        EXPECT_EQ(PlainStoredText::needsCleaning(c.text), c.text != c.cleaned) << c.name;
    }
}

// A stored item's text reads the same in every store and on every card: no control reorders what
// follows it; a title is one line.
TEST(PlainStoredText, StoredTitlesAndBodiesHoldNoDirectionControls)
{
    const struct {
        QString text;
        QString body;
        QString title;
    } cases[] {
        { QStringLiteral("invoice \u202Efdp.exe\u202C done"), QStringLiteral("invoice fdp.exe done"),
            QStringLiteral("invoice fdp.exe done") },
        { QStringLiteral("\u2066\u05E9\u05DC\u05D5\u05DD\u2069 \u202Aa\u202Bb\u202Dc\u2067d\u2068e"),
            QStringLiteral("\u05E9\u05DC\u05D5\u05DD abcde"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD abcde") },
        // The marks set no direction of their own for what follows: they stay.
        { QStringLiteral("\u200Fa\u200Eb\u061Cc"), QStringLiteral("\u200Fa\u200Eb\u061Cc"), QStringLiteral("\u200Fa\u200Eb\u061Cc") },
        { QStringLiteral("one\r\ntwo\u2028three\tfour\u0001\u00A0five"), QStringLiteral("one\ntwo\nthree\tfour\u00A0five"),
            QStringLiteral("one two three four\u00A0five") },
        // Composed, as Gnote keeps it: a decomposed accent reads as the one character.
        { QStringLiteral("Cafe\u0301\ncre\u0300me \U0001F44B\U0001F3FD"), QStringLiteral("Caf\u00E9\ncr\u00E8me \U0001F44B\U0001F3FD"),
            QStringLiteral("Caf\u00E9 cr\u00E8me \U0001F44B\U0001F3FD") },
        // A title loses the spaces at its edges, as Gnote keeps it; a body keeps them.
        { QStringLiteral("  Padded title\t "), QStringLiteral("  Padded title\t "), QStringLiteral("Padded title") },
        { QStringLiteral("Weekly plan\u00A0"), QStringLiteral("Weekly plan\u00A0"), QStringLiteral("Weekly plan") },
        { QStringLiteral("\u202E \u2028"), QStringLiteral(" \n"), QString() },
        // A byte order mark at an edge goes with the spaces beside it; one inside stays.
        { QStringLiteral("Budget review\uFEFF"), QStringLiteral("Budget review\uFEFF"), QStringLiteral("Budget review") },
        { QStringLiteral("\uFEFF Budget\uFEFF review \uFEFF "), QStringLiteral("\uFEFF Budget\uFEFF review \uFEFF "),
            QStringLiteral("Budget\uFEFF review") },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlainStoredText::storedBody(c.text), c.body) << c.text.toStdString();
        EXPECT_EQ(PlainStoredText::storedTitle(c.text), c.title) << c.text.toStdString();
    }
}

// A title is what it shows: what draws as nothing goes at its edges, what belongs to a visible
// character beside it stays, and inside everything stays.
TEST(PlainStoredText, ATitlesEdgesLoseWhatShowsNothing)
{
    const struct {
        const char* name;
        QString text;
        QString title;
    } cases[] {
        { "zero-width space, word joiner, soft hyphen", QStringLiteral("\u200B\u2060\u00ADBudget\u00AD\u200B"), QStringLiteral("Budget") },
        { "invisible characters between the spaces", QStringLiteral(" \u200B Budget \uFEFF\u2063 "), QStringLiteral("Budget") },
        { "a lone variation selector, a Hangul filler, a joiner", QStringLiteral("\uFE0F\u3164\u200DPlan"), QStringLiteral("Plan") },
        { "a tag character at the start", QStringLiteral("\U000E0041Plan"), QStringLiteral("Plan") },
        { "an emoji's variation selector and joiner sequence end the title",
            QStringLiteral("Done \u2714\uFE0F Trip \U0001F468\u200D\U0001F469\u200D\U0001F467"),
            QStringLiteral("Done \u2714\uFE0F Trip \U0001F468\u200D\U0001F469\u200D\U0001F467") },
        { "a flag's tags end the title", QStringLiteral("Go \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F\u200B"),
            QStringLiteral("Go \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F") },
        { "direction marks against the text stay, apart from it go", QStringLiteral("\u200F \u200F\u05E9\u05DC\u05D5\u05DD!\u200F \u200E"),
            QStringLiteral("\u200F\u05E9\u05DC\u05D5\u05DD!\u200F") },
        { "a Persian non-joiner and inner marks stay", QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \u200F2\u200E x\uFEFFy"),
            QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \u200F2\u200E x\uFEFFy") },
        { "nothing visible at all", QStringLiteral("\u200B\u200C\u200D\u200E\u200F\u2066\u2069\u00AD\uFE0F\uFEFF\u3164 \u2060"), QString() },
        { "a combining accent alone is visible", QStringLiteral("\u200B\u0301"), QStringLiteral("\u0301") },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlainStoredText::storedTitle(c.text), c.title) << c.name;
        EXPECT_EQ(PlainStoredText::trimmed(c.text).isEmpty(), c.title.isEmpty()) << c.name;
    }
    // Characters a caller trims besides go in the same pass, with the invisible ones around them.
    EXPECT_EQ(PlainStoredText::trimmed(QStringLiteral("\u200B\"Plan\"\u2060 "), u"\""), QStringLiteral("Plan"));
    EXPECT_EQ(PlainStoredText::trimmed(QStringLiteral("\u200B#\u200Btag#"), u"#"), QStringLiteral("tag"));
}

} // namespace
} // namespace venkal
