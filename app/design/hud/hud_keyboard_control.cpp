#include "app/design/hud/hud_keyboard_control.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QPainter>

namespace venkal {

HUDKeyboardControl::HUDKeyboardControl(const QString& name, qreal radius, std::function<void()> press, QWidget* parent)
    : QAbstractButton(parent)
    , m_radius(radius)
{
    setText(name);
    setAccessibleName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Tab only: a click lands on the painting below and leaves the focus where it was.
    KeyboardFocus::enable(*this, Qt::TabFocus);
    // Queued: the press usually closes the panel, which deletes this control with its view.
    connect(this, &QAbstractButton::clicked, this, [press = std::move(press)] {
        if (press)
            press();
    }, Qt::QueuedConnection);
}

void HUDKeyboardControl::paintEvent(QPaintEvent*)
{
    if (!KeyboardFocus::showsRing(*this))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), m_radius), VenkalControlLook::focusRing());
}

} // namespace venkal

#include "moc_hud_keyboard_control.cpp"
