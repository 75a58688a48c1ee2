#pragma once

#include <QSizeF>

#include <optional>

namespace venkal {

// Sizes a sheet against the window it is shown over: never wider than the window less a
// margin, never taller, and collapsing to nothing rather than failing in a tiny window.
struct VenkalSheetFrameModel {
    // Inputs, in order: the window size the root publishes (none when unknown), then the
    // sheet's own wishes.
    std::optional<QSizeF> windowSize;
    qreal idealWidth = 0.0;
    qreal minimumHeight = 0.0;
    std::optional<qreal> idealHeight;

    static constexpr qreal windowMargin = 80.0;
    static constexpr QSizeF fallbackAvailable{1000.0, 600.0};

    QSizeF availableSize() const;
    qreal width() const;
    qreal minHeight() const;
    std::optional<qreal> idealHeightValue() const;
    qreal maxHeight() const;
    // The height the sheet takes for content that would like `contentHeight`: the ideal
    // height when there is one, else the content's own, kept between minimum and maximum.
    qreal heightFor(qreal contentHeight) const;
};

}  // namespace venkal
