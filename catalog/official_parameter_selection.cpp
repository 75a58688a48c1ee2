#include "catalog/official_parameter_selection.h"

namespace venkal {

QMap<QString, OfficialParameterValue> OfficialParameterSelection::validated(
    const OfficialCatalogEntry& entry, const QMap<QString, OfficialParameterValue>& saved)
{
    QMap<QString, OfficialParameterValue> selection;
    for (const OfficialCatalogParameter& parameter : entry.parameters) {
        const auto kept = saved.constFind(parameter.key);
        selection.insert(parameter.key,
            kept != saved.constEnd() && parameter.accepts(*kept) ? *kept : parameter.typedDefault);
    }
    return selection;
}

} // namespace venkal
