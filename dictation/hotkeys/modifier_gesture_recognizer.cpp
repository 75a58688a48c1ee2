#include "dictation/hotkeys/modifier_gesture_recognizer.h"

#include <QList>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcHotkeyCenter)

namespace venkal {

std::chrono::nanoseconds ModifierGestureRecognizer::monotonicNow()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

ModifierGestureRecognizer::ModifierGestureRecognizer(Schedule schedule, Clock clock)
    : m_schedule(std::move(schedule)), m_clock(std::move(clock))
{ }

void ModifierGestureRecognizer::addDoubleTap(quint32 identifier, quint32 modifier,
    std::function<bool()> activatesOnSingleTap, std::function<void()> action)
{
    m_doubleTaps[identifier] = { modifier, std::move(activatesOnSingleTap), std::move(action) };
}

void ModifierGestureRecognizer::setChordAction(quint32 mask, std::function<void()> action)
{
    m_chordActions.insert(mask, std::move(action));
    m_chord.registeredModifiers = QSet<quint32>(m_chordActions.keyBegin(), m_chordActions.keyEnd());
}

void ModifierGestureRecognizer::handle(const ModifierGestureEvent& event)
{
    if (m_secureInput && m_secureInput()) {
        m_chord.resetSession();
        clearTapState();
        return;
    }

    switch (event.type) {
    case ModifierGestureEvent::Type::flagsChanged: {
        if (!m_chord.pressedNonModifierKeyCodes.isEmpty() && m_repairHeldKeys)
            m_repairHeldKeys(m_chord.pressedNonModifierKeyCodes);
        const std::chrono::nanoseconds now = m_clock() - std::max(event.age, std::chrono::nanoseconds(0));
        handleDoubleTapFlagsChanged(event.modifiers, now);
        handleChordFlagsChanged(event.modifiers, now);
        return;
    }
    case ModifierGestureEvent::Type::keyDown:
        if (hasDoubleTaps()) {
            if (m_tapCandidate)
                m_tapCandidateInvalidated = true;
            m_lastModifierTap.reset();
        }
        m_chord.handleNonModifierKeyDown(event.keyCode, event.modifiers);
        return;
    case ModifierGestureEvent::Type::keyUp:
        m_chord.handleNonModifierKeyUp(event.keyCode);
        return;
    }
}

void ModifierGestureRecognizer::handleDoubleTapFlagsChanged(quint32 m, std::chrono::nanoseconds now)
{
    if (m_doubleTaps.empty())
        return;

    if (m_gate.shouldSuppress(m, now)) {
        m_tapCandidate.reset();
        m_tapCandidateInvalidated = false;
        m_lastModifierTap.reset();
        if (m != 0 && m_onPostActivationTapSuppressed)
            m_onPostActivationTapSuppressed(m);
        return;
    }

    bool isTapModifier = false;
    for (const auto& [identifier, tap] : m_doubleTaps)
        isTapModifier = isTapModifier || tap.modifier == m;
    if (m != 0 && isTapModifier) {
        if (!m_tapCandidate) {
            m_tapCandidate = m;
            m_tapCandidateInvalidated = !m_chord.pressedNonModifierKeyCodes.isEmpty();
        } else if (*m_tapCandidate != m) {
            m_tapCandidateInvalidated = true;
        }
        return;
    }
    if (!m_tapCandidate) {
        if (m != 0)
            m_lastModifierTap.reset();
        return;
    }
    if (m != 0) {
        m_tapCandidateInvalidated = true;
        return;
    }

    const quint32 candidate = *m_tapCandidate;
    if (m_tapCandidateInvalidated) {
        m_lastModifierTap.reset();
    } else if (fireDoubleTap(candidate, true)) {
        m_lastModifierTap.reset();
    } else if (m_lastModifierTap && m_lastModifierTap->modifier == candidate
        && now - m_lastModifierTap->at <= doubleTapInterval) {
        m_lastModifierTap.reset();
        if (fireDoubleTap(candidate, false))
            m_gate.arm(candidate, now + ModifierDoubleTapPostActivationGate::window);
    } else {
        m_lastModifierTap = ModifierTap { candidate, now };
    }
    m_tapCandidate.reset();
    m_tapCandidateInvalidated = false;
}

void ModifierGestureRecognizer::handleChordFlagsChanged(quint32 m, std::chrono::nanoseconds now)
{
    if (m_chordActions.isEmpty())
        return;
    const std::optional<quint32> finished = m_chord.handleFlagsChanged(m, now);
    if (!finished)
        return;
    if (const auto action = m_chordActions.constFind(*finished); action != m_chordActions.constEnd()) {
        qCDebug(lcHotkeyCenter, "modifier chord 0x%x released: its action runs", *finished);
        m_schedule(*action);
    }
}

bool ModifierGestureRecognizer::fireDoubleTap(quint32 modifier, bool singleTap)
{
    QList<std::function<void()>> actions;
    for (const auto& [identifier, tap] : m_doubleTaps) {
        if (tap.modifier != modifier)
            continue;
        if (singleTap && !(tap.activatesOnSingleTap && tap.activatesOnSingleTap()))
            continue;
        actions.append(tap.action);
    }
    if (actions.isEmpty())
        return false;
    qCDebug(lcHotkeyCenter, "%s of modifier 0x%x: %d action(s) run", singleTap ? "single tap" : "double tap", modifier,
        int(actions.size()));
    m_schedule([actions = std::move(actions)] {
        for (const auto& action : actions)
            action();
    });
    return true;
}

void ModifierGestureRecognizer::clearTapState()
{
    m_tapCandidate.reset();
    m_tapCandidateInvalidated = false;
    m_lastModifierTap.reset();
    m_gate.reset();
}

void ModifierGestureRecognizer::clearAll()
{
    clearRegistrations();
    m_chord.pressedNonModifierKeyCodes.clear();
    m_chord.resetSession();
    clearTapState();
}

void ModifierGestureRecognizer::clearRegistrations()
{
    m_doubleTaps.clear();
    m_chordActions.clear();
    m_chord.registeredModifiers.clear();
}

void ModifierGestureRecognizer::resetGestureState()
{
    m_chord.resetSession();
    m_chord.pressedNonModifierKeyCodes.clear();
    clearTapState();
}

} // namespace venkal
