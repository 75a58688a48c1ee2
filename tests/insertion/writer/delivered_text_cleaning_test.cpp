#include "insertion/writer/delivered_text_cleaning.h"
#include "platform/system/files/plain_stored_text.h"

#include <gtest/gtest.h>

using namespace venkal;

namespace {

// What a server's text may hold, and what any road is then given (the store's cleaning), and
// typing into a terminal: no key but the text's own.
TEST(DeliveredTextCleaning, NoControlCharacterReachesARoad)
{
    struct Case {
        const char* name;
        QString text;
        QString cleaned;
        QString typedIntoTerminal;
    };
    const std::vector<Case> cases {
        { "Ctrl+C and ESC", QStringLiteral("ls\x03 x\x1B" "[2J"), QStringLiteral("ls x[2J"), QStringLiteral("ls x[2J") },
        { "BackSpace, Delete, raw bytes", QStringLiteral("a\x08" "b\x7F" "c\x01" "d"), QStringLiteral("abcd"), QStringLiteral("abcd") },
        { "a vertical tab is a line end", QStringLiteral("c\x0B" "d"), QStringLiteral("c\nd"), QStringLiteral("c\nd") },
        { "C1 controls and NUL", (QStringLiteral("a") + QChar(0x9B) + QStringLiteral("b") + QChar(0x90) + QStringLiteral("c")) + QChar(u'\0') + QStringLiteral("d"), QStringLiteral("abcd"),
            QStringLiteral("abcd") },
        { "line breaks and tabs kept as text", QStringLiteral("one\r\ntwo\rthree\nfour\tfive"),
            QStringLiteral("one\ntwo\nthree\nfour\tfive"), QStringLiteral("one\ntwo\nthree\nfour five") },
        { "everything else untouched", QStringLiteral("Grüße 👩‍👩‍👧 e\u0301 ش"), QStringLiteral("Grüße 👩‍👩‍👧 e\u0301 ش"),
            QStringLiteral("Grüße 👩‍👩‍👧 e\u0301 ش") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlainStoredText::cleaned(c.text), c.cleaned);
        EXPECT_EQ(DeliveredTextCleaning::forTypingIntoTerminal(c.text), c.typedIntoTerminal);
    }
    EXPECT_TRUE(DeliveredTextCleaning::holdsLineBreak(QStringLiteral("a\rb")));
    EXPECT_TRUE(DeliveredTextCleaning::holdsLineBreak(QStringLiteral("a\nb")));
    EXPECT_FALSE(DeliveredTextCleaning::holdsLineBreak(QStringLiteral("a\tb")));
}

} // namespace
