#include "app/storage/ordered_json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace venkal {

struct OrderedJsonWriting {
    using Node = std::variant<QJsonValue, std::shared_ptr<const OrderedJsonObject>, std::shared_ptr<const OrderedJsonArray>>;

    // QJsonDocument writes only arrays and objects: write the value as a one-element array and
    // take the brackets off, so strings and numbers get Qt's own escaping and number format.
    static void writeScalar(QByteArray& out, const QJsonValue& value)
    {
        const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
        out.append(array.constData() + 1, array.size() - 2);
    }

    // Code point order: UTF-16 order differs from it only where a surrogate meets a unit at or
    // above U+E000, so compare the decoded scalars.
    static bool codePointLess(const QString& left, const QString& right)
    {
        const QList<uint> a = left.toUcs4();
        const QList<uint> b = right.toUcs4();
        return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend());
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
                writeScalar(out, QJsonValue(keys.at(index)));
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
        OrderedJsonWriting::writeScalar(out, QJsonValue(entry->key));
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

} // namespace venkal
