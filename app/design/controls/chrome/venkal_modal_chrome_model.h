#pragma once

#include <QString>

#include <optional>

namespace venkal {

// The square close button of sheets and panels.
struct VenkalModalCloseButtonModel {
    qreal size = 30.0;
    static constexpr qreal glyphScale = 0.36;
    static constexpr qreal cornerRadius = 4.0;
    static constexpr qreal outlineWidth = 1.0;
    qreal glyphPixelSize() const { return glyphScale * size; }
};

// The header row of a sheet: title, trailing content, close button, optional subtitle.
struct VenkalModalHeaderModel {
    QString title;
    std::optional<QString> subtitle;
    QString closeLabel;

    static constexpr qreal stackSpacing = 4.0;
    static constexpr qreal rowHeight = 32.0;
    static constexpr qreal rowSpacing = 12.0;
    static constexpr qreal spacerMinimum = 12.0;
    static constexpr qreal titlePixelSize = 24.0;
    static constexpr qreal titleTracking = -1.0;
    static constexpr qreal subtitlePixelSize = 14.0;
    static constexpr qreal closeButtonSize = 30.0;

    bool hasSubtitle() const { return subtitle.has_value(); }
    // Whole height for a subtitle that wraps to `subtitleHeight` at the header's width.
    qreal height(qreal subtitleHeight) const;
};

// The fade of a sheet's scrolling content under its header: grows with the scroll
// distance until `height` points, then stays at its maximum.
class VenkalModalScrollFadeModel {
public:
    explicit VenkalModalScrollFadeModel(qreal height = 0.0) : m_height(height) {}

    static constexpr double animationDuration = 0.12;  // seconds, ease-out

    qreal height() const { return m_height; }
    qreal scrolled() const { return m_scrolled; }
    // Called whenever the scroll geometry changes.
    void scrollGeometryChanged(qreal contentOffsetY, qreal topContentInset);
    // 0: nothing fades; 1: the top edge is fully transparent.
    qreal progress() const;
    // Opacity of the mask at the top edge; it rises linearly to 1 over `height` points.
    static qreal topOpacity(qreal progress) { return 1.0 - progress; }

private:
    qreal m_height;
    qreal m_scrolled = 0.0;
};

}  // namespace venkal
