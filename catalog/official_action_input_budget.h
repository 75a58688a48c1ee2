#pragma once

#include "app/catalog/official_catalog_parameter.h"

#include <QMap>
#include <QString>
#include <QStringView>

namespace venkal {

// The input budget of an official action: 20,000 Unicode scalars across the text, the reply
// intent or e-mail purpose, and (for structured-result actions) the parameter values. Scalars,
// not QString's UTF-16 units: an emoji counts once, a letter with a combining mark twice.
struct OfficialActionInputBudget {
    static constexpr qsizetype limit = 20000;

    static qsizetype scalarCount(QStringView text);
    // The parameter map's JSON (slashes unescaped) in scalars; the whole budget when it cannot
    // be measured.
    static qsizetype parameterCharacters(const QMap<QString, OfficialParameterValue>& parameters);
};

} // namespace venkal
