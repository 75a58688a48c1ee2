#pragma once

#include "catalog/official_catalog.h"

#include <QMap>
#include <QString>

namespace venkal {

// A catalog entry's parameter selection rebuilt from the values saved with the added item:
// keys the entry does not declare are dropped, and each declared parameter keeps its saved
// value when that still fits it, else takes the entry's default.
struct OfficialParameterSelection {
    static QMap<QString, OfficialParameterValue> validated(
        const OfficialCatalogEntry& entry, const QMap<QString, OfficialParameterValue>& saved);
};

} // namespace venkal
