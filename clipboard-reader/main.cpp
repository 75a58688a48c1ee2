#include "clipboard-support/core/clipboard_capture.h"
#include "clipboard-support/core/clipboard_reader_protocol.h"
#include "clipboard-support/core/clipboard_reply_encoding.h"
#include "clipboard-support/core/xcb_selection_pasteboard.h"

#include <csignal>
#include <cstring>
#include <optional>

#include <unistd.h>

// The helper reads a pasteboard or the focused application on the application's behalf, one
// read per run, and writes the reply as one binary property list on standard output. It
// prints nothing else, anywhere: the application reads only the exit status and the reply. It
// links no Qt: it runs inside every paste, and loading Qt was most of its start.

int main(int argc, char** argv)
{
    namespace clipboard = venkal::clipboard;
    // A reader that went away makes the write fail (status 1), not the process die.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc == 3 && std::strcmp(argv[1], clipboard::kReadClipboardArgument) == 0) {
        venkal::ClipboardCapture reply;
        {
            // The X connection goes before the reply is written; the data stays with the reply.
            venkal::XcbSelectionPasteboard pasteboard {argv[2]};
            reply = venkal::captureClipboard(pasteboard, true);
        }
        const auto encoding = venkal::ClipboardReplyEncoding::clipboard(reply);
        return encoding.writeTo(STDOUT_FILENO) ? clipboard::kExitSuccess : clipboard::kExitWriteFailed;
    }
    if (argc == 2 && std::strcmp(argv[1], clipboard::kReadFocusedApplicationArgument) == 0) {
        const auto encoding = venkal::ClipboardReplyEncoding::focusedApplication(venkal::reportedFocusedProcessID(venkal::xcbFocusedProcessID()));
        return encoding.writeTo(STDOUT_FILENO) ? clipboard::kExitSuccess : clipboard::kExitWriteFailed;
    }
    return clipboard::kExitUsage;
}
