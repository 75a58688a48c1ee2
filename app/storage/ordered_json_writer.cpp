#include "app/storage/ordered_json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace venkal {

namespace {

// QJsonDocument writes only arrays and objects: write the value as a one-element array and
// take the brackets off, so strings and numbers get Qt's own escaping and number format.
void writeValue(QByteArray& out, const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    out.append(array.constData() + 1, array.size() - 2);
}

} // namespace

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

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

QStringList OrderedJsonObject::keys() const
{
    QStringList result;
    for (const Entry& entry : m_entries)
        result.append(entry.key);
    return result;
}

void OrderedJsonObject::write(QByteArray& out) const
{
    out.append('{');
    bool first = true;
    for (const Entry& entry : m_entries) {
        if (!first)
            out.append(',');
        first = false;
        writeValue(out, QJsonValue(entry.key));
        out.append(':');
        if (const auto* scalar = std::get_if<QJsonValue>(&entry.value))
            writeValue(out, *scalar);
        else
            std::get<std::shared_ptr<const OrderedJsonObject>>(entry.value)->write(out);
    }
    out.append('}');
}

} // namespace venkal
