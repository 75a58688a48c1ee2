#include "ui-kit/surfaces/colour_contrast.h"

#include <algorithm>

namespace venkal::colour_contrast {
namespace {

// x to the power 2.4, for x in (0, 1], as x^2 times the fifth root of x^2; within a few units
// in the last place of the mathematics library's pow. The buttons measure their focus ring's
// contrast on every paint, and pow alone would keep that library's code and tables resident
// (0.3 MiB) in a program that otherwise never reads them.
qreal powerTwoPointFour(qreal x)
{
    const qreal square = x * x;
    // x^(1/5) is concave, so its tangent at 1 lies above it: Newton's steps for y^5 = square go
    // down towards the root from there, and the first that does not is where they have met it.
    qreal root = 0.8 + 0.2 * square;
    for (;;) {
        const qreal rootSquared = root * root;
        const qreal next = root - (root - square / (rootSquared * rootSquared)) * 0.2;
        if (!(next < root))
            return square * root;
        root = next;
    }
}

} // namespace

qreal relativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    const auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : powerTwoPointFour((c + 0.055) / 1.055); };
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor composedOver(const QColor& over, const QColor& under)
{
    const QColor top = over.toRgb();
    const QColor bottom = under.toRgb();
    const float alpha = top.alphaF();
    return QColor::fromRgbF(top.redF() * alpha + bottom.redF() * (1 - alpha), top.greenF() * alpha + bottom.greenF() * (1 - alpha),
        top.blueF() * alpha + bottom.blueF() * (1 - alpha));
}

qreal ratio(const QColor& colour, const QColor& surface)
{
    const qreal a = relativeLuminance(composedOver(colour, surface));
    const qreal b = relativeLuminance(surface);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor legibleOn(const QColor& colour, const QColor& surface, qreal floor)
{
    if (ratio(colour, surface) >= floor)
        return colour;
    const QColor shown = composedOver(colour, surface);
    const QColor towards = relativeLuminance(surface) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    QColor mixed = shown;
    for (int step = 1; step <= 20 && ratio(mixed, surface) < floor; ++step) {
        const float share = float(step) / 20.0f;
        // Measured as it is drawn, in eight bits a channel: the unrounded mix can meet the floor
        // by a hair that the drawn colour then misses.
        mixed = QColor(QColor::fromRgbF(shown.redF() + (towards.redF() - shown.redF()) * share,
            shown.greenF() + (towards.greenF() - shown.greenF()) * share, shown.blueF() + (towards.blueF() - shown.blueF()) * share)
                           .rgb());
    }
    return mixed;
}

}  // namespace venkal::colour_contrast
