#pragma once

#include "platform/system/tasks/result.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace venkal {

// The held keys a chord may need, by meaning; the desktop's layout says which keys they are.
enum class SyntheticModifier { control, shift, alt, super };

enum class SyntheticKeyError {
    // No display, or it has no way to post synthetic keys.
    unavailable,
    // The display refused an event (a keycode it does not have).
    postFailed,
    // The layout has no key for the modifier or character asked for.
    keyUnavailable,
    // A character needed a spare keycode and the keyboard has none, or the remapping did not
    // reach the display in time (or could not be recorded first).
    remapFailed,
    // Keys of the person (Shift, Ctrl, Alt, AltGr, a group key, or any other key) stayed down
    // past the wait: keys typed now would come out as other characters or as shortcuts, or
    // release the person's key.
    modifiersHeld,
    // The process was asked to end while it typed: the rest is not typed.
    interrupted,
    // Within a typing run, the keyboard focus is no longer on the window it was on when the
    // run began: nothing more of the run is typed.
    focusMoved,
    // The focused client, asked whether it has handled the keys typed so far, did not answer
    // in time: keys mapped anew under it would be read as other characters, so nothing more is
    // typed.
    clientUnresponsive,
    // Within a typing run, the person holds the key that stops it: its grab has the keyboard
    // while the key is down, so keys posted then would reach no window. Nothing more of the run
    // is typed.
    stopKeyDown,
    // The layout or the locked group changed while typing (another layout loaded, the person's
    // group switch): the keys chosen for the text would type other characters, so nothing more
    // is typed.
    keymapChanged,
    // The last key the person pressed was a dead key or Compose: the focused client waits for
    // the key that finishes the sequence, and the typed text would finish it (another
    // character, or none at all). Nothing is typed until the person presses another key.
    composePending,
};

// Keys posted into whatever window has the keyboard focus, as Venkal's own input (each event
// is announced to the raw input stream first, so it never counts as the user's). Key codes
// are the desktop's own (XKB keycodes on X11). Safe to call from any thread; calls are
// serialised. Typing blocks while it waits for keymap changes: keep it off the GUI thread.
class SyntheticKeyboard {
public:
    virtual ~SyntheticKeyboard();

    // The lowest key code that holds `modifier` in the current layout.
    virtual std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier modifier) = 0;

    // Posts one key event.
    virtual Result<Done, SyntheticKeyError> postKey(std::uint16_t keyCode, bool press) = 0;

    // Types `text` character by character: characters of the current layout by key and
    // level, the others through spare keycodes remapped for the while. Every key pressed is
    // released, on every path, and every remapping undone once the target has what was typed
    // through it (off the caller's thread, without the caller waiting for it). Stops at the first failure; a
    // character that no key can give fails with keyUnavailable before anything is typed.
    // Waits (briefly) for the person's keys to come up before it types, and again right before
    // each part's keys; while they stay down it types nothing more (modifiersHeld), so the
    // person's keys are never pressed over or released by it.
    virtual Result<Done, SyntheticKeyError> typeText(const QString& text) = 0;

    // typeText, telling how many of the text's UTF-16 units went out (the keys of a part stopped
    // on the way never did): all of them when it succeeds.
    virtual Result<Done, SyntheticKeyError> typeTextCounted(const QString& text, qsizetype& typedUnits)
    {
        Result<Done, SyntheticKeyError> typed = typeText(text);
        typedUnits = typed ? text.size() : 0;
        return typed;
    }
    // After a typeTextCounted stopped by another layout: how many units after the counted ones
    // went out after the change, and may have come out as other characters.
    virtual qsizetype uncertainUnitsOfLastTyping() { return 0; }

    // One text typed in pieces (typeText per piece) between these two calls: a remapping made
    // for one piece stays for the next, and the last one is undone after its hold without the
    // caller waiting for it. The window holding the keyboard focus as the outermost run begins
    // is the run's: where the keyboard can tell, no key of the run goes out once another window
    // has the focus (focusMoved), checked with the keys so that none reaches the other window.
    // Runs nest; every begin needs its end.
    virtual void beginTypingRun() { }
    virtual void endTypingRun() { }
    // The whole text the open run is about to type, piece after piece: a keyboard that remaps
    // keys for characters its layout lacks maps them for as much of it at once as it can.
    virtual void expectRunText(const QString&) { }
    // The key that stops the open run, asked with each piece's keys: a stored key code (the
    // position on a US keyboard, 53 for Escape), or none while nothing grabs it. Once a grab of
    // that key took the keyboard (the key is down), whatever is posted goes to the grab, not to
    // the run's window: where the keyboard can tell, no key of a piece goes out while a key that
    // types it is down (stopKeyDown), checked with the keys as the focus is. Cleared when the
    // outermost run ends.
    virtual void setRunStopKey(std::function<std::optional<std::uint32_t>()>) { }
    // Whether another client holds the keyboard grabbed right now (a popup's or a screenshot
    // tool's grab): every key posted while it lasts goes to that client, not to the focused
    // window. False where the keyboard cannot tell.
    virtual bool keyboardGrabbedElsewhere() { return false; }
};

// Holds a typing run of `keyboard` for its scope.
class SyntheticTypingRun {
public:
    explicit SyntheticTypingRun(SyntheticKeyboard& keyboard, const QString& text = {}) : m_keyboard(keyboard)
    {
        m_keyboard.beginTypingRun();
        if (!text.isEmpty())
            m_keyboard.expectRunText(text);
    }
    ~SyntheticTypingRun() { m_keyboard.endTypingRun(); }
    SyntheticTypingRun(const SyntheticTypingRun&) = delete;
    SyntheticTypingRun& operator=(const SyntheticTypingRun&) = delete;

private:
    SyntheticKeyboard& m_keyboard;
};

// A key with held keys around it: the held keys go down in order, then the key goes down
// and up, then the held keys come up in reverse order, `interval` apart.
struct SyntheticChord {
    std::vector<std::uint16_t> heldKeyCodes;
    std::uint16_t keyCode = 0;
    std::chrono::milliseconds interval{0};
    // Runs on the calling thread just before the key goes down.
    std::function<void()> beforeKeyDown;
};

// Presses a chord on the calling thread. Whatever happens (a refused event included), every
// key that went down comes up again before this returns.
Result<Done, SyntheticKeyError> pressSyntheticChord(SyntheticKeyboard& keyboard, const SyntheticChord& chord);

// Releases, when it ends, every key it saw go down and not come up, in reverse order.
class SyntheticKeyGuard {
public:
    explicit SyntheticKeyGuard(SyntheticKeyboard& keyboard) : m_keyboard(keyboard) { }
    ~SyntheticKeyGuard();
    SyntheticKeyGuard(const SyntheticKeyGuard&) = delete;
    SyntheticKeyGuard& operator=(const SyntheticKeyGuard&) = delete;

    Result<Done, SyntheticKeyError> press(std::uint16_t keyCode);
    Result<Done, SyntheticKeyError> release(std::uint16_t keyCode);
    // Releases every key still down, the last pressed first; the first failure is answered
    // but every release is tried.
    Result<Done, SyntheticKeyError> releaseAll();

private:
    SyntheticKeyboard& m_keyboard;
    std::vector<std::uint16_t> m_down;
};

} // namespace venkal
