#include "app/design/venkal_design.h"

#include "app/design/venkal_color_tokens.h"

namespace venkal::VenkalDesign {

QColor Palette::ink()
{
    static const QColor colour = venkalRgb(0x1D1B20);
    return colour;
}

QColor Palette::accent()
{
    static const QColor colour = venkalRgb(0x9BDCFF);
    return colour;
}

QLinearGradient tutorialGradient()
{
    QLinearGradient gradient(QPointF(0.1129, -1.2344), QPointF(0.8521, 4.0039));
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setStops({ { 0.0, venkalRgb(0xF4F0FE) }, { 1.0, venkalRgb(0xDCD3F7) } });
    return gradient;
}

QLinearGradient tutorialGradientDark()
{
    QLinearGradient gradient(QPointF(0.0, 0.5), QPointF(1.0, 0.5));
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setStops({ { 0.0, venkalRgb(0x312C44) }, { 0.35, venkalRgb(0x3D3457) }, { 0.75, venkalRgb(0x584B88) },
        { 1.0, venkalRgb(0x8B86B9) } });
    return gradient;
}

} // namespace venkal::VenkalDesign
