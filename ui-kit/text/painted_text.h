#pragma once

#include <QRectF>
#include <QString>
#include <Qt>

class QPainter;

namespace venkal::painted_text {

// A text a view paints itself with the painter, in the painter's font and pen, in `room` with
// the alignment and wrapping `flags` of QPainter::drawText. A single line wider than its room is
// shortened with "…" as `elide` says (none: drawn whole, cut at the room's edge); a wrapped text
// wraps at the room's width. Either way the text fit witness hears of it, so that a text that
// does not fit its room is reported like the view kit's own. Returns the text as drawn.
QString draw(
    QPainter& painter, const QRectF& room, int flags, const QString& text, Qt::TextElideMode elide = Qt::ElideNone);

} // namespace venkal::painted_text
