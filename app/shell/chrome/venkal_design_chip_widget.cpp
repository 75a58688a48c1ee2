#include "app/shell/chrome/venkal_design_chip_widget.h"

#include "app/design/venkal_typography.h"
#include "app/shell/chrome/tarvo_sidebar_controls_model.h"
#include "ui-kit/continuous_rounded_rect.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace venkal {

VenkalDesignChipWidget::VenkalDesignChipWidget(
    const QString& title, bool isSelected, qreal height, VenkalTextStyle font, QWidget* parent)
    : QAbstractButton(parent)
    , m_isSelected(isSelected)
    , m_height(height)
    , m_font(font)
{
    setText(title);
    setFocusPolicy(Qt::NoFocus);
}

void VenkalDesignChipWidget::setSelected(bool isSelected)
{
    if (m_isSelected == isSelected)
        return;
    m_isSelected = isSelected;
    update();
}

QSize VenkalDesignChipWidget::sizeHint() const
{
    const QFontMetricsF metrics(venkalFont(m_font).trackedFont());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * VenkalDesignChipLook::horizontalPadding)),
        int(std::ceil(m_height)));
}

void VenkalDesignChipWidget::paintEvent(QPaintEvent*)
{
    const VenkalDesignChipLook look = VenkalDesignChipLook::current(m_isSelected);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedSurface(painter, rect(), VenkalDesignChipLook::cornerRadius, look.fill, look.stroke, 1.0);
    painter.setFont(venkalFont(m_font).trackedFont());
    painter.setPen(look.text);
    painter.drawText(QRectF(rect()).adjusted(VenkalDesignChipLook::horizontalPadding, 0,
                         -VenkalDesignChipLook::horizontalPadding, 0),
        Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace venkal
