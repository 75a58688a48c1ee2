#include "app/design/controls/surfaces/venkal_card_surface_model.h"

namespace venkal {

QColor VenkalCardSurfaceModel::resolvedFill(const QColor& paletteContent) const {
    if (fill) {
        return *fill;
    }
    return filled ? paletteContent : QColor(Qt::transparent);
}

QColor VenkalCardSurfaceModel::resolvedStroke(const QColor& paletteOutline) const {
    return stroke.value_or(paletteOutline);
}

}  // namespace venkal
