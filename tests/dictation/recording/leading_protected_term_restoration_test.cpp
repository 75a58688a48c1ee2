#include "dictation/recording/leading_protected_term_restoration.h"

#include "app/learning/personal_dictionary_entry.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(LeadingProtectedTermRestoration, PutsBackOnlyTheDroppedLeadingTerm)
{
    const QStringList names { QStringLiteral("Ada"), QStringLiteral("Ada Lovelace"), QStringLiteral("Venkal") };
    const struct {
        const char* name;
        QString text;
        QString transcript;
        QStringList terms;
        QString expected;
    } cases[] = {
        { "the longer of two leading terms is put back, with a space between letters", QStringLiteral("wrote the notes."),
            QStringLiteral("Ada Lovelace wrote the notes"), names, QStringLiteral("Ada Lovelace wrote the notes.") },
        { "only the longest leading term is looked at, even when a shorter one is present",
            QStringLiteral("  ada wrote it "), QStringLiteral("Ada Lovelace wrote it"), names,
            QStringLiteral("Ada Lovelace ada wrote it") },
        { "still present elsewhere, in another case: untouched and untrimmed", QStringLiteral("  notes by ADA LOVELACE\n"),
            QStringLiteral(" ada lovelace wrote notes"), names, QStringLiteral("  notes by ADA LOVELACE\n") },
        { "a term only inside the transcript changes nothing", QStringLiteral(" thanks "),
            QStringLiteral("thanks to Venkal"), names, QStringLiteral(" thanks ") },
        { "no term begins the transcript", QStringLiteral("x"), QStringLiteral("Hello"), names, QStringLiteral("x") },
        { "empty rewritten text", QStringLiteral("  \n"), QStringLiteral("Venkal rocks"), names, QStringLiteral("  \n") },
        { "empty transcript", QStringLiteral(" rocks "), QStringLiteral(" \t"), names, QStringLiteral(" rocks ") },
        { "the dictionary's spelling is used", QStringLiteral("rocks"), QStringLiteral("VENKAL rocks"), names,
            QStringLiteral("Venkal rocks") },
        { "a term ending in punctuation gets no space", QStringLiteral("is here"), QStringLiteral("C++ is here"),
            { QStringLiteral("C++") }, QStringLiteral("C++is here") },
        { "a text starting with punctuation gets no space", QStringLiteral(", hello"),
            QStringLiteral("Venkal, hello"), names, QStringLiteral("Venkal, hello") },
        { "two CJK texts are separated by one space", QStringLiteral("今天很好"), QStringLiteral("张三今天很好"),
            { QStringLiteral("张三") }, QStringLiteral("张三 今天很好") },
        { "digits count as alphanumeric", QStringLiteral("2 arrives"), QStringLiteral("Model 3 2 arrives"),
            { QStringLiteral("Model 3") }, QStringLiteral("Model 3 2 arrives") },
        // An astral ideograph is one scalar (two UTF-16 units): read as a letter, not as two
        // halves of nothing.
        { "astral scalars are read whole", QStringLiteral("\U00020000好"), QStringLiteral("𠀀名\U00020000好"),
            { QStringLiteral("𠀀名") }, QStringLiteral("𠀀名 \U00020000好") },
        { "a combining mark ends the term", QStringLiteral("ok"), QStringLiteral("Zoe\u0301 ok"),
            { QStringLiteral("Zoe\u0301") }, QStringLiteral("Zoe\u0301 ok") },
        { "no terms", QStringLiteral("rocks"), QStringLiteral("Venkal rocks"), {}, QStringLiteral("rocks") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LeadingProtectedTermRestoration::restore(c.text, c.transcript, c.terms), c.expected);
    }
}

TEST(LeadingProtectedTermRestoration, EqualLengthTermsKeepTheirOrder)
{
    // Both begin the transcript case-insensitively; the first given wins.
    const QStringList terms { QStringLiteral("ACME"), QStringLiteral("Acme") };
    EXPECT_EQ(LeadingProtectedTermRestoration::restore(QStringLiteral("ships"), QStringLiteral("acme ships"), terms),
        QStringLiteral("ACME ships"));
    const QStringList reversed { QStringLiteral("Acme"), QStringLiteral("ACME") };
    EXPECT_EQ(LeadingProtectedTermRestoration::restore(QStringLiteral("ships"), QStringLiteral("acme ships"), reversed),
        QStringLiteral("Acme ships"));
}

} // namespace
} // namespace venkal
