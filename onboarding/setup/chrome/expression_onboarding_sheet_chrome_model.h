#pragma once

#include "app/shell/tarvo_appearance_mode.h"
#include "onboarding/setup/expression_onboarding_sheet_model.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace venkal {

// Which of the three palettes an appearance draws with.
enum class ExpressionOnboardingPaletteFamily { light, dark, creative };
ExpressionOnboardingPaletteFamily expressionOnboardingPaletteFamily(TarvoAppearanceMode mode);

// The top bar's position pill: the counter "P / T" and one capsule per step of the order.
struct ExpressionOnboardingProgressPill {
    enum class Segment { done, current, ahead };

    qint64 position = 1;
    qint64 total = ExpressionOnboardingSheetModel::totalSteps;

    static ExpressionOnboardingProgressPill of(ExpressionOnboardingSheetModel::Step step);
    // Shown from the second step on.
    static bool isShown(ExpressionOnboardingSheetModel::Step step);

    QString counter() const;
    Segment segment(int offset) const;
    qreal segmentWidth(int offset) const { return segment(offset) == Segment::current ? 22.0 : 14.0; }

    static constexpr qreal segmentHeight = 7.0;
    static constexpr qreal segmentSpacing = 4.0;
    static constexpr qreal counterSpacing = 10.0;
    static constexpr qreal horizontalPadding = 10.0;
    static constexpr qreal verticalPadding = 8.0;
    static constexpr qreal counterPixelSize = 11.5;
};

// The dots under the first step's start button: the active one wide.
struct ExpressionOnboardingStepDots {
    int activeOffset = 0;
    int count = int(ExpressionOnboardingSheetModel::totalSteps);

    static ExpressionOnboardingStepDots of(ExpressionOnboardingSheetModel::Step step);
    qreal width(int offset) const { return offset == activeOffset ? 24.0 : 8.0; }
    static constexpr qreal height = 8.0;
    static constexpr qreal spacing = 12.0;
};

// The brand mark's candidate lists, tried in order at the mark's fixed size; the
// application's own icon after them.
QList<QStringList> expressionOnboardingBrandCandidates(ExpressionOnboardingPaletteFamily family);

// The colours of the wide primary button by its enablement.
struct ExpressionOnboardingWideButtonLook {
    QColor foreground;
    QColor fill;
    QColor ring;

    struct Colours {
        QColor primaryActionForeground;
        QColor primaryActionBackground;
        QColor textTertiary;
        QColor fillDefault;
        QColor outline;
    };
    static ExpressionOnboardingWideButtonLook of(bool enabled, const Colours& colours);

    static constexpr qreal maximumWidth = 520.0;
    static constexpr qreal height = 48.0;
    static constexpr qreal cornerRadius = 4.0;
    static constexpr qreal titlePixelSize = 14.0;
    static constexpr qreal symbolPixelSize = 16.0;
    static constexpr qreal minimumTitleScale = 0.72;
};

// The card's outline and shadow around the steps, by palette family.
struct ExpressionOnboardingCardLook {
    bool hasOutline = false;
    bool hasShadow = false;
    qreal shadowRadius = 0;
    qreal shadowOffset = 0;

    static ExpressionOnboardingCardLook of(ExpressionOnboardingPaletteFamily family);
    static constexpr qreal cornerRadius = 12.0;
};

// The sheet's measures.
struct ExpressionOnboardingSheetLayout {
    static constexpr int minimumWidth = 980;
    static constexpr int idealWidth = 1060;
    static constexpr int minimumHeight = 680;
    static constexpr int idealHeight = 720;
    static constexpr int topBarHeight = 34;
    static constexpr int topBarSidePadding = 18;
    static constexpr int topBarTopPadding = 10;
    static constexpr int bannerSidePadding = 24;
    static constexpr int bannerBottomPadding = 4;
    static constexpr int viewportSidePadding = 36;
    static constexpr int viewportTopPadding = 8;
    static constexpr int viewportBottomPadding = 18;
    static constexpr int pageLogoSide = 52;
};

} // namespace venkal
