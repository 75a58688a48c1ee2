#pragma once

#include <QAccessible>

#include <functional>

class QWidget;

namespace venkal {

// Accessible roles and the selected state for the kit's own widgets. Qt describes a plain
// QWidget to assistive technology as a filler and knows no selected state of a button, so a
// title or a page's entry in a list would be read as nothing in particular; these widgets say
// what they are here. A button keeps its press action, and a checkable one's toggle action is its
// click (Qt's own flips the check without the click its view acts on); a label without a name of
// its own is named by what it shows. The widget's class must declare Q_OBJECT: Qt's own
// accessibility factories answer first for Qt's class names.
namespace AccessibleRole {

void set(QWidget& widget, QAccessible::Role role);
// The widget is selectable (one of several, such as the page tabs); `selected` marks the one
// shown. Assistive technology hears of every change.
void setSelected(QWidget& widget, bool selected);
// The widget and everything in it is left out of what assistive technology reads (a
// decoration, or a card faded out that keeps its place), or brought back.
void setHidden(QWidget& widget, bool hidden);
bool isHidden(const QWidget& widget);
// The widget opens and closes something in place (a fold of a section): it reads as expandable,
// and as expanded while `expanded`. Assistive technology hears of every change.
void setExpanded(QWidget& widget, bool expanded);
// A widget that is no button but acts as one (a card that Space opens) offers the press of a
// button to assistive technology: pressing it runs `press` while the widget is enabled.
void setPress(QWidget& widget, std::function<void()> press);
// The widget can be checked (a choice of a menu drawn by hand); `checked` marks the current
// one. Assistive technology hears of every change. A checkable button reads its own check.
void setChecked(QWidget& widget, bool checked);
// An item of a list the keyboard never enters (it stays on the control that opened the list)
// while keys move a mark through the items: the item reads as focusable, and as focused while
// it is shown and marked; the list (a widget around it given a role here) names its marked item
// as its focused child while the list is shown. Whoever moves the mark tells assistive
// technology with a Focus event on the item: the keyboard focus itself never moves.
void setMarked(QWidget& item, bool marked);
// `menu`, a window of its own that `anchor` (a button, a row) opens: Qt leaves such a popup out
// of the application's accessible children, so a screen reader could not reach its items from
// anywhere. While the menu is shown the anchor names it as its last child, reads as expanded and
// says so when it opens or closes; a menu of the kit's names the anchor as its parent. The menu
// may be any widget, Qt's own menus included; the last menu anchored is the one named.
void anchorMenu(QWidget& anchor, QWidget& menu);
// Where a control that will open such a menu is made: it reads through the kit from the start.
// Taken over only when its first menu opens, the control would become a new object to a
// screen reader at that moment, and one that held it (the focus, a review cursor) would lose it.
void opensMenu(QWidget& anchor);
// The menu `anchor` opened, anchored as above, while it is shown; else null.
QWidget* shownMenu(const QWidget& anchor);
// The widget reads through an interface of its own (a drop-down that reads its choice): the
// kit's roles and states never replace it, and an anchored menu leaves it as it is, for that
// interface to name through shownMenu().
void keepOwnInterface(QWidget& widget);

}  // namespace AccessibleRole

}  // namespace venkal
