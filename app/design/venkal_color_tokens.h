#pragma once

#include "app/design/venkal_color_token_set.h"

#include <QColor>

namespace venkal {

enum class TarvoAppearanceMode;

// An sRGB colour from a 0xRRGGBB value and an opacity; every channel is an exact integer
// over 255.
QColor venkalRgb(unsigned rgb, qreal opacity = 1.0);

// The opaque blend of `top` over `base`: each channel is top x alpha + base x (1 - alpha),
// with the top colour's alpha; the base's own alpha is ignored. An invalid colour on either
// side leaves `top` unchanged.
QColor composited(const QColor& top, const QColor& base);

// The three fixed token sets, one per palette family. Each is built once, on first use
// (thread-safe), and never changes.
namespace VenkalColorTokens {

const VenkalColorTokenSet& light();
const VenkalColorTokenSet& dark();
const VenkalColorTokenSet& creative();

// The set of an appearance mode's family: dark and sunset take the dark set, creative the
// creative set, every other mode the light set (the grouping of the palette).
const VenkalColorTokenSet& forMode(TarvoAppearanceMode mode);

// The set of the palette's current mode, read at the moment of the call. GUI thread.
const VenkalColorTokenSet& current();

} // namespace VenkalColorTokens

} // namespace venkal
