#pragma once

#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The caller's side of the note: its take-over flag (owned by the caller, set by the note)
// and the two selection reports.
struct VenkalOnboardingSampleNoteBinding {
    std::function<bool()> hasUserInteracted;
    std::function<void(bool)> setHasUserInteracted;
    // The text the user selected.
    std::function<void(const QString&)> onSelectionChange;
    // The text the loop (or a frozen picture) selected.
    std::function<void(const QString&)> onProgrammaticSelectionChange;
};

// The read-only sample note that shows, on its own, the gesture the smart-actions demo asks
// for: every 10 s a pointer sweeps across it while its sentence becomes selected, the whole
// sentence stays selected for 6 s, then both vanish. The first click or key press in it takes
// it over for good; from then on the selection is the user's. Computed from the time since
// the loop began, not from counted ticks.
struct VenkalOnboardingSampleNote {
    // Inputs.
    QString text;
    // A still picture: this fraction (0 to 1) of the sentence selected, no loop.
    std::optional<double> frozenSelection;

    // View state.
    // Leading characters (grapheme clusters) shown selected.
    qsizetype selectedCharacters = 0;
    // The pointer along its sweep: 0 at the start, 1 at the end.
    double cursorProgress = 0.0;
    bool isCursorVisible = false;
    // When the running loop began, in seconds; none while no loop runs.
    std::optional<double> cycleStart;

    static constexpr double cycleSeconds = 10.0;
    static constexpr double sweepFrom = 1.0;
    static constexpr double holdFrom = 2.5;
    static constexpr double clearFrom = 8.5;
    static constexpr int tickMs = 33;
    static constexpr double takeOverFadeSeconds = 0.2;
    // Layout, in logical pixels.
    static constexpr qreal textHeight = 44;
    static constexpr qreal padding = 16;
    static constexpr qreal radius = 12;
    static constexpr qreal textSize = 14;
    static constexpr qreal cursorSize = 15;
    static constexpr qreal cursorTravelX = 240;
    static constexpr qreal cursorTravelY = 34;

    // On every appearance: a frozen fraction sets its still picture; otherwise a loop starts
    // unless the user took over, motion is reduced, or one already runs (never restarted).
    void startCycleIfNeeded(double now, bool hasUserInteracted, bool reduceMotion);
    // Every tick, at `now` seconds.
    void advance(double now, bool hasUserInteracted);
    // The first click or key press in the note: ends the loop, once. Says whether it took
    // over (the caller then sets its flag).
    bool takeOver(bool hasUserInteracted);

    // The selection the note applies now, in UTF-16 units from the start; none once the
    // user took over.
    std::optional<qsizetype> programmaticSelectionLength(bool hasUserInteracted) const;
    // The pointer's offset from the note's top-left corner.
    QPointF cursorOffset() const;
};

} // namespace venkal
