#include "smart-actions/panel/hud_view_pieces.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/layout/overlay_scroll_bar.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/tracked_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace venkal::HUDViewPieces {

TrackedTextLabel* textLabel(
    QWidget* parent, const QString& text, const QFont& font, const QColor& colour, int maxLines, qreal minimumScale)
{
    auto label = new TrackedTextLabel(parent);
    TrackedTextStyle style;
    style.font = font;
    style.maxLines = maxLines;
    style.minimumScale = minimumScale;
    style.alignment = Qt::AlignLeft | (maxLines == 1 ? Qt::AlignVCenter : Qt::AlignTop);
    label->setTextStyle(style);
    // QTextLayout breaks lines only at line separators.
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    label->setText(shown);
    label->setColour(colour);
    label->setAccessibleName(text);
    return label;
}

QScrollArea* scrollArea(QWidget* parent, QWidget* content, Qt::Orientation orientation)
{
    auto area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // No Tab stop of its own: Tab passes to the controls inside, each scrolled into view.
    area->setFocusPolicy(Qt::ClickFocus);
    area->setWidget(content);
    area->setAttribute(Qt::WA_TranslucentBackground);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(orientation == Qt::Horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The desktop style's bar is a light trough with arrows on the panels; a view that gives the
    // thumb a colour of its own sets it after.
    OverlayScrollBar::apply(*area->verticalScrollBar(), VenkalControlLook::scrollThumb());
    return area;
}

QHBoxLayout* fixedRow(QWidget* row, const QString& name, int height, int spacing)
{
    row->setObjectName(name);
    row->setFixedHeight(height);
    auto layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void retireContent(QWidget* view, QWidget* content, QWidget* keptField)
{
    if (keptField) {
        keptField->hide();
        keptField->setParent(view);
    }
    if (content) {
        content->hide();
        content->deleteLater();
    }
}

RoundedBox::RoundedBox(QWidget* parent, QColor fill, QColor stroke, qreal radius, qreal strokeWidth)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_stroke(std::move(stroke))
    , m_radius(radius)
    , m_strokeWidth(strokeWidth)
{
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = m_strokeWidth / 2;
    paintRoundedSurface(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_fill, m_stroke,
        m_strokeWidth);
}

} // namespace venkal::HUDViewPieces
