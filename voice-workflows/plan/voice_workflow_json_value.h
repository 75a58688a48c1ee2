#pragma once

#include "app/storage/json_decoding.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <variant>

namespace venkal {

// A JSON value of any shape, kept as received: the served "workflow" object of a plan lives on
// in this form (the base plan snapshot). Integers are kept apart from other numbers and exact
// to 64 bits; a number reads as an integer when its value is whole and fits (2.0 too, as
// everywhere in the plan records), otherwise as a double. Copies share their branches.
class VoiceWorkflowJSONValue {
public:
    enum class Kind { object, array, string, integer, number, boolean, null };
    using Object = QMap<QString, VoiceWorkflowJSONValue>;
    using Array = QList<VoiceWorkflowJSONValue>;

    VoiceWorkflowJSONValue() = default; // null
    static VoiceWorkflowJSONValue fromObject(Object object);
    static VoiceWorkflowJSONValue fromArray(Array array);
    static VoiceWorkflowJSONValue fromString(QString text);
    static VoiceWorkflowJSONValue fromInteger(qint64 value);
    static VoiceWorkflowJSONValue fromNumber(double value);
    static VoiceWorkflowJSONValue fromBool(bool value);

    Kind kind() const;
    // The payload, or nothing when the value is of another kind.
    const Object* object() const;
    const Array* array() const;
    const QString* string() const;
    std::optional<qint64> integer() const;
    std::optional<double> number() const;
    std::optional<bool> boolean() const;

    // Fails with dataCorrupted ("Unsupported JSON value in Daved Irodedo base plan.") only for a
    // value that is none of the JSON kinds (Qt's undefined).
    static JsonResult<VoiceWorkflowJSONValue> decode(const QJsonValue& value, const QString& path = QString());
    QJsonValue encode() const;

private:
    std::variant<std::monostate, std::shared_ptr<const Object>, std::shared_ptr<const Array>, QString, qint64, double, bool>
        m_value;
};

} // namespace venkal
