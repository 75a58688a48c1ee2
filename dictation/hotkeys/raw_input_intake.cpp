#include "dictation/hotkeys/raw_input_intake.h"

#include "dictation/hotkeys/desktop_hotkey_center.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "dictation/writeback/interaction_anchor_monitors.h"
#include "platform/input/keyboard_map.h"
#include "platform/linux/x11/keyboard/ansi_key_table.h"
#include "platform/system/time/monotonic_clock.h"

namespace venkal {

RawInputIntake::RawInputIntake(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    if (KeyboardMap* keyboard = m_dependencies.keyboard) {
        m_modifiers.rebuild(*keyboard);
        connect(keyboard, &KeyboardMap::changed, this, [this] { m_modifiers.rebuild(*m_dependencies.keyboard); });
    }
}

void RawInputIntake::setCenter(DesktopHotkeyCenter* center)
{
    m_center = center;
}

void RawInputIntake::setMonitors(InteractionAnchorMonitors* monitors)
{
    m_monitors = monitors;
}

std::optional<quint32> RawInputIntake::keyCodeForKeycode(quint32 keycode) const
{
    if (!m_dependencies.keyboard)
        return std::nullopt;
    return ansi_key_table::keyCodeForKeysym(m_dependencies.keyboard->keysymForKeycode(keycode));
}

quint64 RawInputIntake::countPress() const
{
    return m_dependencies.tracker ? m_dependencies.tracker->incrementRevision() : 0;
}

QDateTime RawInputIntake::observedDate(quint32 serverTime) const
{
    const QDateTime now = m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTime();
    const quint64 monotonicMs = m_dependencies.monotonicMilliseconds
        ? m_dependencies.monotonicMilliseconds()
        : MonotonicClock::uptimeNanoseconds() / 1'000'000;
    return expressionWritebackObservedDate(serverTime, now, monotonicMs);
}

void RawInputIntake::markHandled(quint64 revision) const
{
    // A press that is nobody's anchor is still handled: the write must not wait for it.
    if (m_monitors)
        m_monitors->handleGlobalPressSkipped(revision);
}

void RawInputIntake::handleKey(quint32 keycode, bool pressed, quint32 serverTime, quint64 revision, quint64 receivedAtNs)
{
    const quint32 heldBefore = m_modifiers.modifiers();
    std::optional<ModifierGestureEvent> change = m_modifiers.handleKey(keycode, pressed);
    if (change && receivedAtNs != 0) {
        const quint64 nowNs = MonotonicClock::uptimeNanoseconds();
        if (nowNs > receivedAtNs)
            change->age = std::chrono::nanoseconds(nowNs - receivedAtNs);
    }
    if (change)
        change->serverTime = serverTime;

    if (pressed) {
        const bool modifierKey = m_modifiers.role(keycode) != ModifierKeyState::Role::ordinaryKey;
        // A press that went to one of our grabs is the shortcut, and one that goes to our own
        // window belongs to the local monitor.
        const bool grabbed = m_center && m_center->isGrabbedPress(keycode, heldBefore);
        if (revision != 0) {
            InteractionAnchorMonitors* monitors = m_monitors.data();
            if (!monitors || modifierKey || grabbed || monitors->keyboardFocusIsOwnWindow())
                markHandled(revision);
            else
                monitors->handleGlobalKeyPress(keycode, observedDate(serverTime), revision);
        }
        if (m_center && !modifierKey && !grabbed) {
            constexpr quint32 escapeKeysym = 0xff1b; // XK_Escape
            const bool escape = m_dependencies.keyboard && m_dependencies.keyboard->keysymForKeycode(keycode) == escapeKeysym;
            m_center->handlePersonPress(
                { escape ? HotkeyCenter::PersonPress::Kind::escape : HotkeyCenter::PersonPress::Kind::key, serverTime });
        }
    }

    if (change && m_center)
        m_center->handleModifierGestureEvent(*change);
}

void RawInputIntake::handleButton(bool pressed, quint32 serverTime, quint64 revision)
{
    if (pressed && m_center)
        m_center->handlePersonPress({ HotkeyCenter::PersonPress::Kind::button, serverTime });
    if (!pressed || revision == 0)
        return;
    InteractionAnchorMonitors* monitors = m_monitors.data();
    if (!monitors || monitors->pointerIsOverOwnWindow())
        markHandled(revision);
    else
        monitors->handleGlobalMousePress(observedDate(serverTime), revision);
}

} // namespace venkal

#include "moc_raw_input_intake.cpp"
