#pragma once

#include "dictation/hotkeys/modifier_key_state.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace venkal {

class DesktopHotkeyCenter;
class ExpressionWritebackInteractionRevisionTracker;
class InteractionAnchorMonitors;
class KeyboardMap;

// Where the user's raw key and button events go, in the order the desktop saw them: the
// modifier state, the shortcut center's gestures and the interaction monitors. Presses are
// counted by the revision tracker on the input thread (`countPress`) before the GUI thread
// handles them (`handleKey`, `handleButton`). Keys are never logged nor kept beyond the set
// of held keys.
class RawInputIntake : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        ExpressionWritebackInteractionRevisionTracker* tracker = nullptr;
        KeyboardMap* keyboard = nullptr;
        // Monotonic milliseconds, for the dates of server times.
        std::function<quint64()> monotonicMilliseconds;
        std::function<QDateTime()> now;
    };

    explicit RawInputIntake(Dependencies dependencies, QObject* parent = nullptr);

    // The consumers may come and go; a gone one is skipped. GUI thread.
    void setCenter(DesktopHotkeyCenter* center);
    void setMonitors(InteractionAnchorMonitors* monitors);

    // Input thread: the revision of a press (0 when there is no tracker).
    quint64 countPress() const;

    // GUI thread. `receivedAtNs` is when the input thread read the key (monotonic nanoseconds,
    // 0 when unknown): a modifier tap is timed from then, not from when this thread got to it.
    void handleKey(quint32 keycode, bool pressed, quint32 serverTime, quint64 revision, quint64 receivedAtNs = 0);
    void handleButton(bool pressed, quint32 serverTime, quint64 revision);

    // The application's key code (ANSI position) of a desktop keycode, through what the key
    // types in the current layout.
    std::optional<quint32> keyCodeForKeycode(quint32 keycode) const;

    const ModifierKeyState& modifierState() const { return m_modifiers; }
    ModifierKeyState& modifierState() { return m_modifiers; }

private:
    QDateTime observedDate(quint32 serverTime) const;
    void markHandled(quint64 revision) const;

    Dependencies m_dependencies;
    QPointer<DesktopHotkeyCenter> m_center;
    QPointer<InteractionAnchorMonitors> m_monitors;
    ModifierKeyState m_modifiers;
};

} // namespace venkal
