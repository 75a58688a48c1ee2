#pragma once

#include "app/settings/app_settings.h"

#include <QObject>

namespace venkal {

// The current settings for the life of the process, observable. It neither saves, repairs
// nor re-registers anything: whoever changes the value calls the hub's reaction.
class SettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(venkal::AppSettings value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit SettingsModel(AppSettings value, QObject* parent = nullptr);

    const AppSettings& value() const { return m_value; }
    // Stores the value; observers hear of it only when it differs from the current one.
    void setValue(const AppSettings& value);

signals:
    void valueChanged(const venkal::AppSettings& value);

private:
    AppSettings m_value;
};

} // namespace venkal
