#pragma once

#include "onboarding/demos/keys/venkal_onboarding_key_caps_model.h"

#include <QList>
#include <QString>

namespace venkal {

// The card that sums up one shortcut the user has just learnt: a symbol, a title, a line of
// detail and the shortcut's keys as small chips that breathe between a dim and a full opacity.
struct VenkalOnboardingShortcutRecapCard {
    // Inputs, in declared order.
    QString systemImage;
    QString title;
    QString detail;
    QList<VenkalOnboardingKeyCaps::Cap> caps;
    // One half of a breath, dim to full or full to dim, in seconds.
    double breathPeriod = 0.8;
    // The chips' opacity at the dim end.
    double dimmest = 0.6;

    // Layout, in logical pixels.
    static constexpr qreal width = 240;
    static constexpr qreal padding = 16;
    static constexpr qreal spacing = 8;
    static constexpr qreal titleSpacing = 2;
    static constexpr qreal symbolSize = 18;
    static constexpr qreal chipSpacing = 8;
    static constexpr qreal chipMinimumWidth = 28;
    static constexpr qreal chipHeight = 24;
    static constexpr qreal chipRadius = 4;
    static constexpr qreal chipTextSize = 13;
    // A name is wider than a glyph: a chip grows to fit its key's name with this much room.
    static constexpr qreal chipPadding = 6;

    // The chip row's opacity: full once breathing has begun (and at once under reduced
    // motion), dim before.
    static double chipOpacity(bool isBreathing, double dimmest) { return isBreathing ? 1.0 : dimmest; }
    // The chip width for a key name `textWidth` wide.
    static qreal chipWidth(qreal textWidth);
    // What assistive tools read: "title. detail. " and the key names.
    QString accessibilityLabel() const;
};

} // namespace venkal
