#include "dictation/hotkeys/hotkey_capture_route.h"

namespace venkal {

namespace {

struct OpenRoute {
    const void* owner = nullptr;
    HotkeyCaptureRoute::Receiver receiver;
};

OpenRoute& route()
{
    static OpenRoute open;
    return open;
}

} // namespace

void HotkeyCaptureRoute::open(const void* owner, Receiver receiver)
{
    route() = OpenRoute { owner, std::move(receiver) };
}

void HotkeyCaptureRoute::close(const void* owner)
{
    if (route().owner == owner)
        route() = OpenRoute {};
}

bool HotkeyCaptureRoute::isOpen()
{
    return route().owner != nullptr;
}

bool HotkeyCaptureRoute::deliver(const Hotkey& pressed)
{
    if (!route().owner || !route().receiver)
        return false;
    // A copy: the recording may end (and close the route) while it takes the press.
    const Receiver receiver = route().receiver;
    receiver(pressed);
    return true;
}

} // namespace venkal
