#pragma once

#include "app/shortcuts/hotkey_center.h"
#include "dictation/hotkeys/modifier_gesture_recognizer.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace venkal {

class GlobalKeyGrabs;
class KeyboardMap;

// The shortcut center of the desktop. Ordinary shortcuts are key grabs on the whole desktop
// (every Caps Lock and Num Lock variant); double taps and modifier chords are recognized from
// the raw keyboard events that the input intake hands over (`handleModifierGestureEvent`).
// A stored shortcut names its key by ANSI position; the grab uses whichever key types that
// position's keysym in the current layout, and every grab is made again when the layout
// changes. Actions run on the GUI thread a loop turn after the press, in press order.
//
// Failures are warnings of "venkal.hotkeys"; a registration pass repeats after every
// settings, workspace, account or permission change, so each failing combination is reported
// once, until it registers again.
class DesktopHotkeyCenter final : public QObject, public HotkeyCenter {
    Q_OBJECT

public:
    struct Dependencies {
        // The desktop's key grabs; their connection error stands for a missing display.
        GlobalKeyGrabs* grabs = nullptr;
        KeyboardMap* keyboard = nullptr;
        // Whether raw keyboard events can be observed (XInput2 2.1 or later).
        std::function<bool()> rawKeyboardEventsAvailable;
        // Whether the desktop lets us observe the keyboard at all. X11 always does; only a
        // test's stand-in refuses.
        std::function<bool()> keyboardObservationPermitted;
        // A password field has the focus: gestures are off.
        std::function<bool()> isSecureInputEnabled;
        // Hands over now what the raw input read before the call (none: nothing to settle).
        std::function<void()> settleRawInput;
        // Monotonic; the process's steady clock when none.
        ModifierGestureRecognizer::Clock clock;
    };

    explicit DesktopHotkeyCenter(Dependencies dependencies, QObject* parent = nullptr);
    ~DesktopHotkeyCenter() override;

    void clearAll(bool preservingModifierGestureMonitors) override;
    void rebuildModifierGestureMonitors() override;
    Result<quint32, HotkeyRegistrationFailure> registerHotkey(const Hotkey& hotkey,
        std::function<bool()> activatesOnSingleModifierTap, std::function<void()> action) override;
    void setOnModifierDoubleTapPostActivationTapSuppressed(std::function<void(quint32 modifierMask)> callback) override;
    std::optional<quint32> registerTransientHotkey(quint32 keyCode, quint32 modifiers, std::function<void()> action) override;
    void removeTransientHotkey(quint32 identifier) override;
    void setOnPersonPress(std::function<void(const PersonPress&)> callback) override;
    void settlePersonPresses() override;
    std::optional<quint32> actionPressTime() const override { return m_actionPressTime; }

    // Whether the gesture monitors are installed: only then does the intake feed gestures.
    bool modifierGestureMonitorsInstalled() const { return m_monitorsInstalled; }
    // One keyboard change, in the order the desktop saw them.
    void handleModifierGestureEvent(const ModifierGestureEvent& event);

    // Whether a press of this key (desktop keycode) with these application modifiers went to
    // one of our grabs; such a press is ours, not a key the user typed elsewhere.
    bool isGrabbedPress(quint32 keycode, quint32 modifiers) const;
    // One press of the person's the intake read (not a grabbed one, not a modifier key).
    void handlePersonPress(const PersonPress& press);

    // The desktop key and modifiers a stored shortcut is grabbed as; none when no key of the
    // layout (nor the ANSI position) gives it.
    std::optional<quint32> desktopKeycode(quint32 ansiKeyCode) const;
    quint32 desktopModifiers(quint32 modifiers) const;

private:
    struct KeyRegistration {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        quint32 desktopKeycode = 0;
        quint32 desktopModifiers = 0;
        quint32 lockModifiers = 0; // as grabbed
        bool grabbed = false;
        bool transient = false;
        std::function<void()> action;
    };

    quint32 takeIdentifier();
    std::optional<HotkeyRegistrationFailure> installHandlerIfNeeded();
    std::optional<HotkeyRegistrationFailure> installModifierGestureMonitorsIfNeeded();
    // Translates and grabs; answers the desktop's error code on failure.
    std::optional<qint32> grabRegistration(KeyRegistration& registration);
    void ungrabRegistration(KeyRegistration& registration);
    void releaseParkedGrabs();
    void keyPressed(quint32 keycode, quint32 modifiers, quint32 serverTime);
    // While a recorder records: a chord pressed that another program holds is said to it.
    void tellRecordingWhetherAnotherProgramHolds(quint32 keycode, quint32 modifiers);
    void keyboardMapChanged();
    quint32 lockModifiers() const;
    quint32 relevantModifiers() const;
    // `pressTime`: the desktop's time of the press the action answers (0: not known).
    void schedule(std::function<void()> action, quint32 pressTime = 0);
    // `key` names the failing registration; its line is logged only the first time.
    void reportFailure(const QString& key, const QString& line);
    void forgetFailure(const QString& key);

    Dependencies m_dependencies;
    ModifierGestureRecognizer m_recognizer;
    std::map<quint32, KeyRegistration> m_keys; // by identifier
    // Grabs of the registrations the last registration pass cleared, until the pass is over.
    std::vector<KeyRegistration> m_parkedGrabs;
    bool m_parkedReleaseScheduled = false;
    quint32 m_lastIdentifier = 0;
    bool m_handlerInstalled = false;
    bool m_monitorsInstalled = false;
    QSet<QString> m_reportedFailures;
    std::function<void(const PersonPress&)> m_personPress;
    // The time of the gesture event the recognizer handles now, and of the press whose action runs.
    quint32 m_gestureTime = 0;
    std::optional<quint32> m_actionPressTime;
};

} // namespace venkal
