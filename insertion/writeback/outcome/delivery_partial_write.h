#pragma once

#include <QString>

namespace venkal {

// A write of which only the start reached the field: how much, of how much, and why it ended
// there. Counted in UTF-16 units of the text as delivered (after its cleaning). Never stored.
struct DeliveryPartialWrite {
    enum class Cause {
        // Typing stopped because the keyboard focus left the window the typing began in.
        focusLeft,
        // The person stopped the typing.
        stopped,
        // The field took the whole write and kept only its start (a line edit's length limit).
        fieldKept,
        // Typing ended unfinished because the field's program stopped answering.
        clientUnresponsive,
        // Typing stopped because the person held keys of their own while it typed.
        keyboardInUse,
        // Typing stopped because the keyboard layout or group changed while it typed.
        layoutChanged,
        // Typing did not begin: a dead key or Compose of the person's waited for its next key.
        composePending,
    };
    Cause cause = Cause::focusLeft;
    qsizetype deliveredUnits = 0;
    qsizetype totalUnits = 0;
    // What did not go in, as it would have been written, where the writer knows it (a typing
    // stopped on the way): what the person is offered, so that pasting it does not repeat the
    // start. Empty where the field took the whole and kept its start.
    QString rest;
    // Stopped by another layout loaded while keys went out: the units right after the delivered
    // ones that went out after the change, and may have come out as other characters. The rest
    // begins with them.
    qsizetype uncertainUnits = 0;
    // The field was a terminal's: the rest is pasted there by hand, with the terminal's own
    // paste (Shift+Insert, a middle click), which reads the primary selection.
    bool intoTerminal = false;

    bool operator==(const DeliveryPartialWrite&) const = default;

    // The cause as the log names it: "focus_left", "stopped", "field_kept",
    // "client_unresponsive", "keyboard_in_use", "layout_changed", "compose_pending".
    const char* causeName() const
    {
        switch (cause) {
        case Cause::focusLeft:
            return "focus_left";
        case Cause::stopped:
            return "stopped";
        case Cause::fieldKept:
            return "field_kept";
        case Cause::clientUnresponsive:
            return "client_unresponsive";
        case Cause::keyboardInUse:
            return "keyboard_in_use";
        case Cause::layoutChanged:
            return "layout_changed";
        case Cause::composePending:
            return "compose_pending";
        }
        return "field_kept";
    }
};

} // namespace venkal
