#pragma once

#include <QImage>
#include <QStringList>

namespace venkal {

// The brand marks: images shipped among the resources under "BrandMarks", and the
// application's own mark for when none is shipped.
namespace VenkalBrandIconAsset {

// The first of the named images found among the resources ("BrandMarks/<name>.png" or
// ".svg"), scaled to `size` points at the ratio; a null image when none is found. Found
// images are cached for the life of the process.
QImage image(const QStringList& names, double size, qreal devicePixelRatio);
// The application's own mark at `size` points: a monochrome sound-wave drawn in black on
// transparent, a shape that its users colour.
QImage fallbackImage(double size, qreal devicePixelRatio);

}  // namespace VenkalBrandIconAsset

}  // namespace venkal
