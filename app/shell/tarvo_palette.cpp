#include "app/shell/tarvo_palette.h"

namespace venkal {

TarvoAppearanceMode TarvoPalette::folded(TarvoAppearanceMode mode)
{
    switch (mode) {
    case TarvoAppearanceMode::dark:
    case TarvoAppearanceMode::sunset:
        return TarvoAppearanceMode::dark;
    case TarvoAppearanceMode::creative:
        return TarvoAppearanceMode::creative;
    case TarvoAppearanceMode::atelier:
    case TarvoAppearanceMode::nimbus:
    case TarvoAppearanceMode::light:
    case TarvoAppearanceMode::peach:
    case TarvoAppearanceMode::mosaic:
        return TarvoAppearanceMode::light;
    }
    return TarvoAppearanceMode::light;
}

TarvoPalette& TarvoPalette::shared()
{
    static TarvoPalette palette;
    return palette;
}

void TarvoPalette::apply(TarvoAppearanceMode mode)
{
    const TarvoAppearanceMode next = folded(mode);
    if (next == m_mode)
        return;
    m_mode = next;
    emit appearanceModeDidChange();
}

QColor TarvoPalette::appBackgroundTop() const
{
    switch (m_mode) {
    case TarvoAppearanceMode::dark:
        return QColor(0x05, 0x05, 0x05);
    case TarvoAppearanceMode::creative:
        return QColor::fromRgbF(0, 0, 0, 0.02f);
    default:
        return QColor(0xFF, 0xFF, 0xFF);
    }
}

QColor TarvoPalette::success() const
{
    return m_mode == TarvoAppearanceMode::creative ? QColor(0x82, 0x9A, 0x82) : QColor(0x1F, 0x7A, 0x50);
}

}  // namespace venkal
