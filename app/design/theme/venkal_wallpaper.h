#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace venkal {

// The wallpaper images among the resources ("DesignAssets/<name>.jpg", ".jpeg", ".png",
// ".heic", first that loads). Found images are kept, and so are names without one: a name once
// missing is never looked up again in this process. GUI thread only.
namespace VenkalWallpaper {

std::optional<QImage> image(const QString& name);

// Forgets found and missing names (tests only).
void resetForTesting();

}  // namespace VenkalWallpaper

}  // namespace venkal
