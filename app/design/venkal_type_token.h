#pragma once

#include <QFont>

namespace venkal {

// Which family a text is set in: serif (Source Serif 4) for headlines and large figures, sans
// (Figtree) for interface text.
enum class VenkalTypefaceRole { serif, sans };

// The type scale, in its declared order.
enum class VenkalTypeToken {
    displayLarge,
    display,
    headlineLarge,
    headline,
    titleLarge,
    title,
    titleSmall,
    bodyDefault,
    bodySmall,
    label,
    overline,
    bodyRelaxed,
    control,
    navigation,
};

struct VenkalTypeTokenSpec {
    qreal size;         // points (logical pixels)
    QFont::Weight weight;
    qreal lineHeight;   // a multiple of the size
    qreal tracking;     // extra letter spacing in points
    VenkalTypefaceRole role;

    // (lineHeight - 1) x size, never below 0.
    qreal lineSpacing() const;
};

VenkalTypeTokenSpec spec(VenkalTypeToken token);

} // namespace venkal
