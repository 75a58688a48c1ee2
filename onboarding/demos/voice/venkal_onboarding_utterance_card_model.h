#pragma once

#include <QString>
#include <QStringList>

namespace venkal {

// A card that shows example requests one at a time and rotates through them on a timer,
// fading each out and the next in. Steps on the timer's ticks.
struct VenkalOnboardingUtteranceCard {
    // Inputs, in declared order.
    QStringList utterances;
    // The rotation timer's period, in seconds.
    double interval = 2.2;

    // View state.
    qsizetype index = 0;
    bool isVisible = true;

    static constexpr double fadeSeconds = 0.22;
    static constexpr double reducedFadeSeconds = 0.1;
    static constexpr qreal paddingX = 24;
    static constexpr qreal paddingY = 16;
    static constexpr qreal radius = 12;

    static double fadeDuration(bool reduceMotion) { return reduceMotion ? reducedFadeSeconds : fadeSeconds; }
    // A tick: with two texts or more the shown one fades out (true), and the caller calls
    // fadeFinished() once the fade is over.
    bool tick();
    // The next text, shown again (both in one change, so it fades in).
    void fadeFinished();
    // Whether the text at `position` is the opaque one.
    bool isShown(qsizetype position) const { return position == index; }
    // The text at `index`, even while it is faded out; empty outside the list.
    QString accessibilityLabel() const;
};

} // namespace venkal
