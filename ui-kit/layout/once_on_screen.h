#pragma once

#include <functional>

class QObject;
class QWidget;

namespace venkal {

// Whether a shown top-level window is on the screen: the window manager has mapped it and the
// program was told so (its first expose). Between its show and that, its geometry is the one it
// asked for, not where it stands, and nothing of it has been drawn.
bool isOnScreen(const QWidget& window);

// Runs `then` once `window` (a top-level window) is on the screen, or hidden again without
// having been, in a queued call: the window's first frame is drawn first, and `then` does not
// run from inside its expose. A window on the screen already, or not shown, is not waited for
// (the call is queued at once). Nothing runs when `context` goes first.
void onceOnScreen(QWidget& window, QObject& context, std::function<void()> then);

}  // namespace venkal
