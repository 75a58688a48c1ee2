#pragma once

class QWidget;

namespace venkal {

// Hands the keyboard back from this application's floating panel, so that typed text reaches
// the field the user was in: when the active window is a panel that shows without activating
// and no editable text widget of it has the focus, the panel is hidden and, when it was
// visible, shown again without taking the focus. True only when a panel gave up the focus.
// GUI thread only.
bool releaseVenkalKeyFocusIfPossible();

// A tool window that shows without activating: the kind of window whose focus is given back.
bool isVenkalNonActivatingPanel(const QWidget* window);

} // namespace venkal
