#include "app/settings/settings_model.h"

namespace venkal {

SettingsModel::SettingsModel(AppSettings value, QObject* parent) : QObject(parent), m_value(std::move(value)) { }

void SettingsModel::setValue(const AppSettings& value)
{
    const bool changed = !(value == m_value);
    m_value = value;
    if (changed)
        emit valueChanged(m_value);
}

} // namespace venkal

#include "moc_settings_model.cpp"
