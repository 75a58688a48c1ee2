#include "app/shell/chrome/venkal_design_chip_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_typography.h"
#include "app/shell/chrome/tarvo_sidebar_controls_model.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/text_fit_witness.h"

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
    AccessibleRole::set(*this, QAccessible::Button);
    AccessibleRole::setSelected(*this, isSelected);
    KeyboardFocus::enable(*this);
}

void VenkalDesignChipWidget::setSelected(bool isSelected)
{
    if (m_isSelected == isSelected)
        return;
    m_isSelected = isSelected;
    AccessibleRole::setSelected(*this, isSelected);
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
    const QRectF room = QRectF(rect()).adjusted(VenkalDesignChipLook::horizontalPadding, 0, -VenkalDesignChipLook::horizontalPadding, 0);
    painter.drawText(room, Qt::AlignCenter | Qt::TextSingleLine, text());
    text_fit_witness::lineDrawn(painter, text(), room);
    if (KeyboardFocus::showsRing(*this))
        KeyboardFocus::paintRing(
            painter, continuousRoundedRect(rect(), VenkalDesignChipLook::cornerRadius), VenkalControlLook::focusRing());
}

}  // namespace venkal

#include "moc_venkal_design_chip_widget.cpp"
