#pragma once

#include <QImage>
#include <QString>

namespace venkal {

// The avatar pictures under "ProfileAvatars", decoded once per name and kept for the life of
// the process (GUI thread only). A name that was not found is looked up again next time.
namespace VenkalProfileAvatarAsset {

// "ProfileAvatars/<name>.svg", else ".png"; a null image when neither loads. A vector
// picture is rendered once, large enough for any avatar on screen.
QImage image(const QString& name);
// The same picture at most `edge` device pixels on its longer side (a vector rendered at that
// size, a larger raster scaled down once), kept per name and edge: what a widget draws 1:1
// instead of scaling a large picture down at every paint.
QImage image(const QString& name, int edge);

// Forgets every cached picture.
void resetCacheForTesting();

}  // namespace VenkalProfileAvatarAsset

}  // namespace venkal
