#pragma once

class QColor;
class QScrollBar;

namespace venkal {

// A scroll bar drawn the kit's way: thin, no arrows, no track, only a rounded thumb in the
// view's own colour, a little stronger under the pointer. The stock bar of the desktop style is
// a light trough with arrows, which stands out on the dark surfaces of our panels. Dragging
// the thumb and clicking beside it keep their usual meaning.
namespace OverlayScrollBar {

inline constexpr int thickness = 8;

// Restyles `bar` (the style is owned by it); `thumb` is the thumb's colour, alpha included.
void apply(QScrollBar& bar, const QColor& thumb);

}  // namespace OverlayScrollBar

}  // namespace venkal
