#include "voice-command-panel/cards/voice_command_brand_tiles.h"

#include "ui-kit/access/accessible_role.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/surfaces/symbol_glyph.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace venkal {

namespace {

QFont headerTitleFont() { return VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 14); }

} // namespace

void paintVoiceCommandBrandTile(QPainter& painter, const QRectF& square, qreal opacity, const QString& symbol, qreal symbolSize)
{
    const QColor brand = TarvoPalette::shared().current().brand;
    QColor tile = brand;
    tile.setAlphaF(opacity);
    painter.fillPath(continuousRoundedRect(square, 4), tile);
    const VenkalControlLook::Symbol sign = VenkalControlLook::symbol(symbol, symbolSize);
    if (!sign.font.family().isEmpty())
        drawSymbolGlyph(painter, square, sign.font, sign.codepoint, brand);
}

void paintVoiceCommandPanelChrome(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 8, 8);
    // The colours of the current appearance, read as the panel paints.
    const TarvoPalette& colours = TarvoPalette::shared();
    painter.fillPath(shape, colours.hudBackground());
    painter.setPen(QPen(colours.mode() == TarvoAppearanceMode::light ? colours.hudLightOutline() : colours.outline(), 1));
    painter.drawPath(shape);
}

VoiceCommandPreviewHeaderTitle::VoiceCommandPreviewHeaderTitle(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("voiceCommandPreview.title"));
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VoiceCommandPreviewHeaderTitle::setTitle(const QString& title, const QString& symbol)
{
    if (title == m_title && symbol == m_symbol)
        return;
    m_title = title;
    m_symbol = symbol;
    setAccessibleName(title);
    updateGeometry();
    update();
}

QSize VoiceCommandPreviewHeaderTitle::sizeHint() const
{
    const QFontMetricsF metrics(headerTitleFont());
    return QSize(32 + 8 + int(std::ceil(metrics.horizontalAdvance(m_title))), 32);
}

void VoiceCommandPreviewHeaderTitle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintVoiceCommandBrandTile(painter, QRectF(0, 0, 32, 32), 0.16, m_symbol, 15);
    painter.setFont(headerTitleFont());
    painter.setPen(VenkalControlLook::textPrimary());
    painted_text::draw(painter, QRectF(40, 0, width() - 40, height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
}

VoiceCommandKindTile::VoiceCommandKindTile(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(24, 24);
    // The kind's name stands beside it: the sign says nothing more to a screen reader.
    AccessibleRole::setHidden(*this, true);
}

void VoiceCommandKindTile::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void VoiceCommandKindTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintVoiceCommandBrandTile(painter, QRectF(0, 0, 24, 24), 0.14, m_symbol, 14);
}

} // namespace venkal
