#include "app/design/controls/chrome/venkal_modal_close_button_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/surfaces/symbol_glyph.h"

#include <QPainter>

#include <cmath>

namespace venkal {

VenkalModalCloseButtonWidget::VenkalModalCloseButtonWidget(qreal size, QWidget* parent)
    : QAbstractButton(parent), m_model{size} {
    const int edge = static_cast<int>(std::ceil(size));
    setFixedSize(edge, edge);
    KeyboardFocus::enable(*this);
    setCursor(Qt::ArrowCursor);
}

QSize VenkalModalCloseButtonWidget::sizeHint() const {
    const int edge = static_cast<int>(std::ceil(m_model.size));
    return QSize(edge, edge);
}

bool VenkalModalCloseButtonWidget::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void VenkalModalCloseButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF square(0, 0, m_model.size, m_model.size);
    const auto cross = VenkalControlLook::symbol("xmark"_symbol, m_model.glyphPixelSize());
    if (cross.codepoint) {
        drawSymbolGlyph(painter, square, cross.font, cross.codepoint, VenkalControlLook::textPrimary());
    }
    paintRoundedSurface(painter, square, VenkalModalCloseButtonModel::cornerRadius, QColor(), VenkalControlLook::outline(),
                        VenkalModalCloseButtonModel::outlineWidth);
    if (KeyboardFocus::showsRing(*this)) {
        KeyboardFocus::paintRing(painter, continuousRoundedRect(square, VenkalModalCloseButtonModel::cornerRadius),
                                 VenkalControlLook::focusRing());
    }
}

}  // namespace venkal

#include "moc_venkal_modal_close_button_widget.cpp"
