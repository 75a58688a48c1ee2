#include "catalog/views/official_parameter_picker_widget.h"

#include "app/design/venkal_typography.h"
#include "catalog/official_parameter_labels.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

namespace venkal {

OfficialParameterValue OfficialParameterPickerWidget::valueInEffect(
    const OfficialCatalogParameter& parameter, const std::map<QString, OfficialParameterValue>& values)
{
    const auto chosen = values.find(parameter.key);
    return chosen == values.end() ? parameter.typedDefault : chosen->second;
}

OfficialParameterPickerWidget::OfficialParameterPickerWidget(std::vector<OfficialCatalogParameter> parameters,
    std::map<QString, OfficialParameterValue> values, InterfaceLanguage language, bool isEnabled, QColor foreground,
    QWidget* parent)
    : QWidget(parent)
    , m_values(std::move(values))
{
    setObjectName(QStringLiteral("official-parameter-picker"));
    setEnabled(isEnabled);
    auto form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    const QFont font = VenkalTypography::textViewFont(12, PlatformFontWeight::medium);
    for (const OfficialCatalogParameter& parameter : parameters) {
        auto label = new QLabel(OfficialParameterLabels::keyLabel(parameter.key, language), this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, foreground);
        label->setPalette(colours);
        auto choice = new QComboBox(this);
        choice->setObjectName(QStringLiteral("official-parameter-") + parameter.key);
        choice->setAccessibleName(label->text());
        choice->setFont(font);
        const OfficialParameterValue current = valueInEffect(parameter, m_values);
        if (parameter.type == OfficialCatalogParameter::ValueType::boolean) {
            for (const bool flag : { true, false }) {
                const QString raw = flag ? QStringLiteral("true") : QStringLiteral("false");
                choice->addItem(OfficialParameterLabels::valueLabel(raw, parameter.key, language), flag);
                if (current == OfficialParameterValue(flag))
                    choice->setCurrentIndex(choice->count() - 1);
            }
        } else {
            for (const QString& value : parameter.values) {
                choice->addItem(OfficialParameterLabels::valueLabel(value, parameter.key, language), value);
                if (current == OfficialParameterValue(value))
                    choice->setCurrentIndex(choice->count() - 1);
            }
        }
        const QString key = parameter.key;
        const bool isBoolean = parameter.type == OfficialCatalogParameter::ValueType::boolean;
        connect(choice, &QComboBox::activated, this, [this, choice, key, isBoolean](int index) {
            const QVariant data = choice->itemData(index);
            m_values[key] = isBoolean ? OfficialParameterValue(data.toBool()) : OfficialParameterValue(data.toString());
            if (onChange)
                onChange(m_values);
        });
        form->addRow(label, choice);
    }
}

} // namespace venkal
