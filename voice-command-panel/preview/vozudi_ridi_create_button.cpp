#include "voice-command-panel/preview/vozudi_ridi_create_button.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/painted_text.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace venkal {

VozudiRidiCreateButtonStyle::Look VozudiRidiCreateButtonStyle::look(const State& state, const Colours& colours)
{
    Look look;
    const bool active = isActive(state);
    if (!active) {
        look.background = colours.fillStrong;
        look.label = colours.textSecondary;
        look.border = colours.borderDefault;
    } else {
        look.background = state.isAttention ? colours.warning : colours.brandDefault;
        look.label = state.isAttention ? QColor(Qt::black) : QColor(Qt::white);
        look.border = QColor(Qt::transparent);
        // A busy button that cannot be pressed keeps the resting shade, whatever the pointer does.
        const bool pressed = state.isEnabled && state.isPressed;
        const bool hovered = state.isEnabled && state.isHovered && !state.isPressed;
        if (state.isAttention)
            look.shade = pressed ? 0.12 : 0;
        else
            look.shade = pressed ? 0.28 : hovered ? 0.16 : 0.2;
    }
    look.showsFocusRing = state.isFocused && state.isEnabled;
    look.ring = colours.brandDefault;
    return look;
}

VozudiRidiCreateButtonStyle::Colours VozudiRidiCreateButtonStyle::currentColours()
{
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    return Colours { tokens.brandDefault, VenkalControlLook::warning(), tokens.fillStrong, tokens.textSecondary, tokens.borderDefault };
}

VozudiRidiCreateButton::VozudiRidiCreateButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // Return presses it while it holds the focus, as every button of the kit; the panel itself
    // binds no Return.
    KeyboardFocus::enable(*this, Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 13));
}

void VozudiRidiCreateButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    update();
}

void VozudiRidiCreateButton::setAttention(bool attention)
{
    if (m_attention == attention)
        return;
    m_attention = attention;
    update();
}

VozudiRidiCreateButtonStyle::State VozudiRidiCreateButton::state() const
{
    return { m_busy, hasFocus(), m_attention, isEnabled(), m_hovered, isDown() };
}

QSize VozudiRidiCreateButton::sizeHint() const
{
    using Style = VozudiRidiCreateButtonStyle;
    const qreal label = QFontMetricsF(font()).horizontalAdvance(text());
    const int width = std::max(Style::minimumWidth, int(std::ceil(label + 2 * Style::horizontalPadding)));
    return QSize(width + 2 * Style::widgetOutset, Style::minimumHeight + 2 * Style::widgetOutset);
}

QRectF VozudiRidiCreateButton::shapeRect() const
{
    const int outset = VozudiRidiCreateButtonStyle::widgetOutset;
    return QRectF(rect()).adjusted(outset, outset, -outset, -outset);
}

bool VozudiRidiCreateButton::hitButton(const QPoint& pos) const
{
    return continuousRoundedRect(shapeRect(), VozudiRidiCreateButtonStyle::cornerRadius).contains(QPointF(pos));
}

void VozudiRidiCreateButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VozudiRidiCreateButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void VozudiRidiCreateButton::paintEvent(QPaintEvent*)
{
    using Style = VozudiRidiCreateButtonStyle;
    const Style::Look look = Style::look(state(), Style::currentColours());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = shapeRect();
    const QPainterPath path = continuousRoundedRect(shape, Style::cornerRadius);
    painter.fillPath(path, look.background);
    if (look.shade > 0)
        painter.fillPath(path, QColor(0, 0, 0, int(std::lround(look.shade * 255))));
    if (look.border.alpha() > 0) {
        painter.setPen(QPen(look.border, 1));
        painter.drawPath(continuousRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), Style::cornerRadius));
    }
    if (look.showsFocusRing) {
        const qreal grown = Style::ringOutset;
        painter.setPen(QPen(look.ring, 2));
        painter.drawPath(continuousRoundedRect(shape.adjusted(-grown, -grown, grown, grown), Style::cornerRadius + grown));
    }
    painter.setPen(look.label);
    painter.setFont(font());
    painted_text::draw(
        painter, shape.adjusted(Style::horizontalPadding, 0, -Style::horizontalPadding, 0), Qt::AlignCenter, text());
}

} // namespace venkal

#include "moc_vozudi_ridi_create_button.cpp"
