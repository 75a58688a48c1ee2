#include "audio/device-listing/input_device_list_reply.h"
#include "audio/device-listing/pulse_input_device_listing.h"
#include "audio/capture/pulse_connection.h"

#include <csignal>
#include <cerrno>
#include <cstring>

#include <unistd.h>

// The helper lists the sound server's input devices on the program's behalf, once per run, and
// writes them as one reply on standard output; it prints nothing else. The program asks it
// while the sound server's client is not loaded in its own process, so that the start's checks
// leave the client (and the codecs it links) out of the program until something records.

namespace {

bool writeWholeReply(const QByteArray& reply)
{
    const char* next = reply.constData();
    qsizetype left = reply.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, next, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    using venkal::InputDeviceListReply;
    // A reader that went away makes the write fail (status 1), not the process die.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc != 2 || std::strcmp(argv[1], InputDeviceListReply::listArgument) != 0)
        return InputDeviceListReply::exitUsage;
    const std::unique_ptr<venkal::PulseConnection> connection = venkal::PulseConnection::open("Venkal devices", "pulse-devices");
    if (!connection)
        return InputDeviceListReply::exitServerUnreachable;
    const InputDeviceListReply reply {venkal::listPulseInputDevices(*connection)};
    return writeWholeReply(reply.encoded()) ? 0 : InputDeviceListReply::exitWriteFailed;
}
