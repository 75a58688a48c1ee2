#pragma once

#include <QColor>

#include <optional>

namespace venkal {

// The card look: a rounded fill behind the content and a hairline over it. Colours the
// caller does not give come from the palette when the card is drawn.
struct VenkalCardSurfaceModel {
    bool filled = true;
    std::optional<QColor> fill;
    std::optional<QColor> stroke;

    static constexpr qreal cornerRadius = 12.0;
    static constexpr qreal lineWidth = 1.0;

    QColor resolvedFill(const QColor& paletteContent) const;
    QColor resolvedStroke(const QColor& paletteOutline) const;
};

}  // namespace venkal
