#pragma once

#include "app/design/images/venkal_profile_avatar_style.h"

#include <QColor>
#include <QString>

namespace venkal {

// The profile avatar: the style's pixel-art character in greyscale on a white disc, or the
// initial of the user's name when the picture is missing.
struct VenkalProfileAvatarModel {
    VenkalProfileAvatarStyle style = VenkalProfileAvatarStyle::monogram;
    QString displayName;
    qreal size = 40.0;

    static constexpr qreal discBorderWidth = 1.0;
    static constexpr qreal initialScale = 0.34;

    static QColor discFill() { return QColor(255, 255, 255); }
    static QColor discBorder() { return QColor::fromRgbF(0, 0, 0, 0.08f); }

    // The name trimmed of white space and line breaks, "A" when nothing is left; its first
    // character (as a reader sees it, combining marks included) in upper case.
    static QString initial(const QString& displayName);
    QString initial() const { return initial(displayName); }
    // The point size of the initial (Figtree semibold).
    qreal initialPixelSize() const { return size * initialScale; }
    QString pictureName() const { return VenkalProfileAvatarStyles::pictureName(style); }
};

}  // namespace venkal
