#pragma once

#include "platform/session/tray_item.h"

#include <QSystemTrayIcon>

namespace venkal {

// The tray item over QSystemTrayIcon (a StatusNotifierItem or an XEmbed icon, whichever
// the desktop offers).
class SystemTrayItem final : public TrayItem {
    Q_OBJECT
public:
    explicit SystemTrayItem(QObject* parent = nullptr);

    void show() override;
    void hide() override;
    bool isVisible() const override;
    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    void setAccessibleLabel(const QString& text) override;
    void setMenu(QMenu* menu) override;
    // Qt gives the menu a platform menu only when it exports it over D-Bus.
    bool menuIsExportedToDesktop() const override;

    // Whether the desktop shows tray items at all.
    static bool isAvailable();

    QSystemTrayIcon& systemTrayIcon() { return m_icon; }

private:
    void applyToolTip();

    QSystemTrayIcon m_icon;
    QString m_toolTip;
    QString m_accessibleLabel;
};

} // namespace venkal
