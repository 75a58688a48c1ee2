#include "app/shell/menu_bar_icon_renderer.h"

#include "app/design/venkal_brand_icon_asset.h"

#include <QPainter>

#include <array>
#include <cmath>

namespace venkal::MenuBarIconRenderer {
namespace {

// The mark's shape in one colour, at the mark's own pixel size and ratio.
QImage tinted(const QImage& mark, const QColor& colour)
{
    QImage result = mark.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal ratio = result.devicePixelRatio();
    result.setDevicePixelRatio(1.0);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), colour);
    painter.end();
    result.setDevicePixelRatio(ratio);
    return result;
}

QPalette schemePalette(bool dark)
{
    const QColor window = dark ? QColor(0x2E, 0x2E, 0x2E) : QColor(0xF6, 0xF5, 0xF4);
    const QColor text = dark ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x1E, 0x1E, 0x1E);
    const QColor base = dark ? QColor(0x24, 0x24, 0x24) : QColor(Qt::white);
    const QColor button = dark ? QColor(0x35, 0x35, 0x35) : QColor(0xED, 0xED, 0xED);
    const QColor muted = dark ? QColor(0x8A, 0x8A, 0x8A) : QColor(0x92, 0x92, 0x92);
    QPalette palette(button, window);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::ToolTipBase, window);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, muted);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, muted);
    return palette;
}

bool paletteIsDark(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightnessF()
        < palette.color(QPalette::Active, QPalette::WindowText).lightnessF();
}

}  // namespace

QPalette desktopTheme(const QPalette& qtPalette, DesktopColorScheme scheme)
{
    if (scheme == DesktopColorScheme::noPreference || (scheme == DesktopColorScheme::dark) == paletteIsDark(qtPalette))
        return qtPalette;
    return schemePalette(scheme == DesktopColorScheme::dark);
}

Colors colors(const QPalette& desktopTheme)
{
    const QColor ink = desktopTheme.color(QPalette::Active, QPalette::WindowText);
    QColor halo = desktopTheme.color(QPalette::Active, QPalette::Window);
    // A theme whose window and text colours nearly match would leave the halo invisible.
    if (std::abs(ink.lightnessF() - halo.lightnessF()) < 0.4f)
        halo = ink.lightnessF() < 0.5f ? QColor(Qt::white) : QColor(Qt::black);
    halo.setAlpha(255);
    return {ink, halo};
}

QImage render(const MenuBarIconModel& model, const QColor& dotFill, const QPalette& desktopTheme,
    qreal devicePixelRatio)
{
    const int side = qRound(MenuBarIconModel::kMarkSize * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF markRect(0, 0, MenuBarIconModel::kMarkSize, MenuBarIconModel::kMarkSize);
    QImage mark = VenkalBrandIconAsset::rasterImage(MenuBarIconModel::brandImageNames(), MenuBarIconModel::kMarkSize,
                                              devicePixelRatio);
    if (mark.isNull())
        mark = VenkalBrandIconAsset::rasterFallbackImage(MenuBarIconModel::kMarkSize, devicePixelRatio);

    const Colors markColors = colors(desktopTheme);
    // The halo: the shape pushed out by its width in eight directions, under the ink.
    const QImage halo = tinted(mark, markColors.halo);
    const double width = MenuBarIconModel::kHaloWidth;
    const double diagonal = width * M_SQRT1_2;
    const std::array<QPointF, 8> offsets {QPointF(-width, 0), QPointF(width, 0), QPointF(0, -width),
        QPointF(0, width), QPointF(-diagonal, -diagonal), QPointF(diagonal, -diagonal), QPointF(-diagonal, diagonal),
        QPointF(diagonal, diagonal)};
    for (const QPointF& offset : offsets)
        painter.drawImage(markRect.translated(offset), halo);
    painter.drawImage(markRect, tinted(mark, markColors.ink));

    if (model.showsRecordingDot()) {
        QColor stroke(Qt::white);
        stroke.setAlphaF(static_cast<float>(MenuBarIconModel::kDotStrokeOpacity));
        painter.setPen(QPen(stroke, MenuBarIconModel::kDotStrokeWidth));
        painter.setBrush(dotFill);
        painter.drawEllipse(model.recordingDotRect());
    }
    return image;
}

QIcon icon(const MenuBarIconModel& model, const QColor& dotFill, const QPalette& desktopTheme)
{
    QIcon result;
    for (const qreal ratio : {1.0, 2.0})
        result.addPixmap(QPixmap::fromImage(render(model, dotFill, desktopTheme, ratio)));
    // Drawn in its final colours: a host that tinted it as a mask would fill the halo too.
    return result;
}

}  // namespace venkal::MenuBarIconRenderer
