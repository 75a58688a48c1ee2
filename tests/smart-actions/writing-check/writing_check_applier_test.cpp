#include "app/actions/writing_check_applier.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

WritingSuggestion edit(qint64 offset, const QString& original, const QString& replacement,
    const QString& category = QStringLiteral("spelling"))
{
    return WritingSuggestion { original, replacement, category, QStringLiteral("why"), offset };
}

QList<qint64> offsets(const QList<WritingSuggestion>& suggestions)
{
    QList<qint64> result;
    for (const WritingSuggestion& suggestion : suggestions)
        result.append(suggestion.offset);
    return result;
}

TEST(WritingCheckApplier, ValidatedKeepsWhatStandsInTheText)
{
    const QString text = QStringLiteral("Teh cat sat on teh mat");
    struct Row {
        const char* name;
        QString source;
        QList<WritingSuggestion> given;
        QList<qint64> kept;
    };
    const QString emoji = QStringLiteral("\U0001F600 teh");
    const QString accented = QStringLiteral("cafe\u0301 au");
    const Row rows[] = {
        { "nothing given", text, {}, {} },
        { "sorted by offset", text, { edit(15, "teh", "the"), edit(0, "Teh", "The") }, { 0, 15 } },
        { "same offset: the first given wins", text, { edit(0, "Teh", "The"), edit(0, "Teh", "THE") }, { 0 } },
        { "adjacent both kept", text, { edit(0, "Teh", "The"), edit(3, " cat", " dog") }, { 0, 3 } },
        { "overlap: the smaller offset wins", text, { edit(2, "h cat", "x"), edit(0, "Teh", "The") }, { 0 } },
        { "a dropped one does not move the cursor", text,
            { edit(0, "Teh cat", "x", QStringLiteral("style")), edit(4, "cat", "dog") }, { 4 } },
        { "categories are exact", text,
            { edit(0, "Teh", "The", QStringLiteral("Spelling")), edit(4, "cat", "dog", QStringLiteral("grammar")),
                edit(8, "sat", "sit", QStringLiteral("punctuation")), edit(12, "on", "in", QString()) },
            { 4, 8 } },
        { "an insertion is dropped", text, { edit(3, "", " big") }, {} },
        { "ending at the end is kept", text, { edit(19, "mat", "rug") }, { 19 } },
        { "one unit past the end is dropped", text, { edit(20, "mat", "rug") }, {} },
        { "negative offset", text, { edit(-1, "T", "t") }, {} },
        { "text differs (no case folding)", text, { edit(0, "teh", "the") }, {} },
        { "offsets in UTF-16 units, not characters", emoji, { edit(2, " teh", " the"), edit(1, " teh", "x") }, { 2 } },
        { "half a surrogate pair", emoji, { edit(1, emoji.mid(1, 1), "x") }, {} },
        { "a letter cut from its accent", accented, { edit(3, "e", "é") }, {} },
        { "the letter with its accent", accented, { edit(3, "e\u0301", "é") }, { 3 } },
        { "deletions and unchanged replacements are kept", text, { edit(0, "Teh ", ""), edit(4, "cat", "cat") }, { 0, 4 } },
    };
    for (const Row& row : rows) {
        const auto validated = WritingCheckApplier::validated(row.given, row.source);
        EXPECT_EQ(offsets(validated.suggestions), row.kept) << row.name;
        EXPECT_EQ(validated.dropped, row.given.size() - row.kept.size()) << row.name;
    }
    const auto first = WritingCheckApplier::validated({ edit(0, "Teh", "The"), edit(0, "Teh", "THE") }, text);
    EXPECT_EQ(first.suggestions.first().replacement, QStringLiteral("The"));
}

TEST(WritingCheckApplier, ApplyEditsFromTheEnd)
{
    EXPECT_EQ(WritingCheckApplier::apply({}, QStringLiteral("same")), QStringLiteral("same"));
    for (const auto& order : { QList { edit(0, "a", "x"), edit(1, "b", "yz") }, QList { edit(1, "b", "yz"), edit(0, "a", "x") } })
        EXPECT_EQ(WritingCheckApplier::apply(order, QStringLiteral("ab")), QStringLiteral("xyz"));
    // Same offset: the first given is applied; overlap: the larger offset.
    EXPECT_EQ(WritingCheckApplier::apply({ edit(0, "ab", "1"), edit(0, "ab", "2") }, QStringLiteral("abc")), QStringLiteral("1c"));
    EXPECT_EQ(WritingCheckApplier::apply({ edit(0, "abc", "1"), edit(1, "bc", "2") }, QStringLiteral("abcd")), QStringLiteral("a2d"));
    // Categories are not looked at; insertions, cut characters and mismatches are skipped.
    EXPECT_EQ(WritingCheckApplier::apply({ edit(0, "a", "x", QStringLiteral("style")) }, QStringLiteral("ab")), QStringLiteral("xb"));
    EXPECT_EQ(WritingCheckApplier::apply({ edit(1, "", "x"), edit(0, "z", "y") }, QStringLiteral("ab")), QStringLiteral("ab"));
    EXPECT_EQ(WritingCheckApplier::apply({ edit(3, "e", "x") }, QStringLiteral("cafe\u0301")), QStringLiteral("cafe\u0301"));
}

} // namespace
} // namespace venkal
