#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace venkal {

// The icons ("ic_*.png") and illustrations ("*.svg") shipped in the "DesignAssets" resource
// folder, looked up by name and cached for the life of the process. GUI thread only.
//
// Images are rendered at twice their point size (device pixel ratio 2), so one cache entry
// serves every point size that doubles to the same whole number. A size that is not finite or
// not positive gives no image; callers then draw their own symbol.
namespace TarvoDesignIconAsset {

// The size part of a cache key: the point size doubled, rounded half away from zero; none
// for a size that is not finite or not positive.
std::optional<qint64> sizeKey(double points);

// The PNG icon `name` at `size` × `size` points, to be drawn as a template (in the viewer's
// foreground colour, see tinted()). None when the folder or file is missing or unreadable;
// a failure is not remembered.
std::optional<QImage> templateImage(const QString& name, double size);
// The SVG illustration `name`, `width` points wide at its own aspect ratio (square when its
// natural width is 0). `isTemplate` is part of the cache key.
std::optional<QImage> illustration(const QString& name, double width, bool isTemplate);

// A template image's shape filled with `colour`.
QImage tinted(const QImage& templateImage, const QColor& colour);

// Forgets every cached image (tests only).
void clearCacheForTesting();

}  // namespace TarvoDesignIconAsset

}  // namespace venkal
