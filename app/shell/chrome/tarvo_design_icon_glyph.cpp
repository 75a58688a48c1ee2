#include "app/shell/chrome/tarvo_design_icon_glyph.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/shell/chrome/tarvo_design_icon_asset.h"
#include "ui-kit/surfaces/symbol_glyph.h"

#include <QPainter>

#include <algorithm>

namespace venkal {

TarvoDesignIconGlyph TarvoDesignIconGlyph::make(const std::optional<QString>& designIconName, const QString& symbol,
    double width, double size)
{
    TarvoDesignIconGlyph glyph;
    glyph.m_symbol = symbol;
    glyph.m_symbolSize = size;
    if (designIconName) {
        glyph.m_image = TarvoDesignIconAsset::illustration(*designIconName, width, true);
        if (!glyph.m_image)
            glyph.m_image = TarvoDesignIconAsset::templateImage(*designIconName, width);
    }
    return glyph;
}

QSizeF TarvoDesignIconGlyph::pointSize() const
{
    if (m_image)
        return m_image->deviceIndependentSize();
    return QSizeF(m_symbolSize, m_symbolSize);
}

void TarvoDesignIconGlyph::paint(QPainter& painter, const QRectF& frame, const QColor& colour) const
{
    if (m_image) {
        QSizeF drawn = m_image->deviceIndependentSize();
        if (drawn.width() > frame.width() || drawn.height() > frame.height())
            drawn.scale(frame.size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF(frame.center().x() - drawn.width() / 2.0, frame.center().y() - drawn.height() / 2.0), drawn);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, TarvoDesignIconAsset::tinted(*m_image, colour));
        painter.restore();
        return;
    }
    const VenkalControlLook::Symbol symbol = VenkalControlLook::symbol(m_symbol, m_symbolSize);
    if (symbol.codepoint)
        drawSymbolGlyph(painter, frame, symbol.font, symbol.codepoint, colour);
}

}  // namespace venkal
