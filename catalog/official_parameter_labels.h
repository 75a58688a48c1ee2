#pragma once

#include "app/localization/interface_language.h"

#include <QString>

#include <optional>

namespace venkal::OfficialParameterLabels {

// The label of a parameter key or message code in the language; the key itself when the table
// has no row for it.
QString keyLabel(const QString& key, InterfaceLanguage language);
// The label of a value under a key: a language's title when the value is a language's raw
// value, the general value label otherwise, else the value itself.
// The label of a key that has a row; none otherwise (what the backend errors' label hook asks).
std::optional<QString> knownKeyLabel(const QString& key, InterfaceLanguage language);
// Installs knownKeyLabel as the label hook of the built-in AI functions' errors, the other
// hooks kept.
void installAsErrorLabels();
QString valueLabel(const QString& value, const QString& key, InterfaceLanguage language);

} // namespace venkal::OfficialParameterLabels
