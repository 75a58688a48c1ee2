#pragma once

#include "app/shortcuts/hotkey.h"

#include <functional>

namespace venkal {

// While a shortcut recorder records, a global shortcut the person presses is the chord they are
// recording, not a request: the desktop's grab takes such a press before the recorder's window
// sees it, so the hotkey center hands it to the recording instead of starting what it starts
// (the recorder then says who holds it). One recording at a time; GUI thread.
class HotkeyCaptureRoute {
public:
    using Receiver = std::function<void(const Hotkey& pressed)>;

    // `owner` is the recording; a later open replaces an earlier one.
    static void open(const void* owner, Receiver receiver);
    // Only the owner that opened it closes it.
    static void close(const void* owner);
    static bool isOpen();
    // Hands the press to the open recording; false when none records.
    static bool deliver(const Hotkey& pressed);
};

} // namespace venkal
