#pragma once

#include "app/design/controls/buttons/venkal_button_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal {

// The bottom bar of every onboarding page: the main buttons left to right and one quiet text
// button under them. Holds no state; the flow decides every title, enablement and handler.
struct VenkalOnboardingActionBar {
    struct Action {
        QString title;
        // A symbol drawn after the title; empty for none.
        QString systemImage;
        VenkalButtonKind kind = VenkalButtonKind::filled;
        bool isEnabled = true;
        std::function<void()> perform;
    };

    QList<Action> primary;
    std::optional<Action> secondary;

    static constexpr qreal height = 112.0;
    static constexpr qreal topPadding = 16.0;
    static constexpr qreal rowSpacing = 8.0;
    static constexpr qreal buttonSpacing = 12.0;
    static constexpr qreal primarySymbolPixelSize = 12.0;
    static constexpr qreal secondarySymbolPixelSize = 10.0;

    // The least width of a primary button's label: wider for a lone button, less the
    // padding its kind draws around the label.
    static qreal minimumLabelWidth(VenkalButtonKind kind, qsizetype primaryCount);
};

// The step progress of the top bar: one capsule per step, filled up to the current one.
struct VenkalOnboardingProgressBar {
    int index = 0;
    int count = 0;

    static constexpr qreal segmentWidth = 24.0;
    static constexpr qreal segmentHeight = 4.0;
    static constexpr qreal spacing = 4.0;
    static constexpr int animationMilliseconds = 250;

    int segmentCount() const { return count > 0 ? count : 0; }
    // Up to and including the current step.
    bool isFilled(int segment) const { return segment <= index; }
    qreal width() const;
};

// The frame of every onboarding page: brand mark, step progress and optional close button on
// top, the screen's content in the middle, the action bar at the bottom.
struct VenkalOnboardingChromeModel {
    bool showsClose = false;
    QString closeLabel;
    bool usesLightArtwork = true;
    int stepIndex = 0;
    int stepCount = 0;
    std::optional<QString> stepAccessibilityLabel;
    bool scrolls = false;

    static constexpr qreal topBarHeight = 52.0;
    static constexpr qreal topBarTopPadding = 8.0;
    static constexpr qreal horizontalPadding = 24.0;
    static constexpr qreal contentVerticalPadding = 16.0;
    static constexpr qreal brandMarkSize = 22.0;
    static constexpr qreal closeButtonSize = 30.0;

    VenkalOnboardingProgressBar progressBar() const { return { stepIndex, stepCount }; }
    // The progress bar's spoken label: the given one, else "3/6" for the third of six steps.
    QString progressAccessibilityLabel() const;
    // The brand images to try, first found wins; the application's own mark after them.
    QStringList brandImageCandidates() const;
};

} // namespace venkal
