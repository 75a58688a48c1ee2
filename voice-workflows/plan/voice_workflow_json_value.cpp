#include "voice-workflows/plan/voice_workflow_json_value.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <cmath>

namespace venkal {

VoiceWorkflowJSONValue VoiceWorkflowJSONValue::fromObject(Object object)
{
    VoiceWorkflowJSONValue value;
    value.m_value = std::make_shared<const Object>(std::move(object));
    return value;
}

VoiceWorkflowJSONValue VoiceWorkflowJSONValue::fromArray(Array array)
{
    VoiceWorkflowJSONValue value;
    value.m_value = std::make_shared<const Array>(std::move(array));
    return value;
}

VoiceWorkflowJSONValue VoiceWorkflowJSONValue::fromString(QString text)
{
    VoiceWorkflowJSONValue value;
    value.m_value = std::move(text);
    return value;
}

VoiceWorkflowJSONValue VoiceWorkflowJSONValue::fromInteger(qint64 integer)
{
    VoiceWorkflowJSONValue value;
    value.m_value = integer;
    return value;
}

VoiceWorkflowJSONValue VoiceWorkflowJSONValue::fromNumber(double number)
{
    VoiceWorkflowJSONValue value;
    value.m_value = number;
    return value;
}

VoiceWorkflowJSONValue VoiceWorkflowJSONValue::fromBool(bool flag)
{
    VoiceWorkflowJSONValue value;
    value.m_value = flag;
    return value;
}

VoiceWorkflowJSONValue::Kind VoiceWorkflowJSONValue::kind() const
{
    switch (m_value.index()) {
    case 1:
        return Kind::object;
    case 2:
        return Kind::array;
    case 3:
        return Kind::string;
    case 4:
        return Kind::integer;
    case 5:
        return Kind::number;
    case 6:
        return Kind::boolean;
    default:
        return Kind::null;
    }
}

const VoiceWorkflowJSONValue::Object* VoiceWorkflowJSONValue::object() const
{
    const auto* held = std::get_if<std::shared_ptr<const Object>>(&m_value);
    return held ? held->get() : nullptr;
}

const VoiceWorkflowJSONValue::Array* VoiceWorkflowJSONValue::array() const
{
    const auto* held = std::get_if<std::shared_ptr<const Array>>(&m_value);
    return held ? held->get() : nullptr;
}

const QString* VoiceWorkflowJSONValue::string() const
{
    return std::get_if<QString>(&m_value);
}

std::optional<qint64> VoiceWorkflowJSONValue::integer() const
{
    if (const auto* held = std::get_if<qint64>(&m_value))
        return *held;
    return std::nullopt;
}

std::optional<double> VoiceWorkflowJSONValue::number() const
{
    if (const auto* held = std::get_if<double>(&m_value))
        return *held;
    return std::nullopt;
}

std::optional<bool> VoiceWorkflowJSONValue::boolean() const
{
    if (const auto* held = std::get_if<bool>(&m_value))
        return *held;
    return std::nullopt;
}

JsonResult<VoiceWorkflowJSONValue> VoiceWorkflowJSONValue::decode(const QJsonValue& value, const QString& path)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return VoiceWorkflowJSONValue {};
    case QJsonValue::Bool:
        return fromBool(value.toBool());
    case QJsonValue::Double: {
        if (auto integer = json::readInt64(value, path))
            return fromInteger(*integer);
        return fromNumber(value.toDouble());
    }
    case QJsonValue::String:
        return fromString(value.toString());
    case QJsonValue::Object: {
        const QJsonObject source = value.toObject();
        Object object;
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            VENKAL_JSON_TRY(member, decode(it.value(), json::joinPath(path, it.key())));
            object.insert(it.key(), std::move(member));
        }
        return fromObject(std::move(object));
    }
    case QJsonValue::Array: {
        const QJsonArray source = value.toArray();
        Array array;
        array.reserve(source.size());
        for (qsizetype index = 0; index < source.size(); ++index) {
            VENKAL_JSON_TRY(element, decode(source.at(index), QStringLiteral("%1[%2]").arg(path).arg(index)));
            array.append(std::move(element));
        }
        return fromArray(std::move(array));
    }
    case QJsonValue::Undefined:
        break;
    }
    return Unexpected { json::dataCorrupted(path, QStringLiteral("Unsupported JSON value in Daved Irodedo base plan.")) };
}

QJsonValue VoiceWorkflowJSONValue::encode() const
{
    switch (kind()) {
    case Kind::object: {
        QJsonObject out;
        for (auto it = object()->constBegin(); it != object()->constEnd(); ++it)
            out.insert(it.key(), it.value().encode());
        return out;
    }
    case Kind::array: {
        QJsonArray out;
        for (const VoiceWorkflowJSONValue& element : *array())
            out.append(element.encode());
        return out;
    }
    case Kind::string:
        return *string();
    case Kind::integer:
        return QJsonValue(*integer());
    case Kind::number:
        return QJsonValue(*number());
    case Kind::boolean:
        return QJsonValue(*boolean());
    case Kind::null:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

} // namespace venkal
