#pragma once

#include "app/catalog/official_catalog_parameter.h"
#include "app/catalog/official_parameter_value.h"
#include "app/localization/interface_language.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// The chip picker of an official item's parameters: per parameter a caption and one chip per
// allowed value. It edits the parent's selection and keeps nothing of its own; a choice that
// would switch off the last writing check is refused. GUI thread.
class OfficialParameterPickerModel {
public:
    struct Inputs {
        QList<OfficialCatalogParameter> parameters;
        OfficialParameterSelectionMap selection;
        InterfaceLanguage language = InterfaceLanguage::english;
        bool isEnabled = true;
    };

    static constexpr int groupSpacing = 16;
    static constexpr int captionSpacing = 8;
    static constexpr int chipSpacing = 8;
    static constexpr qreal chipHeight = 36;
    static constexpr qreal blockedOpacity = 0.6;

    explicit OfficialParameterPickerModel(Inputs inputs) : m_inputs(std::move(inputs)) { }

    const Inputs& inputs() const { return m_inputs; }
    const OfficialParameterSelectionMap& selection() const { return m_inputs.selection; }
    void setSelection(OfficialParameterSelectionMap selection) { m_inputs.selection = std::move(selection); }
    void setEnabled(bool isEnabled) { m_inputs.isEnabled = isEnabled; }

    QString caption(const OfficialCatalogParameter& parameter) const;
    QString chipTitle(const OfficialCatalogParameter& parameter, const QString& value) const;
    // The chosen value's text ("true"/"false" for a flag) equals the chip's value exactly; a
    // stored value no longer listed selects no chip.
    bool isSelected(const OfficialCatalogParameter& parameter, const QString& value) const;
    // Disabled and dimmed: everything while the picker is off, a value not listed, and a
    // value whose choice would leave no writing check on.
    bool isBlocked(const OfficialCatalogParameter& parameter, const QString& value) const;
    qreal opacity(const OfficialCatalogParameter& parameter, const QString& value) const
    {
        return isBlocked(parameter, value) ? blockedOpacity : 1.0;
    }
    // A tap: the new selection when the value may be chosen (a flag stored as a flag), else
    // none and the selection stays.
    std::optional<OfficialParameterSelectionMap> tap(const OfficialCatalogParameter& parameter, const QString& value);

private:
    std::optional<OfficialParameterSelectionMap> trial(const OfficialCatalogParameter& parameter, const QString& value) const;

    Inputs m_inputs;
};

} // namespace venkal
