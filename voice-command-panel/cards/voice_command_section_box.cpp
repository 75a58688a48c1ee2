#include "voice-command-panel/cards/voice_command_section_box.h"

#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"

#include <QPainter>
#include <QPainterPath>

namespace venkal {

VoiceCommandSectionBox::VoiceCommandSectionBox(QWidget* parent)
    : QWidget(parent)
{
}

void VoiceCommandSectionBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4);
    painter.fillPath(shape, tokens.fillDefault);
    painter.setPen(QPen(tokens.borderSubtle, 1));
    painter.drawPath(shape);
}

} // namespace venkal

#include "moc_voice_command_section_box.cpp"
