#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;

namespace venkal {

// The application's item in the desktop's tray (the menu-bar extra): an icon with a menu.
// `activated` is a primary click on the icon; the menu opens on its own.
class TrayItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayItem() override;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // What assistive technologies announce for the item ("Venkal recording").
    virtual void setAccessibleLabel(const QString& text) = 0;
    // The menu stays owned by the caller.
    virtual void setMenu(QMenu* menu) = 0;
    // Whether the desktop draws the menu itself from an exported copy (StatusNotifierItem
    // with dbusmenu) rather than Qt's menu widgets; texts are escaped differently for it.
    virtual bool menuIsExportedToDesktop() const { return false; }

signals:
    void activated();
};

} // namespace venkal
