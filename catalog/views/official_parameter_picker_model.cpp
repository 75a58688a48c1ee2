#include "catalog/views/official_parameter_picker_model.h"

#include "catalog/official_parameter_labels.h"
#include "catalog/official_parameter_selection.h"

namespace venkal {

QString OfficialParameterPickerModel::caption(const OfficialCatalogParameter& parameter) const
{
    return OfficialParameterLabels::keyLabel(parameter.key, m_inputs.language);
}

QString OfficialParameterPickerModel::chipTitle(const OfficialCatalogParameter& parameter, const QString& value) const
{
    return OfficialParameterLabels::valueLabel(value, parameter.key, m_inputs.language);
}

bool OfficialParameterPickerModel::isSelected(const OfficialCatalogParameter& parameter, const QString& value) const
{
    const auto chosen = m_inputs.selection.constFind(parameter.key);
    const OfficialParameterValue current = chosen == m_inputs.selection.cend() ? parameter.typedDefault : *chosen;
    const QString text = std::holds_alternative<bool>(current)
        ? (std::get<bool>(current) ? QStringLiteral("true") : QStringLiteral("false"))
        : std::get<QString>(current);
    return text == value;
}

std::optional<OfficialParameterSelectionMap> OfficialParameterPickerModel::trial(
    const OfficialCatalogParameter& parameter, const QString& value) const
{
    if (!m_inputs.isEnabled || !parameter.values.contains(value))
        return std::nullopt;
    const std::optional<OfficialParameterValue> wire = parameter.wireValue(value);
    if (!wire)
        return std::nullopt;
    OfficialParameterSelectionMap candidate = m_inputs.selection;
    candidate.insert(parameter.key, *wire);
    if (!OfficialParameterSelection::hasEnabledWritingScope(candidate))
        return std::nullopt;
    return candidate;
}

bool OfficialParameterPickerModel::isBlocked(const OfficialCatalogParameter& parameter, const QString& value) const
{
    return !trial(parameter, value);
}

std::optional<OfficialParameterSelectionMap> OfficialParameterPickerModel::tap(
    const OfficialCatalogParameter& parameter, const QString& value)
{
    std::optional<OfficialParameterSelectionMap> candidate = trial(parameter, value);
    if (candidate)
        m_inputs.selection = *candidate;
    return candidate;
}

} // namespace venkal
