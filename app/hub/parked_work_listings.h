#pragma once

#include <QList>

#include <functional>

namespace venkal {

// The listings of parked work (voice commands, casts) that an owner has under way, and who waits
// for all of them to end: the start-up shows its window once what an earlier run left is listed.
// A listing asked for before its owner can run it counts as under way until it has run. GUI thread.
class ParkedWorkListings {
public:
    // Asked for before the owner can run it; the owner runs it once it can (takeDeferred).
    void defer() { m_deferred = true; }
    // Whether a listing waits to be run, no longer waiting: the caller runs it now.
    bool takeDeferred();
    void begin() { ++m_underWay; }
    // A listing begun (or one taken from deferred that had nothing to read) ended.
    void end();
    // Calls `listed` once every listing asked for so far has ended, at once when none is under way.
    void whenListed(std::function<void()> listed);

private:
    bool idle() const { return m_underWay == 0 && !m_deferred; }
    void tell();

    bool m_deferred = false;
    int m_underWay = 0;
    QList<std::function<void()>> m_waiting;
};

} // namespace venkal
