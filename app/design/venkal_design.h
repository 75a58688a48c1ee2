#pragma once

#include <QColor>
#include <QLinearGradient>

namespace venkal::VenkalDesign {

// Fixed design colours that belong to no token set; opaque sRGB.
namespace Palette {
QColor ink();    // #1D1B20
QColor accent(); // #9BDCFF
} // namespace Palette

// The tutorial card's gradients, in object coordinates (unit points of the filled rectangle).
// The light one starts above the top edge and ends far below the bottom edge, so across the
// card it is a steep, slightly slanted top-to-bottom blend.
QLinearGradient tutorialGradient();
// Leading (left) to trailing (right) edge.
QLinearGradient tutorialGradientDark();

} // namespace venkal::VenkalDesign
