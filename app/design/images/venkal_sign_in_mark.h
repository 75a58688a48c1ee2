#pragma once

#include <QImage>
#include <QString>

namespace venkal {

// The marks of the two sign-in providers, shown on sign-in buttons.
enum class VenkalSignInMark { google, apple };

namespace VenkalSignInMarks {

// "google_logo"; "apple_logo_white" over dark floating surfaces, else "apple_logo".
QString pictureName(VenkalSignInMark mark, bool usesDarkHUDSurface);
// "BrandMarks/<picture>.png" for the current palette, read from disk on every call; a null
// image when the file is missing or does not load. This build ships no third-party logo,
// so both marks are usually absent and their views take no space.
QImage image(VenkalSignInMark mark);

}  // namespace VenkalSignInMarks

}  // namespace venkal
