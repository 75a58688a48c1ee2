#include "platform/linux/system_tray_item.h"

#include <QMenu>

namespace venkal {

SystemTrayItem::SystemTrayItem(QObject* parent) : TrayItem(parent)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A context click opens the menu; only a primary click is the item's activation.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit activated();
    });
}

void SystemTrayItem::show()
{
    m_icon.show();
}

void SystemTrayItem::hide()
{
    m_icon.hide();
}

bool SystemTrayItem::isVisible() const
{
    return m_icon.isVisible();
}

void SystemTrayItem::setIcon(const QIcon& icon)
{
    m_icon.setIcon(icon);
}

void SystemTrayItem::setToolTip(const QString& text)
{
    m_toolTip = text;
    applyToolTip();
}

void SystemTrayItem::setAccessibleLabel(const QString& text)
{
    m_accessibleLabel = text;
    applyToolTip();
}

// A tray icon has no accessible name of its own: screen readers and the StatusNotifierItem
// title read its tool tip, so the label stands in for a tool tip that was not given.
void SystemTrayItem::applyToolTip()
{
    m_icon.setToolTip(m_toolTip.isEmpty() ? m_accessibleLabel : m_toolTip);
}

void SystemTrayItem::setMenu(QMenu* menu)
{
    m_icon.setContextMenu(menu);
}

bool SystemTrayItem::menuIsExportedToDesktop() const
{
    QMenu* menu = m_icon.contextMenu();
    return menu && menu->platformMenu();
}

bool SystemTrayItem::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace venkal

#include "moc_system_tray_item.cpp"
