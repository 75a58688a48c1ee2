#pragma once

#include "app/design/venkal_background_style.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The wide call-to-action card at the top of the Home page: a round icon, an eyebrow, a
// title and a detail, an accept button, and a small close button in the top-trailing corner.
// The page supplies the texts and both actions and decides when the card shows.
struct VenkalDashboardPromptCardModel {
    enum class Tone { tutorial };

    Tone tone = Tone::tutorial;
    QString systemImage;
    QString eyebrow;
    QString title;
    QString detail;
    std::optional<QString> actionTitle;
    std::function<void()> accept;
    std::function<void()> dismiss;
    QString dismissLabel;
    QString acceptLabel;
    // The card's only state.
    bool isHoveringDismiss = false;

    static constexpr qreal rowSpacing = 12.0;
    static constexpr qreal iconGlyphPixelSize = 18.0;
    static constexpr qreal iconCircle = 44.0;
    static constexpr qreal iconCircleOpacity = 0.7;
    static constexpr qreal textSpacing = 2.0;
    static constexpr qreal acceptSpacingMinimum = 12.0;
    static constexpr qreal arrowGlyphPixelSize = 13.0;
    static constexpr qreal bodyPadding = 12.0;
    static constexpr qreal trailingExtra = 24.0;
    static constexpr qreal minimumHeight = 126.0;
    static constexpr qreal cornerRadius = 12.0;
    static constexpr qreal closeGlyphPixelSize = 12.0;
    static constexpr qreal closeFrame = 24.0;
    static constexpr qreal closeCornerRadius = 4.0;
    static constexpr qreal closePadding = 8.0;

    // Without a title the accept button is the arrow, announced by `acceptLabel`.
    bool acceptShowsArrow() const { return !actionTitle.has_value(); }
    QString acceptAccessibleName() const { return actionTitle ? *actionTitle : acceptLabel; }
    qreal closeBackdropOpacity() const { return isHoveringDismiss ? 0.9 : 0.6; }
    // Read from the current palette and token set each time.
    QColor closeGlyphColour() const;
    QColor closeBackdropColour() const;
    static QColor iconCircleColour();
    static QColor iconColour();
    static QColor eyebrowColour();
    static QColor titleColour();
    static VenkalBackgroundStyle background();

    void pointerEnteredDismiss() { isHoveringDismiss = true; }
    void pointerLeftDismiss() { isHoveringDismiss = false; }
    void runAccept() const;
    void runDismiss() const;
};

}  // namespace venkal
