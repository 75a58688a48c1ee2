#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <variant>

namespace venkal {

// A typed JSON tree: the input and output schemas of connector tools. Every number is a double
// (there is no integer case), and a Boolean is never a number nor a number a Boolean.
class VoiceCommandJSONValue {
public:
    using Object = QMap<QString, VoiceCommandJSONValue>;
    using Array = QList<VoiceCommandJSONValue>;
    enum class Kind { object, array, string, number, boolean, null };

    VoiceCommandJSONValue(); // null
    static VoiceCommandJSONValue object(Object entries);
    static VoiceCommandJSONValue array(Array elements);
    static VoiceCommandJSONValue string(QString text);
    static VoiceCommandJSONValue number(double value);
    static VoiceCommandJSONValue boolean(bool value);

    // From an untyped tree as a generic parser makes it (maps with text keys, lists, texts,
    // numbers, Booleans, null): nothing when any leaf is something else, never a partial tree.
    static std::optional<VoiceCommandJSONValue> fromJsonObject(const QVariant& tree);

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    const Object& objectValue() const; // empty unless kind() is object
    const Array& arrayValue() const;
    QString stringValue() const;
    double numberValue() const;
    bool boolValue() const;

    // Structural: objects by key set and values, arrays in order, numbers by == (NaN never
    // equal), different cases never.
    bool operator==(const VoiceCommandJSONValue& other) const;

    static JsonResult<VoiceCommandJSONValue> decode(const QJsonValue& value, const QString& path);
    QJsonValue encode() const;

private:
    std::variant<std::shared_ptr<const Object>, std::shared_ptr<const Array>, QString, double, bool, std::monostate> m_value;
};

} // namespace venkal
