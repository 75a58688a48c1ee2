#pragma once

#include "app/assistants/official/official_parameter_error.h"
#include "app/catalog/official_parameter_value.h"
#include "app/storage/json_decoding.h"
#include "platform/system/tasks/result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace venkal {

// Why a catalog record did not read: the reader's own error (missing key, wrong type), or
// `invalidSelection` for a definition that breaks its rules.
using OfficialCatalogReadingFailure = std::variant<JsonDecodingError, OfficialParameterError>;

namespace OfficialParameterValues {
// A Boolean or a string; anything else (a number, null, a list, an object) is none.
std::optional<OfficialParameterValue> fromJson(const QJsonValue& value);
QJsonValue toJson(const OfficialParameterValue& value);
QJsonObject toJson(const QMap<QString, OfficialParameterValue>& selection);
// A saved selection: the members that read as values; the others are dropped one by one. A
// value that is not an object fails.
JsonResult<QMap<QString, OfficialParameterValue>> decodeSaved(const QJsonValue& value, const QString& path);
// The writing check's rule: true when the selection holds none of "check_spelling",
// "check_grammar", "check_punctuation", else only when one of those it holds is the flag true
// (a text, even "true", never counts).
bool hasEnabledWritingScope(const QMap<QString, OfficialParameterValue>& selection);
} // namespace OfficialParameterValues

// One parameter an official action declares in the catalog.
struct OfficialCatalogParameter {
    enum class ValueType { enumeration, boolean };

    QString key;
    ValueType type = ValueType::enumeration;
    // The allowed texts of an enumeration; "true", "false" for a Boolean.
    QStringList values;
    OfficialParameterValue typedDefault = QString();

    // The typed value of one of `values`; none for any other text.
    std::optional<OfficialParameterValue> wireValue(const QString& text) const;
    // Whether a value fits: a Boolean for a Boolean parameter, one of `values` for an enumeration.
    bool accepts(const OfficialParameterValue& value) const;

    // Strict: only the keys of its type, a non-empty key, distinct non-empty values holding
    // the default.
    static Result<OfficialCatalogParameter, OfficialCatalogReadingFailure> decode(const QJsonValue& value, const QString& path);
    QJsonObject toJson() const;

    friend bool operator==(const OfficialCatalogParameter&, const OfficialCatalogParameter&) = default;
};

} // namespace venkal
