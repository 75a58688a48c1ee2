#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

namespace venkal {

class OrderedJsonArray;

// How a document is written. Both modes are compact (no white space) UTF-8 and escape text
// alike (below); they differ only in the order of object keys.
//   - declarationOrder: every object built here keeps its keys in insertion order (QJsonObject
//     sorts its keys; documents whose key order is part of their stored form are built with
//     this). A QJsonObject inserted as a value is written as Qt writes it.
//   - canonical: the keys of every object at every level, those of inserted QJsonObject values
//     included, in ascending order of their Unicode code points (not of UTF-16 units: a key
//     with a character above U+FFFF sorts after one with U+FFFF). A digest over the bytes is
//     then the same whatever order the entries were made in.
// Text escaping, the same in both modes: '"' and '\' are written as \" and \\; U+0008, U+000C,
// U+000A, U+000D and U+0009 as \b, \f, \n, \r and \t; every other code point below U+0020 as
// \u00 followed by two lowercase hexadecimal digits (U+001F is \u001f); a lone surrogate, which
// has no UTF-8 form, as \u and its four lowercase digits (\ud800); everything else, "/", U+007F
// and all non-ASCII text included, as its UTF-8 bytes, unescaped (the bytes Qt's own JSON writer
// makes). Numbers are written as Qt writes them: an integer value as its decimal digits, a
// double in its shortest form.
enum class JsonWriteMode { declarationOrder, canonical };

// A JSON object that keeps its keys in insertion order when written (see JsonWriteMode).
class OrderedJsonObject {
public:
    OrderedJsonObject& insert(const QString& key, const QJsonValue& value);
    OrderedJsonObject& insert(const QString& key, OrderedJsonObject object);
    OrderedJsonObject& insert(const QString& key, OrderedJsonArray array);

    QByteArray toJson(JsonWriteMode mode = JsonWriteMode::declarationOrder) const;
    QStringList keys() const;

private:
    friend class OrderedJsonArray;
    friend struct OrderedJsonWriting;
    void write(QByteArray& out, JsonWriteMode mode) const;

    struct Entry {
        QString key;
        std::variant<QJsonValue, std::shared_ptr<const OrderedJsonObject>, std::shared_ptr<const OrderedJsonArray>> value;
    };
    QList<Entry> m_entries;
};

// A JSON array whose elements may be ordered objects.
class OrderedJsonArray {
public:
    OrderedJsonArray& append(const QJsonValue& value);
    OrderedJsonArray& append(OrderedJsonObject object);
    OrderedJsonArray& append(OrderedJsonArray array);

    QByteArray toJson(JsonWriteMode mode = JsonWriteMode::declarationOrder) const;
    qsizetype size() const { return m_elements.size(); }

private:
    friend class OrderedJsonObject;
    friend struct OrderedJsonWriting;
    void write(QByteArray& out, JsonWriteMode mode) const;

    using Element = std::variant<QJsonValue, std::shared_ptr<const OrderedJsonObject>, std::shared_ptr<const OrderedJsonArray>>;
    QList<Element> m_elements;
};

// Appends `text` as a JSON string, escaped as above, for writers that produce JSON bytes of
// their own.
void appendJsonString(QByteArray& out, QStringView text);

} // namespace venkal
