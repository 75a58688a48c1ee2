#pragma once

class QWidget;

namespace venkal {

// A widget made inside a shown widget waits for its layout to show it on the program's next turn,
// and until then its layout leaves it out, as if hidden. These tell that wait from a widget
// hidden on purpose.

// Hidden on purpose, not waiting for its layout: old controls on their way out, say.
bool hiddenOnPurpose(const QWidget& widget);

// Shows now what waits, `widget` and its ancestors up to its window, as the layout would; a
// widget hidden on purpose stays hidden, and so does all it holds.
void showWhatItsLayoutWouldShow(QWidget& widget);

}  // namespace venkal
