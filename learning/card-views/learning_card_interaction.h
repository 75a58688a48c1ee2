#pragma once

#include <chrono>
#include <optional>
#include <set>

namespace venkal {

// Instants of the monotonic clock the card HUD passes in; nothing here reads a clock.
using LearningCardInstant = std::chrono::steady_clock::time_point;

// The toast's pausable countdown.
struct LearningCardToastTimer {
    // Seconds of display still left; never negative after an operation here.
    double remaining = 12.0;
    // When the countdown last resumed; absent while it is paused.
    std::optional<LearningCardInstant> runningSince;

    // Seconds since the countdown resumed (0 while paused).
    double elapsed(LearningCardInstant now) const;
    // What is left at `now`, never below 0.
    double remainingAt(LearningCardInstant now) const;
    // Keeps what is left at `now` and stops; nothing when already paused.
    void pause(LearningCardInstant now);
    // Starts from `now`; false, and nothing changes, when it already runs. What is left is not
    // looked at: a countdown with nothing left can be resumed (and collapses at once).
    bool resume(LearningCardInstant now);

    bool operator==(const LearningCardToastTimer&) const = default;
};

// Whether a card is on screen: a toast nobody engaged with, or one whose details the user
// toggled at least once.
enum class LearningCardInteractionState { hidden, ambient, interactive };

// Why the countdown is held; `reading`: a text of the card is being read aloud, or waits for
// the voices to be read with.
enum class LearningCardPauseReason { hover, keyboardFocus, expanded, suspended, reading };

// The toast's visibility, what holds its countdown, and the countdown. Whenever the card is
// hidden or anything holds it, the countdown is not running.
struct LearningCardInteraction {
    static constexpr double toastSeconds = 12.0;

    LearningCardInteractionState state = LearningCardInteractionState::hidden;
    std::set<LearningCardPauseReason> pauseReasons;
    LearningCardToastTimer timer;

    // The value of a fresh presentation (or of a pending card opened again): ambient, nothing
    // holding it, the full time, running from `now`.
    static LearningCardInteraction presented(LearningCardInstant now);

    // Hidden, nothing holding it, the countdown stopped with what it had left.
    void hide(LearningCardInstant now);
    // Adds or drops a reason, then holds or runs the countdown; nothing on a hidden card.
    void setPaused(bool paused, LearningCardPauseReason reason, LearningCardInstant now);
    // The details toggled: interactive from then on (even when nothing was expanded), and the
    // `expanded` reason follows the flag; nothing on a hidden card.
    void requestDetails(bool expanded, LearningCardInstant now);

    bool operator==(const LearningCardInteraction&) const = default;

private:
    void applyPauseReasons(LearningCardInstant now);
};

} // namespace venkal
