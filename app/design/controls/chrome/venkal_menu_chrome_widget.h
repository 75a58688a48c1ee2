#pragma once

#include "app/design/controls/buttons/venkal_button_model.h"

#include "ui-kit/layout/menu_rows.h"

#include <optional>

#include <QPointer>
#include <QToolButton>

#include <functional>

namespace venkal {

// A pull-down menu button framed like a design-system button of the same size, so menus
// and buttons can stand side by side. It has no hover tint and no dimming of its own.
class VenkalMenuChromeWidget : public QToolButton {
    Q_OBJECT
public:
    explicit VenkalMenuChromeWidget(VenkalButtonSize size = VenkalButtonSize::medium, QWidget* parent = nullptr);

    const VenkalMenuChromeModel& model() const { return m_model; }
    // The label's face and colour (read at paint time); by default the size's regular face in
    // the indicator's colour.
    void setLabelStyle(const QFont& font, std::function<QColor()> colour);
    // The menu's choices, asked each time it opens (so the tick follows the state), shown as
    // the design system's menu rows. A press, Space, Return or Alt+Down opens them.
    void setRows(std::function<QList<MenuRowEntry>()> rows);
    // The rows as they would open now.
    QList<MenuRowEntry> rows() const { return m_rows ? m_rows() : QList<MenuRowEntry>(); }
    // The choices as assistive technology reads them while the menu is closed (the rows, unless
    // a drop-down opens a menu of its own).
    virtual QList<MenuRowEntry> choices() const { return rows(); }
    // The rows' look in the current appearance (colours read while painting).
    static MenuRowLook rowLook();
    void openRows();
    // The open menu, if any.
    MenuRowPopup* openMenu() const { return m_popup; }
    QSize sizeHint() const override;
    // The face the label is drawn in.
    QFont labelFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRectF chromeRect() const;
    VenkalMenuChromeModel m_model;
    std::optional<QFont> m_labelFont;
    std::function<QColor()> m_labelColour;
    std::function<QList<MenuRowEntry>()> m_rows;
    QPointer<MenuRowPopup> m_popup;
};

}  // namespace venkal
