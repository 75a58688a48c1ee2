#include "ui-kit/text/painted_text.h"

#include "ui-kit/text/text_fit_witness.h"

#include <QFontMetricsF>
#include <QPainter>

namespace venkal::painted_text {

QString draw(QPainter& painter, const QRectF& room, int flags, const QString& text, Qt::TextElideMode elide)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    if (flags & Qt::TextWordWrap) {
        painter.drawText(room, flags, text);
        // Laid out once more only for the witness, which is off outside a check of the views.
        if (!text_fit_witness::enabled())
            return text;
        // The height the lines take at the room's width, and the widest of them (a word longer
        // than the line goes past it).
        const QRectF taken = metrics.boundingRect(QRectF(room.topLeft(), QSizeF(room.width(), 1e6)), flags, text);
        text_fit_witness::textDrawn(painter, text, room, taken.size(), false);
        return text;
    }
    // Lines broken by the text itself take the widest of them and each line's height (only the
    // witness asks: such a text is never shortened).
    if (text.contains(QLatin1Char('\n')) && !text_fit_witness::enabled()) {
        painter.drawText(room, flags, text);
        return text;
    }
    const QSizeF needed = text.contains(QLatin1Char('\n'))
        ? metrics.boundingRect(QRectF(room.topLeft(), QSizeF(1e6, 1e6)), flags, text).size()
        : QSizeF(metrics.horizontalAdvance(text), metrics.height());
    const bool shortened = elide != Qt::ElideNone && needed.width() > room.width() && !text.contains(QLatin1Char('\n'));
    const QString shown = shortened ? metrics.elidedText(text, elide, room.width()) : text;
    painter.drawText(room, flags, shown);
    // A shortened line says so with what its whole text needs, the room it was shortened to beside.
    text_fit_witness::textDrawn(painter, text, room, needed, shortened, {}, {}, shortened ? shown : QString());
    return shown;
}

} // namespace venkal::painted_text
