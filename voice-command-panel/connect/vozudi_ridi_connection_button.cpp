#include "voice-command-panel/connect/vozudi_ridi_connection_button.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/painted_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace venkal {

VozudiRidiConnectionButtonStyle::Look VozudiRidiConnectionButtonStyle::look(
    bool primary, bool isEnabled, bool isPressed, const Colours& colours)
{
    Look look;
    look.background = primary ? colours.accentFill : colours.fillDefault;
    look.label = primary ? colours.accentWords : colours.textPrimary;
    look.border = primary ? QColor(Qt::transparent) : colours.borderSubtle;
    look.opacity = !isEnabled ? 0.42 : isPressed ? 0.75 : 1;
    return look;
}

VozudiRidiConnectionButtonStyle::Colours VozudiRidiConnectionButtonStyle::currentColours()
{
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    return Colours { VenkalControlLook::accentFill(), VenkalControlLook::accentWords(), palette.textPrimary,
        tokens.fillDefault, tokens.borderSubtle };
}

VozudiRidiConnectionButton::VozudiRidiConnectionButton(bool primary, QWidget* parent)
    : QAbstractButton(parent)
    , m_primary(primary)
{
    setFocusPolicy(Qt::StrongFocus);
    setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 12));
}

QSize VozudiRidiConnectionButton::sizeHint() const
{
    using Style = VozudiRidiConnectionButtonStyle;
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * Style::horizontalPadding,
        int(std::ceil(metrics.height())) + 2 * Style::verticalPadding);
}

void VozudiRidiConnectionButton::paintEvent(QPaintEvent*)
{
    using Style = VozudiRidiConnectionButtonStyle;
    const Style::Look look = Style::look(m_primary, isEnabled(), isDown(), Style::currentColours());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look.opacity);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = continuousRoundedRect(shape, Style::cornerRadius);
    painter.fillPath(path, look.background);
    if (look.border.alpha() > 0) {
        painter.setPen(QPen(look.border, 1));
        painter.drawPath(path);
    }
    if (hasFocus()) {
        painter.setPen(QPen(m_primary ? VenkalControlLook::accentWords() : TarvoPalette::shared().current().brand, 1.5));
        painter.drawPath(continuousRoundedRect(shape.adjusted(1, 1, -1, -1), Style::cornerRadius));
    }
    painter.setPen(look.label);
    painter.setFont(font());
    painted_text::draw(painter, rect(), Qt::AlignCenter, text());
}

} // namespace venkal

#include "moc_vozudi_ridi_connection_button.cpp"
