#include "app/shell/chrome/tarvo_sidebar_icon_button_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/chrome/tarvo_sidebar_controls_model.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/plain_text.h"

#include <QPainter>

namespace venkal {

TarvoSidebarIconButtonWidget::TarvoSidebarIconButtonWidget(
    const QString& systemName, const QString& label, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemName(systemName)
    , m_isSelected(isSelected)
{
    setPlainToolTip(*this, label);
    setAccessibleName(label);
    setCursor(Qt::ArrowCursor);
    AccessibleRole::set(*this, QAccessible::Button);
    AccessibleRole::setSelected(*this, isSelected);
    KeyboardFocus::enable(*this);
}

void TarvoSidebarIconButtonWidget::setSelected(bool isSelected)
{
    if (m_isSelected == isSelected)
        return;
    m_isSelected = isSelected;
    AccessibleRole::setSelected(*this, isSelected);
    update();
}

QSize TarvoSidebarIconButtonWidget::sizeHint() const
{
    const qreal edge = TarvoSidebarIconButtonLook::current(m_isSelected).edge;
    return QSize(int(edge), int(edge));
}

bool TarvoSidebarIconButtonWidget::hitButton(const QPoint& pos) const
{
    const qreal edge = TarvoSidebarIconButtonLook::current(m_isSelected).edge;
    const QRectF square((width() - edge) / 2.0, (height() - edge) / 2.0, edge, edge);
    return continuousRoundedRect(square, TarvoSidebarIconButtonLook::cornerRadius).contains(QPointF(pos));
}

void TarvoSidebarIconButtonWidget::paintEvent(QPaintEvent*)
{
    const TarvoSidebarIconButtonLook look = TarvoSidebarIconButtonLook::current(m_isSelected);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - look.edge) / 2.0, (height() - look.edge) / 2.0, look.edge, look.edge);
    if (look.shadow.alpha() > 0) {
        // A soft shadow: a few widening, fading copies of the shape below it.
        for (int step = 4; step >= 1; --step) {
            QColor layer = look.shadow;
            layer.setAlphaF(look.shadow.alphaF() / 4.0);
            const qreal grow = TarvoSidebarIconButtonLook::shadowRadius * step / 8.0;
            painter.fillPath(continuousRoundedRect(square.adjusted(-grow, -grow, grow, grow)
                                                       .translated(0, TarvoSidebarIconButtonLook::shadowOffsetY),
                                 TarvoSidebarIconButtonLook::cornerRadius + grow),
                layer);
        }
    }
    paintRoundedSurface(painter, square, TarvoSidebarIconButtonLook::cornerRadius, look.fill, look.border, 1.0);
    VenkalSymbolCatalog::shared().paint(painter, square, m_systemName, look.icon, look.symbolSize);
    if (look.barHeight) {
        const QRectF bar(square.left() + look.barLeadingPadding, square.center().y() - *look.barHeight / 2.0,
            TarvoSidebarIconButtonLook::barWidth, *look.barHeight);
        painter.fillRect(bar, TarvoPalette::shared().current().brand);
    }
    if (KeyboardFocus::showsRing(*this))
        KeyboardFocus::paintRing(painter, continuousRoundedRect(square, TarvoSidebarIconButtonLook::cornerRadius),
            VenkalControlLook::focusRing());
}

}  // namespace venkal

#include "moc_tarvo_sidebar_icon_button_widget.cpp"
