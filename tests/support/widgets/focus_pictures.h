#pragma once

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace venkal::testing {

// Whether `control`, given the focus as the keyboard gives it, looks other than without it, and
// as before once `elsewhere` has the focus again: the focus shows while the control has it, and
// only then. Both in one active window.
inline ::testing::AssertionResult focusShowsOnlyWhileFocused(QWidget& control, QWidget& elsewhere)
{
    elsewhere.setFocus(Qt::TabFocusReason);
    const QImage unfocused = control.grab().toImage();
    control.setFocus(Qt::TabFocusReason);
    if (!control.hasFocus())
        return ::testing::AssertionFailure() << "the control did not take the focus";
    if (control.grab().toImage() == unfocused)
        return ::testing::AssertionFailure() << "the focus does not show";
    elsewhere.setFocus(Qt::TabFocusReason);
    if (control.grab().toImage() != unfocused)
        return ::testing::AssertionFailure() << "the focus still shows after it left";
    return ::testing::AssertionSuccess();
}

} // namespace venkal::testing
