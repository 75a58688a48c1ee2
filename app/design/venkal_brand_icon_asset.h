#pragma once

#include <QImage>
#include <QSizeF>
#include <QStringList>

#include <optional>

class QColor;
class QPainter;
class QRectF;

namespace venkal {

// A brand picture prepared for one size: the decoded picture, the size in points it is drawn
// at (fitted into the asked square, aspect kept) and whether it is a template, drawn in the
// foreground colour of where it is shown instead of its own colours.
struct VenkalBrandImage {
    QImage picture;
    QSizeF size;
    bool isTemplate = false;

    // Draws the picture into `frame` (its size, centred); a template in `foreground`.
    void draw(QPainter& painter, const QRectF& frame, const QColor& foreground) const;
};

// The brand marks: images shipped among the resources under "BrandMarks", and the
// application's own mark for when none is shipped.
namespace VenkalBrandIconAsset {

enum class ColorScheme { light, dark };

// "<prefix>|<2 × size, rounded half away from zero>|<true|false>"; none for a size that is
// not finite.
std::optional<QString> cacheKey(const QString& prefix, double size, bool isTemplate);

// The first candidate that loads from "BrandMarks/<name>.png", fitted into a `size` square
// and cached per name list, size key and template flag (GUI thread, never emptied; misses are
// not remembered). None when no candidate loads, and for a size that is not finite or not
// positive.
std::optional<VenkalBrandImage> image(const QStringList& names, double size, bool isTemplate);
// The application's own mark (the voice wave this code draws) at `size` × `size`; none only
// for a size that is not finite or not positive.
std::optional<VenkalBrandImage> fallbackImage(double size, bool isTemplate);
// The brand panel's logo for the colour scheme, else the application's own mark.
std::optional<VenkalBrandImage> panelImage(ColorScheme scheme, double size);
// The white logo, else the panel logos, else the application's own mark; never a template.
std::optional<VenkalBrandImage> panelWhiteImage(double size);

// Pixel images for the tray icon, which needs pixels at the screen's ratio: the first of the
// named images found ("BrandMarks/<name>.png" or ".svg"), scaled to `size` points at the
// ratio; a null image when none is found. Found images are cached for the life of the process.
QImage rasterImage(const QStringList& names, double size, qreal devicePixelRatio);
// The application's own mark at `size` points: a monochrome sound-wave drawn in black on
// transparent, a shape that its users colour.
QImage rasterFallbackImage(double size, qreal devicePixelRatio);

// Forgets the prepared brand images.
void resetCacheForTesting();

}  // namespace VenkalBrandIconAsset

}  // namespace venkal
