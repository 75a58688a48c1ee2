#pragma once

#include "platform/session/tray_item.h"

#include <QMenu>
#include <QPointer>

namespace venkal {

// A tray item that only remembers what it was given; `activate()` plays a click.
class RecordingTrayItem final : public TrayItem {
    Q_OBJECT
public:
    using TrayItem::TrayItem;

    void show() override { m_visible = true; }
    void hide() override { m_visible = false; }
    bool isVisible() const override { return m_visible; }
    void setIcon(const QIcon& icon) override
    {
        m_icon = icon;
        ++m_iconChanges;
    }
    void setToolTip(const QString& text) override { m_toolTip = text; }
    void setAccessibleLabel(const QString& text) override { m_accessibleLabel = text; }
    void setMenu(QMenu* menu) override { m_menu = menu; }

    void activate() { emit activated(); }

    QIcon icon() const { return m_icon; }
    int iconChanges() const { return m_iconChanges; }
    QString toolTip() const { return m_toolTip; }
    QString accessibleLabel() const { return m_accessibleLabel; }
    QMenu* menu() const { return m_menu; }

private:
    bool m_visible = false;
    QIcon m_icon;
    int m_iconChanges = 0;
    QString m_toolTip;
    QString m_accessibleLabel;
    QPointer<QMenu> m_menu;
};

} // namespace venkal
