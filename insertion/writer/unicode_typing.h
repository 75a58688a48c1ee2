#pragma once

#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace venkal {

class FocusTargetSearch;
class TypingRun;
class FocusWorkspace;
class SyntheticKeyboard;

// The text cut into the pieces typed one after another: a piece closes as soon as it holds 20
// or more UTF-16 units, so a surrogate pair is never split and a piece holds at most 21.
std::vector<QString> unicodeTypingSegments(const QString& text);

// Types the text piece by piece on the calling thread, pausing 3 ms after each piece. A piece
// that fails does not stop the rest; true only when every piece was typed. The keyboard
// releases every key it pressed and restores its keymap on every path. Blocks: never on the
// GUI thread. `eachPiece`, where given, runs each piece's typing and answers whether it ran:
// a piece it refuses stops the rest (false).
bool typeUnicode(SyntheticKeyboard& keyboard, const QString& text,
    const std::function<void(std::chrono::milliseconds)>& pause = {},
    const std::function<bool(const std::function<void()>& typePiece)>& eachPiece = {});

// How a typing that watches its window went: the UTF-16 units of the text posted, from its
// start, whether every piece was typed, and whether it stopped because the keyboard focus left
// the window it began in (what was typed until then stays; nothing more goes anywhere).
struct TypingReport {
    qsizetype typedUnits = 0;
    bool complete = false;
    bool focusLeft = false;
    // Stopped before the end because the person asked (Escape).
    bool stopped = false;
    // Ended unfinished because the focused client stopped answering: the rest was not typed
    // into it, since keys mapped anew under it would be read as other characters.
    bool clientUnresponsive = false;
    // Stopped before the end because the person held keys of their own (a modifier would turn
    // the rest into shortcuts), or changed the layout or group (the rest would be other
    // characters).
    bool keyboardInUse = false;
    bool layoutChanged = false;
    // Stopped by another layout loaded while a piece's keys went out: the units after
    // typedUnits that went out after the change, and may have come out as other characters.
    qsizetype uncertainUnits = 0;
    // Not begun: a dead key or Compose of the person's waited for its next key, which the text
    // would have been.
    bool composePending = false;

    bool operator==(const TypingReport&) const = default;
};

// Types as typeUnicode does, but asks `focusHolds` before every piece (the first one too) and
// stops at the first no: a long text typed at a few thousand characters a second must not go
// on into the window the person switched to. With a run, counts each piece there and stops
// once the person asked. Blocks: never on the GUI thread.
TypingReport typeUnicodeWhileFocusHolds(SyntheticKeyboard& keyboard, const QString& text, const std::function<bool()>& focusHolds,
    const std::function<void(std::chrono::milliseconds)>& pause = {}, TypingRun* run = nullptr);

// The same on a worker thread of its own, registered with TypingRuns for the while, so that a
// long typing shows its progress and Escape stops it. `fieldHolds`, where given, is asked on
// the GUI thread every `fieldCheckInterval` while the keys go out (another field of the same
// window has no window of its own to tell it by): its first no stops the typing as the window
// check does. GUI thread.
inline constexpr std::chrono::milliseconds fieldCheckInterval { 200 };
QCoro::Task<TypingReport> typeUnicodeOnWorker(std::shared_ptr<SyntheticKeyboard> keyboard, QString text,
    std::function<bool()> focusHolds, std::function<bool()> fieldHolds = {});

// The check for `fieldHolds`: the frontmost application's focused element, read now, is the one
// focused when the check was made; holds while another application has the focus or it cannot
// be read (the window check tells those). Empty where the frontmost application shows no focused
// element at the start. GUI thread; both outlive the check.
std::function<bool()> focusedElementHolds(FocusTargetSearch& search, FocusWorkspace& workspace);

// The check for typeUnicodeWhileFocusHolds: the window frontmost now (read through the
// workspace, from any thread) must be the one frontmost when it was made; where the desktop
// names no window, the application must be. Holds when neither can be read at the start.
std::function<bool()> frontmostWindowHolds(const std::shared_ptr<FocusWorkspace>& workspace);

// A refusal or failure of the typing outside the writeback; the last four: the keys stopped
// when another window came forward (what was typed stays), a text with a line break refused
// for a terminal, where each typed line break would run a command, the person's stop, and the
// field's program that stopped answering while it was typed to.
enum class TextInjectorError {
    accessibilityDenied,
    pasteboardWriteFailed,
    keyboardEventUnavailable,
    focusLeft,
    terminalLineBreak,
    stopped,
    clientUnresponsive,
};
QString rawText(TextInjectorError error);

// Typing outside the writeback: the fallback panel's re-insert waits until another
// application has the keyboard and types the result there. GUI thread; the keys themselves
// are posted from a worker thread.
class UnicodeTypingWriter {
public:
    struct Dependencies {
        FocusTargetSearch* search = nullptr;
        FocusWorkspace* workspace = nullptr;
        std::shared_ptr<SyntheticKeyboard> keyboard;
        std::shared_ptr<InputTransportTransactionCoordinator> inputTransport;
        // Monotonic nanoseconds; CLOCK_MONOTONIC when empty.
        std::function<uint64_t()> uptime;
        // Sleeps on the GUI thread's event loop; a real timer when empty.
        std::function<QCoro::Task<void>(int milliseconds)> sleep;
        // Gives the keyboard back from our own panel; releaseVenkalKeyFocusIfPossible when empty.
        std::function<bool()> releaseKeyFocus;
        // How long typing waits for another delivery's keys to finish.
        std::chrono::milliseconds leaseWait { 3000 };
    };

    explicit UnicodeTypingWriter(Dependencies dependencies);

    // True once the frontmost application is another one whose focus is its own (or cannot be
    // told); polls every 20 ms until the time-out, checking at least once.
    QCoro::Task<bool> awaitExternalKeyboardFocus(int timeoutMilliseconds, CancellationToken cancellation = {});

    // Types the text into the frontmost other application's focused field. Refuses, before a
    // key is posted, anything but a trusted, non-secure, ordinary field of another
    // application holding its own focus. Waits for the keyboard behind any other delivery.
    // The text is cleaned as every road cleans it (a terminal gets a space for a tab, and no line break
    // at all); the keys stop once another window comes forward or another field takes the focus.
    QCoro::Task<Result<Done, TextInjectorError>> simulateTyping(QString text);

private:
    uint64_t now() const;
    Dependencies m_dependencies;
};

} // namespace venkal
