#include "voice-workflows/plan/voice_workflow_plan_coding.h"

#include <QJsonObject>

namespace venkal::plan_coding {

JsonResult<QMap<QString, QString>> readStringMap(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    QMap<QString, QString> map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        VENKAL_JSON_TRY(text, json::readString(it.value(), json::joinPath(path, it.key())));
        map.insert(it.key(), text);
    }
    return map;
}

JsonResult<QMap<QString, double>> readDoubleMap(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    QMap<QString, double> map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        VENKAL_JSON_TRY(number, json::readDouble(it.value(), json::joinPath(path, it.key())));
        map.insert(it.key(), number);
    }
    return map;
}

QJsonObject stringMapObject(const QMap<QString, QString>& map)
{
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QJsonObject doubleMapObject(const QMap<QString, double>& map)
{
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

void insertPresent(OrderedJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void insertPresent(OrderedJsonObject& object, const QString& key, const std::optional<double>& value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void insertPresent(OrderedJsonObject& object, const QString& key, const std::optional<qint64>& value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void insertPresent(OrderedJsonObject& object, const QString& key, const std::optional<QMap<QString, QString>>& value)
{
    if (value)
        object.insert(key, QJsonValue(stringMapObject(*value)));
}

void insertPresent(OrderedJsonObject& object, const QString& key, const std::optional<QStringList>& value)
{
    if (value)
        object.insert(key, QJsonValue(QJsonArray::fromStringList(*value)));
}

} // namespace venkal::plan_coding
