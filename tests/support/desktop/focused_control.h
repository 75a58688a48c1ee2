#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QString>

namespace venkal::testing {

// What a screen reader reads of the control that has the keyboard: its accessible name, else a
// button's text; empty when nothing has the focus.
inline QString focusedControlName()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return QString();
    if (!focused->accessibleName().isEmpty())
        return focused->accessibleName();
    auto* button = qobject_cast<QAbstractButton*>(focused);
    return button ? button->text() : QString();
}

} // namespace venkal::testing
