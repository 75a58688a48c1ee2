#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;
class QPainterPath;
class QRegion;

namespace venkal {

struct MenuRowEntry;

// One choice of a pull-down menu: its title, whether it is the current one, and what
// choosing it does; or, with `submenu`, a row that opens the rows it gives beside it (it has
// no mark and no action of its own). An `icon` (an application's, say) stands in the mark's
// place. A row that is not `isEnabled` is shown, faint, for what cannot be chosen now: the
// keys pass over it, a click does nothing, and assistive technology reads it as unavailable.
struct MenuRowEntry {
    QString title;
    bool isSelected = false;
    std::function<void()> choose;
    std::function<QList<MenuRowEntry>()> submenu;
    QImage icon;
    bool isEnabled = true;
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
    // A row that cannot be chosen: faint, yet still legible as what is there.
    static constexpr qreal unavailableOpacity = 0.45;

    MenuRowButton(const MenuRowEntry& entry, const MenuRowLook& look, QWidget* parent = nullptr);
    bool isHighlighted() const;
    bool opensSubmenu() const { return m_opensSubmenu; }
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
    bool m_opensSubmenu = false;
    QImage m_icon;
};

// The pull-down's panel: the rows in a column under (or, without room, over) the control that
// opened it, at least as wide as that control. It opens with the current row holding the
// keyboard focus (the first available one when the current one is not); Up and Down move it
// (wrapping), Home and End go to the ends, all passing over unavailable rows; Return, Enter or
// Space choose, Escape or a click outside close it and hand the focus back to the control.
// Choosing closes the menu first, then runs the row's action. It deletes itself once closed.
// A row with a submenu opens it beside itself by a click, Return, Enter, Space or Right; Left or
// Escape there closes it and gives the keyboard back to that row; choosing in it closes both.
class MenuRowPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int inset = 4;
    static constexpr qreal cornerRadius = 8;
    // The widest a menu grows for its rows (unless the control that opened it is wider).
    static constexpr int maximumWidth = 420;

    MenuRowPopup(const QList<MenuRowEntry>& entries, MenuRowLook look, QWidget* anchor);
    void popUp();
    const QList<MenuRowButton*>& rows() const { return m_rows; }
    // The row holding the keyboard focus, or -1.
    int focusedRow() const;
    // The submenu open beside this menu, if any.
    MenuRowPopup* openSubmenu() const { return m_submenu; }
    // Whether its rows asked for more width than a menu grows to: only then are titles shortened.
    bool isCappedInWidth() const { return m_cappedInWidth; }
    // The panel as the menu draws it (its fills and hairline in `rect`), and the window shape
    // that cuts its corners away where no compositor runs: for a panel of other content in the
    // menus' look.
    static void paintPanel(QPainter& painter, const QRectF& rect, const MenuRowLook& look);
    static QRegion panelMask(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Gives the focus to the available row at `index`, or the next available one `step` away
    // (wrapping); none when no row is available.
    void focusRow(int index, int step = 1);
    void openSubmenu(int index);
    MenuRowLook m_look;
    QList<MenuRowEntry> m_entries;
    QList<MenuRowButton*> m_rows;
    QPointer<QWidget> m_anchor;
    QPointer<MenuRowPopup> m_submenu;
    // A submenu opens beside the row that opened it, not under it.
    bool m_beside = false;
    bool m_cappedInWidth = false;
};

}  // namespace venkal
