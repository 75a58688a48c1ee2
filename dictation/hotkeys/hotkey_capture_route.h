#pragma once

#include "app/shortcuts/hotkey.h"

#include <functional>

namespace venkal {

// While a shortcut recorder records, a global shortcut the person presses is the chord they are
// recording, not a request: the desktop's grab takes such a press before the recorder's window
// sees it, so the hotkey center hands it to the recording instead of starting what it starts
// (the recorder then says who holds it). A chord another program holds never reaches this
// program's windows at all: the center finds the holder out from the raw key stream and says so
// to the recording. One recording at a time; GUI thread.
class HotkeyCaptureRoute {
public:
    using Receiver = std::function<void(const Hotkey& pressed)>;

    // `owner` is the recording; a later open replaces an earlier one. `pressed` takes a chord
    // of the program's own, `heldElsewhere` one that another program holds.
    static void open(const void* owner, Receiver pressed, Receiver heldElsewhere);
    // Only the owner that opened it closes it.
    static void close(const void* owner);
    static bool isOpen();
    // Hands the press to the open recording; false when none records.
    static bool deliver(const Hotkey& pressed);
    static bool deliverHeldElsewhere(const Hotkey& pressed);
};

} // namespace venkal
