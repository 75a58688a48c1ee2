#pragma once

#include "app/localization/interface_language.h"

#include <QString>

namespace venkal::OfficialParameterLabels {

// The label of a parameter key or message code in the language; the key itself when the table
// has no row for it.
QString keyLabel(const QString& key, InterfaceLanguage language);
// The label of a value under a key: a language's title when the value is a language's raw
// value, the general value label otherwise, else the value itself.
QString valueLabel(const QString& value, const QString& key, InterfaceLanguage language);

} // namespace venkal::OfficialParameterLabels
