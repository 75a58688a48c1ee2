#pragma once

#include "app/localization/interface_language.h"

#include <QString>
#include <QStringList>

namespace venkal::fixed_texts {

// A text that its use site fixes in all eight languages instead of looking it up in the
// catalog (resources/localization/named_texts.tsv), by name; empty for an unknown name.
// The table is read once, on first use.
QString text(const QString& name, InterfaceLanguage language);

// The text with its placeholders "{0}", "{1}", ... filled with the values in order.
QString filled(const QString& name, InterfaceLanguage language, const QStringList& values);

// Replaces every "{i}" with the i-th value, one value after the other on the running text.
QString fillPlaceholders(QString text, const QStringList& values);

} // namespace venkal::fixed_texts
