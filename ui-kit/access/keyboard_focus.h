#pragma once

#include <QString>
#include <QtGlobal>
#include <qnamespace.h>

#include <functional>

class QColor;
class QPainter;
class QPainterPath;
class QWidget;

namespace venkal {

// Keyboard use of the kit's own controls: taking the focus by Tab, a ring that shows where
// the focus is, and Return or Enter pressing a focused button (Space is Qt's own).
//
// The ring is shown only while the control holds the focus and got it from the keyboard (Tab,
// Backtab, a shortcut, or code), never after a click, so pointer users see no ring; a window
// that comes back to the front shows it again on the control that had it.
namespace KeyboardFocus {

inline constexpr qreal ringWidth = 2.0;

// Gives `widget` the focus policy and starts following how it gets the focus. Calling it
// again only changes the policy. The first call also keeps focused controls in view (below).
void enable(QWidget& widget, Qt::FocusPolicy policy = Qt::StrongFocus);
// From now on, a control that takes the focus other than by a click is scrolled into view in
// every scroll area that holds it, the innermost first. Qt scrolls an area only for a Tab that
// moves within it; a focus arriving from outside (from a header, a footer, a sheet that closed, a
// list made again) would stay out of sight, and Space would press a control nobody sees.
// Idempotent; `enable` calls it.
void keepFocusInView();
// The margin kept around a control scrolled into view, above and below it.
inline constexpr int inViewMargin = 12;
bool showsRing(const QWidget& widget);
// Whether the control's last focus came from the keyboard, also while its window is in the
// background and the ring waits for the window to come back.
bool cameByKeyboard(const QWidget& widget);
// Gives `widget` the focus as the keyboard or a pointer would, also in a window in the
// background: there the reason is lost (the window hands the focus back as its own), so the
// way it came is noted first.
void giveFocus(QWidget& widget, bool byKeyboard);
// Gives the first control of `window`'s Tab chain the focus the way the control that opened
// the window (the focus of its parent's window) had it. A window hands that control the focus
// on its own at activation, which shows no ring: so a window opened from the keyboard shows at
// once where the keys go, and one opened by a click shows no ring. Call it once the window is
// shown, unless its content chose a control of its own.
void giveFirstControlFocus(QWidget& window);
// Puts the controls of `part`, a widget just made inside a window that already has its Tab
// chain, where they are read: after what comes before the part in its parent (the parent
// itself when nothing does), in the order the part made them. A widget made with a parent in
// such a window joins the chain at its end, so controls made again (a card whose buttons change,
// a list whose rows arrive later) would otherwise be reached after everything drawn below them.
void takeReadingPlaceInChain(QWidget& part);
// The same after a widget of the same window that comes before the part where they are read,
// whatever the order they were made in: the part's controls follow the last of `before`'s.
void takeChainPlaceAfter(QWidget& part, QWidget& before);
// Strokes the ring just inside `shape` (the control's own outline).
void paintRing(QPainter& painter, const QPainterPath& shape, const QColor& colour);

// The focus of a part of a view whose controls are about to be made again (a sheet a control
// opened gives the keyboard back to that control on closing, so the new one must hold it). The
// control that holds its window's focus inside `part` is noted by the key `keyOf` gives it, a
// key the view chooses that names the control standing in its place once the part is made again
// (an object name, a place among the part's buttons); an empty key keeps nothing, nor does a
// focus outside the part. Note it before the old controls go (hiding one moves the focus).
class HeldFocus {
public:
    using KeyOf = std::function<QString(const QWidget& part, const QWidget& control)>;

    HeldFocus(const QWidget* part, KeyOf keyOf);
    // A key for a part made again as it was: the object names from the part down to the control,
    // so the control in the same place of the new part has the same key.
    static QString namePath(const QWidget& part, const QWidget& control);
    // Gives the focus, the way it came (by the keyboard or a pointer), to the control of the same
    // key inside `part` (the nearest to the part first, as `findChild` looks); nothing when no
    // control holds the key or the one found takes no focus.
    void giveBack(const QWidget* part) const;
    // Whether the focus was inside the part when noted.
    bool held() const { return m_held; }
    // While the old controls go, the focus waits on `keeper` (a widget that stays, outside them),
    // when it was held: a hidden control hands the focus on down its window's chain, into
    // another part or window, and a scroll area on that way scrolls to wherever it lands.
    void parkOn(QWidget& keeper) const;
    // Gives the focus, the way it came, to `control` of the new part, which stands for the one
    // that had it in the view's own terms (a composer that opened takes the typing from the
    // button that opened it); nothing when nothing was held.
    void giveTo(QWidget& control) const;

private:
    KeyOf m_keyOf;
    QString m_key;
    bool m_held = false;
    bool m_byKeyboard = false;
};

}  // namespace KeyboardFocus

}  // namespace venkal
