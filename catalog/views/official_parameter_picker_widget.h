#pragma once

#include "app/localization/interface_language.h"
#include "app/catalog/official_catalog_parameter.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace venkal {

// The official action's parameters as one labelled choice per parameter (an enumeration's
// values, or on and off), in the parameter's order. A choice reports the whole new selection;
// what is shown comes back with the next presentation. GUI thread.
class OfficialParameterPickerWidget final : public QWidget {
    Q_OBJECT
public:
    OfficialParameterPickerWidget(std::vector<OfficialCatalogParameter> parameters,
        std::map<QString, OfficialParameterValue> values, InterfaceLanguage language, bool isEnabled,
        QColor foreground, QWidget* parent = nullptr);

    std::function<void(const std::map<QString, OfficialParameterValue>&)> onChange;

    // The value in effect for a parameter: the chosen one, else its default.
    static OfficialParameterValue valueInEffect(
        const OfficialCatalogParameter& parameter, const std::map<QString, OfficialParameterValue>& values);

private:
    std::map<QString, OfficialParameterValue> m_values;
};

} // namespace venkal
