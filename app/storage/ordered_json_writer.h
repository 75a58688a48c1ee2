#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

namespace venkal {

// A JSON object that keeps its keys in insertion order when written. QJsonObject sorts its
// keys; documents whose key order is part of their stored form are built with this.
class OrderedJsonObject {
public:
    OrderedJsonObject& insert(const QString& key, const QJsonValue& value);
    OrderedJsonObject& insert(const QString& key, OrderedJsonObject object);

    // Compact text, no spaces, keys in insertion order.
    QByteArray toJson() const;
    QStringList keys() const;

private:
    void write(QByteArray& out) const;

    struct Entry {
        QString key;
        std::variant<QJsonValue, std::shared_ptr<const OrderedJsonObject>> value;
    };
    QList<Entry> m_entries;
};

} // namespace venkal
