#include "app/design/images/venkal_sign_in_mark.h"

#include "app/design/images/bundled_picture_reader.h"
#include "app/hub/venkal_resource_locator.h"
#include "app/shell/tarvo_palette.h"


namespace venkal::VenkalSignInMarks {

QString pictureName(VenkalSignInMark mark, bool usesDarkHUDSurface)
{
    switch (mark) {
    case VenkalSignInMark::google:
        return QStringLiteral("google_logo");
    case VenkalSignInMark::apple:
        return usesDarkHUDSurface ? QStringLiteral("apple_logo_white") : QStringLiteral("apple_logo");
    }
    return {};
}

QImage image(VenkalSignInMark mark)
{
    const QString name = pictureName(mark, TarvoPalette::shared().usesDarkHUDSurface());
    const auto url = VenkalResourceLocator::url(QStringLiteral("BrandMarks/") + name, QStringLiteral("png"));
    if (!url)
        return {};
    return BundledPictureReader(url->toLocalFile()).read();
}

}  // namespace venkal::VenkalSignInMarks
