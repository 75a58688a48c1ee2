#include "voice-commands/models/capability/voice_command_json_value.h"

#include <QJsonArray>
#include <QJsonObject>

namespace venkal {

VoiceCommandJSONValue::VoiceCommandJSONValue()
    : m_value(std::monostate {})
{
}

VoiceCommandJSONValue VoiceCommandJSONValue::object(Object entries)
{
    VoiceCommandJSONValue value;
    value.m_value = std::make_shared<const Object>(std::move(entries));
    return value;
}

VoiceCommandJSONValue VoiceCommandJSONValue::array(Array elements)
{
    VoiceCommandJSONValue value;
    value.m_value = std::make_shared<const Array>(std::move(elements));
    return value;
}

VoiceCommandJSONValue VoiceCommandJSONValue::string(QString text)
{
    VoiceCommandJSONValue value;
    value.m_value = std::move(text);
    return value;
}

VoiceCommandJSONValue VoiceCommandJSONValue::number(double number)
{
    VoiceCommandJSONValue value;
    value.m_value = number;
    return value;
}

VoiceCommandJSONValue VoiceCommandJSONValue::boolean(bool flag)
{
    VoiceCommandJSONValue value;
    value.m_value = flag;
    return value;
}

const VoiceCommandJSONValue::Object& VoiceCommandJSONValue::objectValue() const
{
    static const Object empty;
    const auto* held = std::get_if<std::shared_ptr<const Object>>(&m_value);
    return held ? **held : empty;
}

const VoiceCommandJSONValue::Array& VoiceCommandJSONValue::arrayValue() const
{
    static const Array empty;
    const auto* held = std::get_if<std::shared_ptr<const Array>>(&m_value);
    return held ? **held : empty;
}

QString VoiceCommandJSONValue::stringValue() const
{
    const auto* held = std::get_if<QString>(&m_value);
    return held ? *held : QString();
}

double VoiceCommandJSONValue::numberValue() const
{
    const auto* held = std::get_if<double>(&m_value);
    return held ? *held : 0.0;
}

bool VoiceCommandJSONValue::boolValue() const
{
    const auto* held = std::get_if<bool>(&m_value);
    return held && *held;
}

bool VoiceCommandJSONValue::operator==(const VoiceCommandJSONValue& other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::object:
        return objectValue() == other.objectValue();
    case Kind::array:
        return arrayValue() == other.arrayValue();
    case Kind::string:
        return stringValue() == other.stringValue();
    case Kind::number:
        return numberValue() == other.numberValue();
    case Kind::boolean:
        return boolValue() == other.boolValue();
    case Kind::null:
        return true;
    }
    return false;
}

std::optional<VoiceCommandJSONValue> VoiceCommandJSONValue::fromJsonObject(const QVariant& tree)
{
    const int type = tree.typeId();
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
        Object entries;
        if (type == QMetaType::QVariantMap) {
            const QVariantMap map = tree.toMap();
            for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry) {
                auto converted = fromJsonObject(entry.value());
                if (!converted)
                    return std::nullopt;
                entries.insert(entry.key(), std::move(*converted));
            }
        } else {
            const QVariantHash hash = tree.toHash();
            for (auto entry = hash.constBegin(); entry != hash.constEnd(); ++entry) {
                auto converted = fromJsonObject(entry.value());
                if (!converted)
                    return std::nullopt;
                entries.insert(entry.key(), std::move(*converted));
            }
        }
        return object(std::move(entries));
    }
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        Array elements;
        for (const QVariant& element : tree.toList()) {
            auto converted = fromJsonObject(element);
            if (!converted)
                return std::nullopt;
            elements.append(std::move(*converted));
        }
        return array(std::move(elements));
    }
    switch (type) {
    case QMetaType::QString:
        return string(tree.toString());
    // A Boolean is known by its type, never by its value.
    case QMetaType::Bool:
        return boolean(tree.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return number(tree.toDouble());
    case QMetaType::Nullptr:
        return VoiceCommandJSONValue();
    default:
        return std::nullopt;
    }
}

JsonResult<VoiceCommandJSONValue> VoiceCommandJSONValue::decode(const QJsonValue& value, const QString& path)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return VoiceCommandJSONValue();
    case QJsonValue::Bool:
        return boolean(value.toBool());
    case QJsonValue::Double:
        return number(value.toDouble());
    case QJsonValue::String:
        return string(value.toString());
    case QJsonValue::Array: {
        const QJsonArray source = value.toArray();
        Array elements;
        elements.reserve(source.size());
        for (qsizetype index = 0; index < source.size(); ++index) {
            VENKAL_JSON_TRY(element, decode(source.at(index), QStringLiteral("%1[%2]").arg(path).arg(index)));
            elements.append(std::move(element));
        }
        return array(std::move(elements));
    }
    case QJsonValue::Object: {
        const QJsonObject source = value.toObject();
        Object entries;
        for (auto entry = source.constBegin(); entry != source.constEnd(); ++entry) {
            VENKAL_JSON_TRY(element, decode(entry.value(), json::joinPath(path, entry.key())));
            entries.insert(entry.key(), std::move(element));
        }
        return object(std::move(entries));
    }
    case QJsonValue::Undefined:
        break;
    }
    return Unexpected { json::typeMismatch(path, "Dictionary") };
}

QJsonValue VoiceCommandJSONValue::encode() const
{
    switch (kind()) {
    case Kind::object: {
        QJsonObject object;
        const Object& entries = objectValue();
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry)
            object.insert(entry.key(), entry.value().encode());
        return object;
    }
    case Kind::array: {
        QJsonArray array;
        for (const VoiceCommandJSONValue& element : arrayValue())
            array.append(element.encode());
        return array;
    }
    case Kind::string:
        return stringValue();
    case Kind::number:
        return numberValue();
    case Kind::boolean:
        return boolValue();
    case Kind::null:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

} // namespace venkal
