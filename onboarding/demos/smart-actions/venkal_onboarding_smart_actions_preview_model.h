#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// A card that acts out, in miniature, the smart-actions panel on selected text: the action
// chips appear, the first gets picked, its result shows with a check mark, then the card fades
// and the play starts over. Its 10 s timeline shares its 2.5 s and 8.5 s boundaries with the
// sample note's selection loop.
struct VenkalOnboardingSmartActionsPreview {
    struct Beat {
        enum class Kind { panel, waiting, result, closing };
        Kind kind = Kind::waiting;
        // The panel only: the first action has been picked.
        bool picked = false;
        bool operator==(const Beat&) const = default;
    };

    // Inputs, in declared order.
    QStringList actions;
    // The line under the chips in every beat but the result.
    QString targetLabel;
    QString result;
    // The one moment drawn, without motion; absent, the card plays.
    std::optional<double> frozenElapsed;

    static constexpr double cycleSeconds = 10.0;
    static constexpr double panelFrom = 2.5;
    static constexpr double pickedFrom = 3.3;
    static constexpr double resultFrom = 4.5;
    static constexpr double closingFrom = 8.5;
    static constexpr double fadeSeconds = 0.3;
    static constexpr double beatSeconds = 0.25;
    // Layout, in logical pixels.
    static constexpr qreal spacing = 12;
    static constexpr qreal chipSpacing = 8;
    static constexpr qreal chipPaddingX = 8;
    static constexpr qreal chipPaddingY = 4;
    static constexpr qreal chipRadius = 4;
    static constexpr qreal lineHeight = 44;
    static constexpr qreal checkSpacing = 8;
    static constexpr qreal checkSize = 12;
    static constexpr qreal padding = 16;
    static constexpr qreal radius = 12;
    static constexpr int resultLines = 2;

    // The beat at `seconds` into the timeline (negative before it starts); the result, always,
    // under reduced motion.
    static Beat beat(double seconds, bool reduceMotion);
    static bool isVisible(const Beat& beat) { return beat.kind == Beat::Kind::panel || beat.kind == Beat::Kind::result; }
    // Whether chip `position` is drawn in the brand colour.
    static bool isHighlighted(const Beat& beat, qsizetype position);
    // Whether the result line shows, in place of the target label.
    static bool showsResult(const Beat& beat) { return beat.kind == Beat::Kind::result; }
};

} // namespace venkal
