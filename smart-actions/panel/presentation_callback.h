#pragma once

#include <utility>

namespace venkal {

// A panel's callback may present the panel afresh (a voice instruction shows the draft again),
// which replaces the presentation that holds the callback while it runs: it runs from a copy,
// so the closure that is running is never the one destroyed.
template <class Callback, class... Arguments>
void runPresentationCallback(const Callback& callback, Arguments&&... arguments)
{
    if (!callback)
        return;
    const Callback running = callback;
    running(std::forward<Arguments>(arguments)...);
}

} // namespace venkal
