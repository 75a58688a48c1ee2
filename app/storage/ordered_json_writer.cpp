#include "app/storage/ordered_json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace venkal {

struct OrderedJsonWriting {
    using Node = std::variant<QJsonValue, std::shared_ptr<const OrderedJsonObject>, std::shared_ptr<const OrderedJsonArray>>;

    // Text as the header documents it (the same bytes Qt writes); written here because going
    // through QJsonDocument for each string costs a document per value.
    static void writeString(QByteArray& out, QStringView text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        const auto escapeUnit = [&](char16_t unit) {
            out.append("\\u", 2);
            out.append(hex[(unit >> 12) & 0xf]);
            out.append(hex[(unit >> 8) & 0xf]);
            out.append(hex[(unit >> 4) & 0xf]);
            out.append(hex[unit & 0xf]);
        };
        const qsizetype size = text.size();
        // Nearly every stored text (ids, raw values, dates, names) is printable ASCII without a
        // quote or backslash: written in one piece then.
        const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
            const char16_t unit = c.unicode();
            return unit >= 0x20 && unit < 0x80 && unit != '"' && unit != '\\';
        });
        if (plain) {
            const qsizetype at = out.size();
            out.resize(at + size + 2);
            char* data = out.data() + at;
            *data++ = '"';
            for (const QChar c : text)
                *data++ = char(c.unicode());
            *data = '"';
            return;
        }
        out.append('"');
        for (qsizetype index = 0; index < size; ++index) {
            const char16_t unit = text.at(index).unicode();
            if (unit < 0x80) {
                switch (unit) {
                case '"':
                    out.append("\\\"", 2);
                    break;
                case '\\':
                    out.append("\\\\", 2);
                    break;
                case '\b':
                    out.append("\\b", 2);
                    break;
                case '\f':
                    out.append("\\f", 2);
                    break;
                case '\n':
                    out.append("\\n", 2);
                    break;
                case '\r':
                    out.append("\\r", 2);
                    break;
                case '\t':
                    out.append("\\t", 2);
                    break;
                default:
                    if (unit < 0x20)
                        escapeUnit(unit);
                    else
                        out.append(char(unit));
                }
            } else if (unit < 0x800) {
                out.append(char(0xc0 | (unit >> 6)));
                out.append(char(0x80 | (unit & 0x3f)));
            } else if (QChar::isHighSurrogate(unit) && index + 1 < size && text.at(index + 1).isLowSurrogate()) {
                const char32_t scalar = QChar::surrogateToUcs4(unit, text.at(++index).unicode());
                out.append(char(0xf0 | (scalar >> 18)));
                out.append(char(0x80 | ((scalar >> 12) & 0x3f)));
                out.append(char(0x80 | ((scalar >> 6) & 0x3f)));
                out.append(char(0x80 | (scalar & 0x3f)));
            } else if (QChar::isSurrogate(unit)) {
                // A lone surrogate has no UTF-8 form; the escape keeps it through a round trip.
                escapeUnit(unit);
            } else {
                out.append(char(0xe0 | (unit >> 12)));
                out.append(char(0x80 | ((unit >> 6) & 0x3f)));
                out.append(char(0x80 | (unit & 0x3f)));
            }
        }
        out.append('"');
    }

    // Numbers go through QJsonDocument, which writes only arrays and objects: the value is
    // written as a one-element array and the brackets taken off, for Qt's own number format.
    static void writeScalar(QByteArray& out, const QJsonValue& value)
    {
        switch (value.type()) {
        case QJsonValue::String:
            writeString(out, value.toString());
            return;
        case QJsonValue::Bool:
            out.append(value.toBool() ? "true" : "false");
            return;
        case QJsonValue::Null:
            out.append("null");
            return;
        default:
            break;
        }
        const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
        out.append(array.constData() + 1, array.size() - 2);
    }

    // Code point order. UTF-16 order differs from it only where a surrogate meets a unit at or
    // above U+E000, so at the first difference such units are moved into code point order.
    static bool codePointLess(const QString& left, const QString& right)
    {
        const qsizetype common = std::min(left.size(), right.size());
        for (qsizetype index = 0; index < common; ++index) {
            char16_t a = left.at(index).unicode();
            char16_t b = right.at(index).unicode();
            if (a == b)
                continue;
            if (a >= 0xD800 && b >= 0xD800) {
                const auto rank = [](char16_t unit) { return unit >= 0xE000 ? unit - 0x800 : unit + 0x2000; };
                return rank(a) < rank(b);
            }
            return a < b;
        }
        return left.size() < right.size();
    }

    static void writeValue(QByteArray& out, const QJsonValue& value, JsonWriteMode mode)
    {
        if (mode == JsonWriteMode::canonical && value.isObject()) {
            const QJsonObject object = value.toObject();
            QStringList keys = object.keys();
            std::stable_sort(keys.begin(), keys.end(), codePointLess);
            out.append('{');
            for (qsizetype index = 0; index < keys.size(); ++index) {
                if (index > 0)
                    out.append(',');
                writeString(out, keys.at(index));
                out.append(':');
                writeValue(out, object.value(keys.at(index)), mode);
            }
            out.append('}');
            return;
        }
        if (mode == JsonWriteMode::canonical && value.isArray()) {
            const QJsonArray array = value.toArray();
            out.append('[');
            for (qsizetype index = 0; index < array.size(); ++index) {
                if (index > 0)
                    out.append(',');
                writeValue(out, array.at(index), mode);
            }
            out.append(']');
            return;
        }
        writeScalar(out, value);
    }

    static void writeNode(QByteArray& out, const Node& node, JsonWriteMode mode)
    {
        if (const auto* scalar = std::get_if<QJsonValue>(&node))
            writeValue(out, *scalar, mode);
        else if (const auto* object = std::get_if<std::shared_ptr<const OrderedJsonObject>>(&node))
            (*object)->write(out, mode);
        else
            std::get<std::shared_ptr<const OrderedJsonArray>>(node)->write(out, mode);
    }
};

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const QJsonValue& value)
{
    m_entries.append({ key, value });
    return *this;
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, OrderedJsonObject object)
{
    m_entries.append({ key, std::make_shared<const OrderedJsonObject>(std::move(object)) });
    return *this;
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, OrderedJsonArray array)
{
    m_entries.append({ key, std::make_shared<const OrderedJsonArray>(std::move(array)) });
    return *this;
}

QByteArray OrderedJsonObject::toJson(JsonWriteMode mode) const
{
    QByteArray out;
    write(out, mode);
    return out;
}

QStringList OrderedJsonObject::keys() const
{
    QStringList result;
    for (const Entry& entry : m_entries)
        result.append(entry.key);
    return result;
}

void OrderedJsonObject::write(QByteArray& out, JsonWriteMode mode) const
{
    QList<const Entry*> entries;
    entries.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        entries.append(&entry);
    if (mode == JsonWriteMode::canonical)
        std::stable_sort(entries.begin(), entries.end(),
            [](const Entry* a, const Entry* b) { return OrderedJsonWriting::codePointLess(a->key, b->key); });
    out.append('{');
    bool first = true;
    for (const Entry* entry : entries) {
        if (!first)
            out.append(',');
        first = false;
        OrderedJsonWriting::writeString(out, entry->key);
        out.append(':');
        OrderedJsonWriting::writeNode(out, entry->value, mode);
    }
    out.append('}');
}

OrderedJsonArray& OrderedJsonArray::append(const QJsonValue& value)
{
    m_elements.append(value);
    return *this;
}

OrderedJsonArray& OrderedJsonArray::append(OrderedJsonObject object)
{
    m_elements.append(std::make_shared<const OrderedJsonObject>(std::move(object)));
    return *this;
}

OrderedJsonArray& OrderedJsonArray::append(OrderedJsonArray array)
{
    m_elements.append(std::make_shared<const OrderedJsonArray>(std::move(array)));
    return *this;
}

QByteArray OrderedJsonArray::toJson(JsonWriteMode mode) const
{
    QByteArray out;
    write(out, mode);
    return out;
}

void OrderedJsonArray::write(QByteArray& out, JsonWriteMode mode) const
{
    out.append('[');
    for (qsizetype index = 0; index < m_elements.size(); ++index) {
        if (index > 0)
            out.append(',');
        OrderedJsonWriting::writeNode(out, m_elements.at(index), mode);
    }
    out.append(']');
}

void appendJsonString(QByteArray& out, QStringView text)
{
    OrderedJsonWriting::writeString(out, text);
}

} // namespace venkal
