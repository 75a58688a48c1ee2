#include "dictation/hotkeys/hotkey_capture_route.h"

namespace venkal {

namespace {

struct OpenRoute {
    const void* owner = nullptr;
    HotkeyCaptureRoute::Receiver pressed;
    HotkeyCaptureRoute::Receiver heldElsewhere;
};

OpenRoute& route()
{
    static OpenRoute open;
    return open;
}

bool hand(HotkeyCaptureRoute::Receiver OpenRoute::*receiver, const Hotkey& chord)
{
    if (!route().owner || !(route().*receiver))
        return false;
    // A copy: the recording may end (and close the route) while it takes the chord.
    const HotkeyCaptureRoute::Receiver taker = route().*receiver;
    taker(chord);
    return true;
}


} // namespace

void HotkeyCaptureRoute::open(const void* owner, Receiver pressed, Receiver heldElsewhere)
{
    route() = OpenRoute { owner, std::move(pressed), std::move(heldElsewhere) };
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
    return hand(&OpenRoute::pressed, pressed);
}

bool HotkeyCaptureRoute::deliverHeldElsewhere(const Hotkey& pressed)
{
    return hand(&OpenRoute::heldElsewhere, pressed);
}

} // namespace venkal
