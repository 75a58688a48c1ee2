#include "clipboard-support/clipboard_read_reply.h"
#include "clipboard-support/clipboard_support.h"
#include "clipboard-support/xcb_clipboard_source.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <unistd.h>

// The helper reads a pasteboard or the focused application on the application's behalf, one
// read per run, and writes the reply as one binary property list on standard output. It
// prints nothing else, anywhere: the application reads only the exit status and the reply.

namespace {

bool writeAllToStandardOutput(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

int finishWithReply(const std::optional<QByteArray>& encoded)
{
    if (!encoded)
        return venkal::clipboard::kExitWriteFailed;
    return writeAllToStandardOutput(*encoded) ? venkal::clipboard::kExitSuccess : venkal::clipboard::kExitWriteFailed;
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that went away makes the write fail (status 1), not the process die.
    std::signal(SIGPIPE, SIG_IGN);
    using venkal::ClipboardReadReply;
    using venkal::FocusedApplicationReadReply;
    if (argc == 3 && std::strcmp(argv[1], ClipboardReadReply::argument) == 0) {
        ClipboardReadReply reply;
        {
            venkal::XcbClipboardSource pasteboard {QByteArray(argv[2])};
            reply = ClipboardReadReply::capture(pasteboard, true);
        }
        return finishWithReply(reply.encoded());
    }
    if (argc == 2 && std::strcmp(argv[1], FocusedApplicationReadReply::argument) == 0)
        return finishWithReply(FocusedApplicationReadReply::capture(venkal::xcbFocusedProcessID()).encoded());
    return venkal::clipboard::kExitUsage;
}
