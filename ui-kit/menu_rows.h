#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;
class QPainterPath;

namespace venkal {

// One choice of a pull-down menu: its title, whether it is the current one, and what
// choosing it does.
struct MenuRowEntry {
    QString title;
    bool isSelected = false;
    std::function<void()> choose;
};

// How the rows and their panel look. Colours are asked while painting, so an open menu takes
// a change of appearance at once; the mark is drawn by the caller (a check mark for the
// current row, a ring for the others) in the colour given.
struct MenuRowLook {
    QFont titleFont;
    std::function<QColor()> text;
    std::function<QColor()> highlight;
    // The panel's fills, bottom first.
    std::function<std::vector<QColor>()> panelLayers;
    std::function<QColor()> panelOutline;
    std::function<void(QPainter&, const QRectF& frame, bool selected, const QColor& colour)> paintMark;
};

// One row: the mark (full strength on the current row, faint on the others), 8 points, the
// title on one line. The row under the pointer or holding the keyboard focus is highlighted;
// assistive technology reads a checkable menu item, checked on the current row.
class MenuRowButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int rowHeight = 28;
    static constexpr int horizontalPadding = 10;
    static constexpr int markSide = 14;
    static constexpr int markSpacing = 8;
    static constexpr qreal unselectedMarkOpacity = 0.35;

    MenuRowButton(const MenuRowEntry& entry, const MenuRowLook& look, QWidget* parent = nullptr);
    bool isHighlighted() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void nextCheckState() override;

private:
    MenuRowLook m_look;
};

// The pull-down's panel: the rows in a column under (or, without room, over) the control that
// opened it, at least as wide as that control. It opens with the current row holding the
// keyboard focus; Up and Down move it (wrapping), Home and End go to the ends, Return, Enter or
// Space choose, Escape or a click outside close it and hand the focus back to the control.
// Choosing closes the menu first, then runs the row's action. It deletes itself once closed.
class MenuRowPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int inset = 4;
    static constexpr qreal cornerRadius = 8;

    MenuRowPopup(const QList<MenuRowEntry>& entries, MenuRowLook look, QWidget* anchor);
    void popUp();
    const QList<MenuRowButton*>& rows() const { return m_rows; }
    // The row holding the keyboard focus, or -1.
    int focusedRow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void focusRow(int index);
    QPainterPath panelShape() const;
    MenuRowLook m_look;
    QList<MenuRowButton*> m_rows;
    QPointer<QWidget> m_anchor;
};

}  // namespace venkal
