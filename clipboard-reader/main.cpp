#include "clipboard-support/core/clipboard_capture.h"
#include "clipboard-support/core/clipboard_reader_protocol.h"
#include "clipboard-support/core/clipboard_reply_encoding.h"
#include "clipboard-support/core/xcb_selection_pasteboard.h"

#include <csignal>
#include <cstring>
#include <optional>

#include <signal.h>
#include <unistd.h>

// The helper reads a pasteboard or the focused application on the application's behalf, one
// read per run, and writes the reply as one binary property list on standard output. It
// prints nothing else, anywhere: the application reads only the exit status and the reply. It
// links no Qt: it runs inside every paste, and loading Qt was most of its start.

namespace {

volatile std::sig_atomic_t helperStopRequested = 0;

void requestHelperStop(int)
{
    helperStopRequested = 1;
}

// An INCR transfer given up by the read is taken to its end before the helper leaves, or its
// owner serves nobody again (or dies, when our window goes under it). The reply is out and the
// pipe closed first. When the application wants the helper gone meanwhile (SIGTERM), a child
// of a session of its own finishes the transfer and this process leaves at once; nothing may
// close the X connection here then, since the child goes on with it.
int finishTransferAndExit(venkal::XcbSelectionPasteboard& pasteboard, int status)
{
    ::close(STDOUT_FILENO);
    const double deadline = pasteboard.uptimeSeconds() + venkal::XcbSelectionPasteboard::unfinishedTransferSeconds;
    if (pasteboard.finishUnfinishedTransfer(deadline, true) || !pasteboard.hasUnfinishedTransfer())
        return status;
    if (helperStopRequested == 0)
        return status;
    if (::fork() == 0) {
        ::setsid();
        pasteboard.finishUnfinishedTransfer(deadline);
        ::_exit(0);
    }
    ::_exit(status);
}

} // namespace

int main(int argc, char** argv)
{
    namespace clipboard = venkal::clipboard;
    // A reader that went away makes the write fail (status 1), not the process die.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc == 3 && std::strcmp(argv[1], clipboard::kReadClipboardArgument) == 0) {
        // The application ends an overdue read with SIGTERM: the read stops where it waits for
        // the owner, so that what it began can still be finished (no SA_RESTART: the wait
        // wakes up).
        struct sigaction stop {};
        stop.sa_handler = requestHelperStop;
        sigemptyset(&stop.sa_mask);
        ::sigaction(SIGTERM, &stop, nullptr);
        venkal::XcbSelectionPasteboard pasteboard {argv[2]};
        pasteboard.setStopFlag(&helperStopRequested);
        const venkal::ClipboardCapture reply = venkal::captureClipboard(pasteboard, true);
        const auto encoding = venkal::ClipboardReplyEncoding::clipboard(reply);
        const int status = encoding.writeTo(STDOUT_FILENO) ? clipboard::kExitSuccess : clipboard::kExitWriteFailed;
        if (pasteboard.hasUnfinishedTransfer())
            return finishTransferAndExit(pasteboard, status);
        return status;
    }
    if (argc == 2 && std::strcmp(argv[1], clipboard::kReadFocusedApplicationArgument) == 0) {
        const auto encoding = venkal::ClipboardReplyEncoding::focusedApplication(venkal::reportedFocusedProcessID(venkal::xcbFocusedProcessID()));
        return encoding.writeTo(STDOUT_FILENO) ? clipboard::kExitSuccess : clipboard::kExitWriteFailed;
    }
    return clipboard::kExitUsage;
}
