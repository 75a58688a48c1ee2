#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(OrderedJsonWriter, DeclarationOrderKeepsInsertionOrderThroughArraysOfObjects)
{
    OrderedJsonArray items;
    items.append(OrderedJsonObject().insert("z", 1).insert("a", 2)).append(QJsonValue("text")).append(OrderedJsonArray());
    OrderedJsonObject document;
    document.insert("b", QJsonValue::Null).insert("items", items).insert("a", OrderedJsonObject().insert("y", true).insert("x", 1.5));
    EXPECT_EQ(document.toJson(), R"({"b":null,"items":[{"z":1,"a":2},"text",[]],"a":{"y":true,"x":1.5}})");
    EXPECT_EQ(document.keys(), (QStringList { "b", "items", "a" }));
}

TEST(OrderedJsonWriter, CanonicalSortsEveryLevelByCodePoint)
{
    // U+FF5E sorts before U+1F600 by code point, after it by UTF-16 unit (0xD83D).
    const QString high = QString::fromUtf8("\xEF\xBD\x9E");
    const QString astral = QString::fromUtf8("\xF0\x9F\x98\x80");
    OrderedJsonObject inner;
    inner.insert(astral, 1).insert(high, 2).insert("B", 3).insert("a", 4);
    OrderedJsonObject document;
    document.insert("z", OrderedJsonArray().append(OrderedJsonObject().insert("type", "text").insert("text", "x")))
        .insert("m", QJsonObject { { "y", 1 }, { "x", QJsonObject { { "d", 1 }, { "c", 2 } } } })
        .insert("a", inner);
    EXPECT_EQ(document.toJson(JsonWriteMode::canonical),
        QString(R"({"a":{"B":3,"a":4,")" + high + R"(":2,")" + astral + R"(":1},"m":{"x":{"c":2,"d":1},"y":1},"z":[{"text":"x","type":"text"}]})").toUtf8());
    // The same entries made in another order give the same bytes.
    OrderedJsonObject reordered;
    reordered.insert("a", OrderedJsonObject().insert("a", 4).insert("B", 3).insert(high, 2).insert(astral, 1))
        .insert("m", QJsonObject { { "x", QJsonObject { { "c", 2 }, { "d", 1 } } }, { "y", 1 } })
        .insert("z", OrderedJsonArray().append(OrderedJsonObject().insert("text", "x").insert("type", "text")));
    EXPECT_EQ(reordered.toJson(JsonWriteMode::canonical), document.toJson(JsonWriteMode::canonical));
    EXPECT_EQ(OrderedJsonObject().toJson(JsonWriteMode::canonical), "{}");
}

TEST(OrderedJsonWriter, TextEscapingIsTheDocumentedOne)
{
    QString text;
    for (char16_t c = 0; c < 0x20; ++c)
        text.append(QChar(c));
    text += QStringLiteral("\"\\/\x7f") + QString::fromUtf8("\xC3\xA9\xE2\x80\xA8");
    const QByteArray written = OrderedJsonObject().insert("t", text).toJson(JsonWriteMode::canonical);
    EXPECT_EQ(written,
        QByteArray(R"({"t":"\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e\u000f)"
                   R"(\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f)"
                   R"(\"\\/)") + "\x7f\xC3\xA9\xE2\x80\xA8\"}");
    EXPECT_EQ(OrderedJsonObject().insert("t", text).toJson(), written);
    // The bytes Qt's writer makes, lone surrogates included, which read back unchanged.
    const QString unusual = text + QChar(0xD800) + QStringLiteral("a") + QChar(0xDC01) + QString::fromUtf8("\xF0\x9F\x98\x80\xDF\xBF");
    const QByteArray ours = OrderedJsonObject().insert("t", unusual).toJson();
    EXPECT_EQ(ours, QJsonDocument(QJsonObject { { "t", unusual } }).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(ours.contains(R"(\ud800a\udc01)"));
    EXPECT_EQ(QJsonDocument::fromJson(ours).object().value("t").toString(), unusual);
    EXPECT_EQ(OrderedJsonObject().insert("n", qint64(9007199254740993)).insert("d", 0.1).toJson(), R"({"n":9007199254740993,"d":0.1})");
}

TEST(JsonDecoding, Int64ReadsWholeNumbersThatFitAndNothingElse)
{
    const auto read = [](const QByteArray& number) {
        const QJsonValue value = QJsonDocument::fromJson("[" + number + "]").array().at(0);
        const auto result = json::readInt64(value, QStringLiteral("n"));
        return result ? QString::number(*result) : result.error().description();
    };
    EXPECT_EQ(read("9223372036854775807"), "9223372036854775807");
    EXPECT_EQ(read("-9223372036854775808"), "-9223372036854775808");
    EXPECT_EQ(read("9007199254740993"), "9007199254740993");
    EXPECT_EQ(read("3.0"), "3");
    EXPECT_EQ(read("1e3"), "1000");
    EXPECT_EQ(read("9223372036854775808"), "data corrupted at n: Number does not fit in Int64");
    EXPECT_EQ(read("1.5"), "data corrupted at n: Number does not fit in Int64");
    EXPECT_EQ(read("true"), "type mismatch at n: Expected to decode Int64 but found another type");
    EXPECT_EQ(read("\"1\""), "type mismatch at n: Expected to decode Int64 but found another type");
}

} // namespace
} // namespace venkal
