#pragma once

#include "app/shortcuts/hotkey.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The configured shortcuts as rows of key caps that press themselves, one group per tick of a
// repeating timer: a chord is held down, a double tap is tapped twice. Steps on ticks, not on
// elapsed time; the widget forwards its timer and delayed steps here.
struct VenkalOnboardingKeyCaps {
    struct Cap {
        // The large text: this desktop's key name ("Ctrl", "K").
        QString symbol;
        // The small word under it (the modifier's name); none for an ordinary key.
        std::optional<QString> label;
        bool operator==(const Cap&) const = default;
    };
    struct Group {
        QList<Cap> caps;
        // Tapped one after the other (a double tap), not held together.
        bool isSequential = false;
        std::optional<QString> caption;
        bool operator==(const Group&) const = default;
    };

    // Inputs, in declared order; every user passes 0.5, 0.2 and 1.4 s.
    QList<Group> groups;
    double holdDuration = 0.5;
    double tapDuration = 0.2;
    double cycleInterval = 1.4;

    // Layout, in logical pixels.
    static constexpr qreal groupSpacing = 16;
    static constexpr qreal separatorWidth = 1;
    static constexpr qreal separatorHeight = 28;
    static constexpr qreal captionSpacing = 4;
    static constexpr qreal capSpacing = 8;
    static constexpr qreal capHeight = 52;
    static constexpr qreal capMinimumWidth = 56;
    static constexpr qreal capPadding = 8;
    static constexpr qreal capRadius = 4;
    static constexpr qreal symbolSize = 15;
    static constexpr qreal labelSize = 10;
    static constexpr qreal symbolLabelSpacing = 1;
    static constexpr qreal pressedScale = 0.96;
    static constexpr qreal pressedDrop = 1;
    // Animations of a change, in seconds.
    static constexpr double pressEase = 0.1;
    static constexpr double releaseEase = 0.16;
    static constexpr double betweenTaps = 0.12;

    // View state.
    // The group pressed last: set on every press, never cleared.
    std::optional<qsizetype> pressedGroup;
    // Positions within `pressedGroup` drawn pressed now.
    QSet<qsizetype> pressedCaps;
    // The group the next tick plays.
    qsizetype nextGroup = 0;
    // The width every cap shares, learnt from measuring; it only grows.
    std::optional<qreal> capWidth;

    // Runs `step` `delay` seconds later on the GUI thread. The widget uses single-shot timers
    // that end with it; tests run the steps by hand. Pending steps are never cancelled.
    using Schedule = std::function<void(double delay, std::function<void()> step)>;
    // The drawn state changed; the widget animates the change with an ease-out of `seconds`.
    using Changed = std::function<void(double seconds)>;

    bool isPressed(qsizetype group, qsizetype cap) const;
    // One timer tick: plays `nextGroup` and moves on, unless motion is reduced or there is
    // nothing to play.
    void tick(bool reduceMotion, const Schedule& schedule, const Changed& changed);
    // Presses group `group`: a double tap taps its first two caps, anything else holds all.
    void play(qsizetype group, const Schedule& schedule, const Changed& changed);
    // The widest padded content of the caps, measured by the widget.
    void reportCapWidth(qreal widest);
    // The frame width of a cap whose padded content is `contentWidth` wide.
    qreal capFrameWidth(qreal contentWidth) const;
    // What assistive tools read: each group's key names joined with "+", the groups with ", ".
    QString accessibilityDescription() const;
};

// The caps of a shortcut by the keys pressed on this desktop: none when it is off; a double
// tap as its key twice; otherwise one cap per modifier, Ctrl, Shift, Alt, Super (the stored
// Command, Shift, Option, Control), whatever order they were pressed in, then the key unless
// the shortcut is modifiers only.
QList<VenkalOnboardingKeyCaps::Cap> onboardingKeyCaps(const Hotkey& hotkey);

// A shortcut's group with its caption; a double tap is sequential.
VenkalOnboardingKeyCaps::Group onboardingKeyCapGroup(const Hotkey& hotkey, const QString& caption);

} // namespace venkal
