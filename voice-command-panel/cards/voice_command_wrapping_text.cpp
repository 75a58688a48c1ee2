#include "voice-command-panel/cards/voice_command_wrapping_text.h"

#include "ui-kit/text/text_lines.h"

#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace venkal {

VoiceCommandWrappingText::VoiceCommandWrappingText(QWidget* parent)
    : PlainLabel(parent)
{
    setWordWrap(true);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal VoiceCommandWrappingText::layOut(QTextLayout& layout, qreal width) const
{
    QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(text());
    layout.setFont(font());
    layout.setTextOption(option);
    return text_lines::layOut(layout, width);
}

int VoiceCommandWrappingText::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inside = width - margins.left() - margins.right() - 2 * margin();
    QTextLayout layout;
    const qreal lines = text().isEmpty() ? fontMetrics().height() : layOut(layout, inside);
    return int(std::ceil(lines)) + margins.top() + margins.bottom() + 2 * margin();
}

QSize VoiceCommandWrappingText::sizeHint() const
{
    // As wide as the text on one line, within the width a card gives a title; the layout gives
    // it what the card has, and its height follows.
    const QMargins margins = contentsMargins();
    const int extra = margins.left() + margins.right() + 2 * margin();
    const int natural = fontMetrics().horizontalAdvance(text()) + extra;
    const int width = std::min(natural, 40 * fontMetrics().averageCharWidth() + extra);
    return QSize(width, heightForWidth(width));
}

QSize VoiceCommandWrappingText::minimumSizeHint() const
{
    // Any width: a word wider than the card wraps inside itself.
    const QMargins margins = contentsMargins();
    const int width = 4 * fontMetrics().averageCharWidth() + margins.left() + margins.right() + 2 * margin();
    return QSize(width, fontMetrics().height() + margins.top() + margins.bottom() + 2 * margin());
}

void VoiceCommandWrappingText::paintEvent(QPaintEvent*)
{
    const QRect inside = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout;
    const qreal height = layOut(layout, inside.width());
    QPointF origin = inside.topLeft();
    // Placed as the label's vertical alignment asks, in the room the row gave it.
    if (alignment() & Qt::AlignVCenter)
        origin.ry() += std::max<qreal>(0, (inside.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        origin.ry() += std::max<qreal>(0, inside.height() - height);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, origin);
}

} // namespace venkal
