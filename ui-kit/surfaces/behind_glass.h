#pragma once

#include <QColor>

namespace venkal::behind_glass {

// What a screen may show behind a see-through panel, which the program does not choose: black
// where no compositor runs, and the creative appearance's wallpaper under a sheet's veil, at the
// lightest the picture tool's stand-in for it shows (#201913, at its lighter corner). The
// wallpaper is the lighter of the two, where the appearance's light words read worst.
inline QColor withoutCompositor()
{
    return QColor(Qt::black);
}
inline QColor veiledWallpaper()
{
    return QColor(0x20, 0x19, 0x13);
}

}  // namespace venkal::behind_glass
