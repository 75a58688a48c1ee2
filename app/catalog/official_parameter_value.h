#pragma once

#include <QMap>
#include <QString>

#include <variant>

namespace venkal {

// A chosen official parameter value: a text (an enumeration value) or a flag. On the wire a
// bare JSON string or Boolean; the string "true" stays a text.
using OfficialParameterValue = std::variant<QString, bool>;
using OfficialParameterSelectionMap = QMap<QString, OfficialParameterValue>;

} // namespace venkal
