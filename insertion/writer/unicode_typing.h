#pragma once

#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "platform/system/cancellation_token.h"
#include "platform/system/result.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace venkal {

class FocusTargetSearch;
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

enum class TextInjectorError { accessibilityDenied, pasteboardWriteFailed, keyboardEventUnavailable };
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
    QCoro::Task<Result<Done, TextInjectorError>> simulateTyping(QString text);

private:
    uint64_t now() const;
    Dependencies m_dependencies;
};

} // namespace venkal
