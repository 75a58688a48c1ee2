#pragma once

#include "dictation/hotkeys/modifier_chord_gesture_tracker.h"
#include "dictation/hotkeys/modifier_double_tap_post_activation_gate.h"
#include "dictation/hotkeys/modifier_gesture_event.h"

#include <QHash>
#include <QSet>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace venkal {

// Turns the keyboard's modifier changes into double taps of one modifier and chords of
// modifiers alone, and hands the actions of a recognized gesture to `schedule` (the center
// runs them a loop turn later). It holds no desktop resources: the desktop center feeds it
// events in the order they happened; tests feed it by hand with a clock of their own.
//
// Timing reads the monotonic clock, never the wall clock: a wall clock stepped back would
// make two taps seconds apart look like a double tap.
class ModifierGestureRecognizer {
public:
    using Clock = std::function<std::chrono::nanoseconds()>;
    using Schedule = std::function<void(std::function<void()>)>;

    static constexpr std::chrono::milliseconds doubleTapInterval { 450 };

    // The steady clock of the process (CLOCK_MONOTONIC).
    static std::chrono::nanoseconds monotonicNow();

    explicit ModifierGestureRecognizer(Schedule schedule, Clock clock = &ModifierGestureRecognizer::monotonicNow);

    // Secure input on (a password field focused): every event is dropped and half-done
    // gestures are forgotten. Read per event; none means never.
    void setSecureInputQuery(std::function<bool()> query) { m_secureInput = std::move(query); }
    // Drops the keys that are no longer down from the held set, for a release that was never
    // seen. Called only when some key is held and a modifier changed.
    void setHeldKeyRepair(std::function<void(QSet<quint32>& held)> repair) { m_repairHeldKeys = std::move(repair); }
    void setOnPostActivationTapSuppressed(std::function<void(quint32)> callback)
    {
        m_onPostActivationTapSuppressed = std::move(callback);
    }

    // Registrations. Several double taps may share a modifier; a chord mask holds one action,
    // the last one given.
    void addDoubleTap(quint32 identifier, quint32 modifier, std::function<bool()> activatesOnSingleTap,
        std::function<void()> action);
    void setChordAction(quint32 mask, std::function<void()> action);
    bool hasDoubleTaps() const { return !m_doubleTaps.empty(); }
    bool hasChords() const { return !m_chordActions.isEmpty(); }
    const QSet<quint32>& heldNonModifierKeys() const { return m_chord.pressedNonModifierKeyCodes; }

    void handle(const ModifierGestureEvent& event);

    // Forgets every registration and all gesture state.
    void clearAll();
    // Forgets every registration and keeps what the keyboard did so far (a first tap, a tap
    // being held, the post-activation gate, the held keys): the owner registers everything
    // again after each settings, workspace, account or permission change, and a tap made just
    // before such a pass is still the first tap of a double tap.
    void clearRegistrations();
    // Forgets the gesture state (held keys included) and keeps the registrations.
    void resetGestureState();

private:
    struct DoubleTap {
        quint32 modifier = 0;
        std::function<bool()> activatesOnSingleTap;
        std::function<void()> action;
    };
    struct ModifierTap {
        quint32 modifier = 0;
        std::chrono::nanoseconds at { 0 };
    };

    void handleDoubleTapFlagsChanged(quint32 modifiers, std::chrono::nanoseconds now);
    void handleChordFlagsChanged(quint32 modifiers, std::chrono::nanoseconds now);
    bool fireDoubleTap(quint32 modifier, bool singleTap);
    void clearTapState();

    Schedule m_schedule;
    Clock m_clock;
    std::function<bool()> m_secureInput;
    std::function<void(QSet<quint32>&)> m_repairHeldKeys;
    std::function<void(quint32)> m_onPostActivationTapSuppressed;

    std::map<quint32, DoubleTap> m_doubleTaps; // by registration identifier
    QHash<quint32, std::function<void()>> m_chordActions;
    ModifierChordGestureTracker m_chord;
    ModifierDoubleTapPostActivationGate m_gate;
    std::optional<quint32> m_tapCandidate;
    bool m_tapCandidateInvalidated = false;
    std::optional<ModifierTap> m_lastModifierTap;
};

} // namespace venkal
