#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/history/history_text.h"
#include "platform/system/process/heap_release.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QUuid>

#include <optional>

#if defined(VENKAL_GLIBC_ALLOCATOR)
#include <malloc.h>
#elif defined(VENKAL_ALLOCATOR_REPLACED)
#include <sanitizer/allocator_interface.h>
#endif

namespace venkal {
namespace {

// Texts of every kind the History holds, and those UTF-8 cannot carry: each reads back unit for
// unit, its beginning as QString::left gives it (a surrogate pair cut as QString cuts it), and it
// equals its own text and no other of its length.
TEST(HistoryTextTest, ReadsBackEveryTextAsItWasGiven)
{
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const QList<std::pair<const char*, QString>> cases {
        { "null", QString() },
        { "empty", QStringLiteral("") },
        { "ASCII", QStringLiteral("Send the draft to Maria by Friday.") },
        { "Latin with quotes and dashes", QString::fromUtf8("It\u2019s \u201cfertig\u201d \u2014 gr\u00fc\u00dfe, \u00e7a va, \u0142\u00f3d\u017a") },
        { "CJK", QString::fromUtf8("\u4f60\u597d\u4e16\u754c\u3001\u3053\u3093\u306b\u3061\u306f\u3002\uc548\ub155\ud558\uc138\uc694") },
        { "a CJK text with ASCII", QString::fromUtf8("Venkal\u8bed\u97f3\u8f93\u5165 ok") },
        { "pairs outside the basic plane", QString::fromUtf8("ok \U0001F600\U0001F600 \U00020000 end") },
        { "a lone high surrogate", QStringLiteral("abc") + high + QStringLiteral("def") },
        { "a lone low surrogate at the end", QStringLiteral("abc") + low },
        { "pairs in the wrong order", QStringLiteral("a") + low + high + QStringLiteral("b") },
        { "a NUL inside", QStringLiteral("a") + QChar(0) + QStringLiteral("b") },
        { "a long mixed text", QString::fromUtf8("d\u00e9j\u00e0 \U0001F600 \u4f60 ").repeated(500) },
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const HistoryText held(text);
        const QString back = held.toString();
        EXPECT_EQ(back, text);
        EXPECT_EQ(back.isNull(), text.isNull());
        EXPECT_EQ(held.isNull(), text.isNull());
        EXPECT_EQ(held.isEmpty(), text.isEmpty());
        EXPECT_EQ(held.size(), text.size());
        EXPECT_TRUE(held == text);
        EXPECT_TRUE(held == HistoryText(text));
        EXPECT_TRUE(HistoryText(held) == text) << "a copy reads as the text";
        for (qsizetype units = -1; units <= text.size() + 2; ++units) {
            const QString left = held.left(units);
            ASSERT_EQ(left, text.left(units)) << "left(" << units << ")";
            ASSERT_EQ(left.isNull(), text.left(units).isNull()) << "left(" << units << ")";
        }
        if (!text.isEmpty()) {
            QString other = text;
            other[other.size() - 1] = other.back() == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
            EXPECT_FALSE(held == other);
            EXPECT_FALSE(held == HistoryText(other));
        }
    }
}

// What a long dictation costs to hold: text of Latin scripts takes about its UTF-8 bytes, half
// of its QString; CJK keeps its two bytes a character, less than UTF-8's three.
TEST(HistoryTextTest, HoldsALongTextInItsSmallerForm)
{
    const QList<std::pair<const char*, QString>> cases {
        { "English", QStringLiteral("Please move the review to Thursday afternoon. ").repeated(2'000) },
        { "German with quotes", QString::fromUtf8("\u201eBitte verschieben Sie die Pr\u00fcfung\u201c \u2014 danke. ").repeated(2'000) },
        { "Japanese", QString::fromUtf8("\u4f1a\u8b70\u3092\u6728\u66dc\u65e5\u306b\u79fb\u3057\u3066\u304f\u3060\u3055\u3044\u3002").repeated(5'000) },
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const qsizetype utf16Bytes = text.size() * qsizetype(sizeof(QChar));
        const qsizetype utf8Bytes = text.toUtf8().size();
        EXPECT_EQ(HistoryText(text).heldBytes(), std::min(utf8Bytes, utf16Bytes));
    }
    EXPECT_LT(HistoryText(cases[0].second).heldBytes(), cases[0].second.size() * 2 * 6 / 10);
}

// The bytes this process holds allocated; none where neither allocator says.
std::optional<std::size_t> allocatedBytes()
{
#if defined(VENKAL_GLIBC_ALLOCATOR)
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#elif defined(VENKAL_ALLOCATOR_REPLACED)
    return __sanitizer_get_current_allocated_bytes();
#else
    return std::nullopt;
#endif
}

// A History read from its document holds each entry's texts once, in their stored size: the
// parsed document is let go. Held as QString, the texts were twice that; and an entry's unknown
// keys, kept as the parsed object they were left in, held its texts a second time, all day.
TEST(ExpressionHistoryEntryTest, ADecodedHistoryHoldsItsTextsOnceInTheirStoredSize)
{
    if (!allocatedBytes())
        GTEST_SKIP() << "this build's allocator does not tell what it holds";
    constexpr int kEntries = 12;
    const QString sentence = QStringLiteral("A long dictated paragraph about the quarterly figures, read aloud. ");
    QByteArray document;
    qsizetype textBytes = 0;
    {
        QJsonArray array;
        for (int i = 0; i < kEntries; ++i) {
            const QString output = sentence.repeated(8'000) + QString::number(i);
            const QString transcript = sentence.repeated(6'000) + QString::number(i);
            textBytes += output.toUtf8().size() + transcript.toUtf8().size();
            array.append(QJsonObject {
                { QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces) },
                { QStringLiteral("createdAt"), 820'000'000.0 + i },
                { QStringLiteral("outputText"), output },
                { QStringLiteral("transcript"), transcript },
                { QStringLiteral("agentName"), QStringLiteral("Dictation") },
                { QStringLiteral("recordingDurationSeconds"), 12.5 },
                { QStringLiteral("characterCount"), 10 },
                { QStringLiteral("keptByALaterVersion"), QJsonObject { { QStringLiteral("mood"), QStringLiteral("calm") } } },
            });
        }
        document = QJsonDocument(array).toJson(QJsonDocument::Compact);
    }
    const std::size_t before = *allocatedBytes();
    QList<ExpressionHistoryEntry> entries;
    {
        const QJsonArray parsed = QJsonDocument::fromJson(document).array();
        ASSERT_EQ(parsed.size(), kEntries);
        for (const QJsonValue& value : parsed) {
            JsonResult<ExpressionHistoryEntry> entry = ExpressionHistoryEntry::decode(value);
            ASSERT_TRUE(entry) << entry.error().description().toStdString();
            entries.append(std::move(entry).value());
        }
    }
    const std::size_t held = *allocatedBytes() - before;
    ASSERT_EQ(entries.size(), kEntries);
    EXPECT_EQ(entries.last().outputText, sentence.repeated(8'000) + QString::number(kEntries - 1));
    EXPECT_EQ(entries.first().unknownFields.value(QStringLiteral("keptByALaterVersion")).toObject().value(QStringLiteral("mood")),
        QStringLiteral("calm"));
    EXPECT_LT(held, std::size_t(textBytes) + std::size_t(textBytes) / 10)
        << "held " << held << " bytes for " << textBytes << " bytes of text";
}

} // namespace
} // namespace venkal
