#pragma once

#include <QByteArray>

#include <cstdint>
#include <mutex>

struct xcb_connection_t;

namespace venkal {

// Counts the owner changes of the CLIPBOARD selection from XFixes selection events, on an X
// connection of its own so that any thread may read it and a read never waits on the GUI
// thread's event handling. Every change is counted: a new owner (ours too, or the same owner
// taking it again), the owner giving it up, and the owner's window or connection going away.
class XFixesClipboardCounter {
public:
    // `displayName` empty: $DISPLAY.
    explicit XFixesClipboardCounter(const QByteArray& displayName = {});
    ~XFixesClipboardCounter();
    XFixesClipboardCounter(const XFixesClipboardCounter&) = delete;
    XFixesClipboardCounter& operator=(const XFixesClipboardCounter&) = delete;

    // False when the display cannot be opened or has no XFixes.
    bool isAvailable() const { return m_firstEvent != 0; }

    // Makes a round trip first, so every change the server made before this call is counted.
    // -1 when unavailable.
    std::int64_t changeCount();

    // Counts the events that have already arrived, without a round trip, and gives the count:
    // never ahead of changeCount(). -1 when unavailable.
    std::int64_t arrivedChangeCount();

    // Round trips the count has made so far.
    std::uint64_t roundTrips() const;

    // The connection's socket, to drain events as they arrive; -1 when unavailable.
    int socketDescriptor() const;

private:
    void countEventsLocked();

    mutable std::mutex m_mutex;
    xcb_connection_t* m_connection = nullptr;
    std::uint8_t m_firstEvent = 0;
    std::int64_t m_count = 0;
    std::uint64_t m_roundTrips = 0;
};

} // namespace venkal
