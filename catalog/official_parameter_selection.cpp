#include "catalog/official_parameter_selection.h"

#include <QSet>

namespace venkal {

QMap<QString, OfficialParameterValue> OfficialParameterSelection::validated(
    const OfficialCatalogEntry& entry, const QMap<QString, OfficialParameterValue>& saved)
{
    const bool unchecked = entry.host == QLatin1String("smart_actions");
    QMap<QString, OfficialParameterValue> selection;
    for (const OfficialCatalogParameter& parameter : entry.parameters) {
        if (selection.contains(parameter.key))
            continue;
        const auto kept = saved.constFind(parameter.key);
        const bool keep = kept != saved.constEnd() && (unchecked || parameter.accepts(*kept));
        selection.insert(parameter.key, keep ? *kept : parameter.typedDefault);
    }
    return selection;
}

QList<OfficialCatalogParameter> OfficialParameterSelection::visibleParameters(const OfficialCatalogEntry& entry)
{
    if (entry.id != QLatin1String("official.voice_translation.learning"))
        return entry.parameters;
    QList<OfficialCatalogParameter> visible;
    for (const OfficialCatalogParameter& parameter : entry.parameters)
        if (parameter.key != QLatin1String("explanation_language"))
            visible.append(parameter);
    return visible;
}

bool OfficialParameterSelection::hasEnabledWritingScope(const QMap<QString, OfficialParameterValue>& selection)
{
    return OfficialParameterValues::hasEnabledWritingScope(selection);
}

bool OfficialParameterSelection::passesParameterTest(
    const OfficialCatalogEntry& entry, const QMap<QString, OfficialParameterValue>& selection)
{
    const QMap<QString, OfficialParameterValue> candidate
        = entry.host == QLatin1String("smart_actions") ? selection : validated(entry, selection);
    return bool(entry.typedParameters(candidate));
}

} // namespace venkal
