#include "app/design/controls/surfaces/venkal_hover_tint.h"

#include "app/design/controls/buttons/venkal_button_model.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"

#include <QColor>
#include <QRectF>

namespace venkal {

void paintHoverTint(QPainter& painter, const QRectF& frame, qreal radius)
{
    QColor tint = VenkalControlLook::textPrimary();
    tint.setAlphaF(tint.alphaF() * VenkalButtonStyleModel::hoverTintOpacity);
    paintRoundedSurface(painter, frame, radius, tint, QColor());
}

}  // namespace venkal
