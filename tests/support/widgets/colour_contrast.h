#pragma once

#include "app/design/controls/buttons/venkal_button_model.h"
#include "ui-kit/access/shown_window_check.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QWidget>

#include <algorithm>

namespace venkal::testing {

// The contrast of two opaque colours, 1 to 21: text needs 4.5 against what it is drawn on.
inline qreal contrastRatio(const QColor& first, const QColor& second)
{
    const qreal a = VenkalButtonStyleModel::relativeLuminance(first);
    const qreal b = VenkalButtonStyleModel::relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// What `widget` (laid out at its size) draws with its children over an opaque `ground`, drawn
// four times as finely as the screen shows it: a glyph's stems cover whole pixels in the text's
// own colour there.
inline QImage finePicture(QWidget& widget, const QColor& ground)
{
    constexpr int fine = 4;
    QImage image(widget.size() * fine, QImage::Format_RGB32);
    image.setDevicePixelRatio(fine);
    image.fill(ground);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The contrast of what `picture` shows in `area` (its pixels; all of it when empty), measured as
// the window check measures it: its most contrasting pixel (a glyph's stem, in the text's
// colour) against the colour most of the area shows (the ground, or a tile drawn there).
inline qreal pictureContrast(const QImage& picture, QRect area = {})
{
    if (area.isEmpty())
        area = picture.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y)];
    }
    QRgb most = 0;
    int mostCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    qreal best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, shown_window_check::contrastRatio(QColor(it.key()), QColor(most)));
    return best;
}

// The contrast of what `widget` draws over `ground`, as pictureContrast measures it.
inline qreal drawnContrast(QWidget& widget, const QColor& ground)
{
    return pictureContrast(finePicture(widget, ground));
}

} // namespace venkal::testing
