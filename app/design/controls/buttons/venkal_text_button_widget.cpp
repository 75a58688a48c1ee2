#include "app/design/controls/buttons/venkal_text_button_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QPainter>

namespace venkal {

VenkalTextButtonWidget::VenkalTextButtonWidget(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
    setAutoDefault(false);
    KeyboardFocus::enable(*this);
}

void VenkalTextButtonWidget::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!KeyboardFocus::showsRing(*this))
        return;
    QPainter painter(this);
    KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), 6.0), VenkalControlLook::focusRing());
}

} // namespace venkal

#include "moc_venkal_text_button_widget.cpp"
