#pragma once

#include <QAccessible>

class QWidget;

namespace venkal {

// Accessible roles and the selected state for the kit's own widgets. Qt describes a plain
// QWidget to assistive technology as a filler and knows no selected state of a button, so a
// title or a page's entry in a list would be read as nothing in particular; these widgets say
// what they are here. A button keeps its press action. The widget's class must declare
// Q_OBJECT: Qt's own accessibility factories answer first for Qt's class names.
namespace AccessibleRole {

void set(QWidget& widget, QAccessible::Role role);
// The widget is selectable (one of several, such as the page tabs); `selected` marks the one
// shown. Assistive technology hears of every change.
void setSelected(QWidget& widget, bool selected);
// The widget and everything in it is left out of what assistive technology reads (a
// decoration, or a card faded out that keeps its place), or brought back.
void setHidden(QWidget& widget, bool hidden);
bool isHidden(const QWidget& widget);

}  // namespace AccessibleRole

}  // namespace venkal
