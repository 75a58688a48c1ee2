#pragma once

#include <QtGlobal>

namespace venkal {

// The sizing rules of the account panel that floats in the main window: a card in the
// top-trailing corner over a dimmed backdrop, whose body scrolls once the content is taller
// than the window allows and otherwise shrinks to the content.
class VenkalContainedAccountPanelModel {
public:
    static constexpr qreal backdropOpacity = 0.12;
    static constexpr qreal outerPadding = 24.0;
    static constexpr qreal headerPadding = 12.0;
    static constexpr qreal closeButtonWidth = 32.0;
    static constexpr qreal maximumCardWidth = 440.0;
    // What the header and the paddings take from the panel's height.
    static constexpr qreal reservedHeight = 104.0;
    // Height changes of this much or less are not taken.
    static constexpr qreal heightTolerance = 0.5;

    // W − 48, not below 0 and at most 440.
    static qreal cardWidth(qreal panelWidth);
    // The smaller of (H − 104, not below 0) and the accepted content height.
    qreal scrollAreaHeight(qreal panelHeight) const;

    // The content's measured height; 0 until the first measurement.
    qreal contentHeight() const { return m_contentHeight; }
    // Takes a measured height unless it is not finite or within 0.5 of the stored one;
    // whether it was taken.
    bool acceptContentHeight(qreal height);

private:
    qreal m_contentHeight = 0.0;
};

}  // namespace venkal
