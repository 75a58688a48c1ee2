#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

namespace venkal {

// xcb hands every reply over as memory of malloc's: the owner frees it.
struct XcbReplyFree {
    void operator()(void* reply) const noexcept { std::free(reply); }
};
template <class T> using XcbReply = std::unique_ptr<T, XcbReplyFree>;

// The server's number for an atom's name, one round trip. XCB_ATOM_NONE (0) when the server
// gives no answer, or, with onlyIfExists, when no client has named it yet: reading a property
// nobody ever set needs no new atom on the server.
std::uint32_t xcbAtom(xcb_connection_t* connection, const char* name, bool onlyIfExists = false);

// The root window of the connection's screen screenNumber (as xcb_connect reported it); none when
// the server has no such screen.
std::optional<std::uint32_t> xcbScreenRoot(xcb_connection_t* connection, int screenNumber);

// Whether the server tells which process a client is (X-Resource 1.2 and later), asked once per
// connection by its owner.
bool xcbServerNamesClientProcesses(xcb_connection_t* connection);

// The process id the server sees on the socket of the client that owns `resource` (any id of the
// client's range, its resource id base too); none for a remote client, a slot no client holds, or
// a server without X-Resource 1.2 (xcbServerNamesClientProcesses).
std::optional<std::uint32_t> xcbClientProcess(xcb_connection_t* connection, std::uint32_t resource);

// The same question in two halves, so that it travels with others in one round trip: the
// request (its sequence number), then its answer, waited for.
unsigned int xcbAskClientProcess(xcb_connection_t* connection, std::uint32_t resource);
std::optional<std::uint32_t> xcbClientProcessAnswer(xcb_connection_t* connection, unsigned int asked);

// A connection of its own to one display, opened on first use and opened again once the server
// dropped it. Not thread-safe: its owner serialises the calls.
class XcbLazyDisplay {
public:
    enum class Use {
        ready, // the connection made earlier still stands
        opened, // a new connection: what was asked of the old one (atoms) must be asked again
        unavailable, // the server cannot be reached or has no such screen
    };

    // `display` empty: the DISPLAY of the environment.
    explicit XcbLazyDisplay(QByteArray display);
    ~XcbLazyDisplay();
    XcbLazyDisplay(const XcbLazyDisplay&) = delete;
    XcbLazyDisplay& operator=(const XcbLazyDisplay&) = delete;

    Use use();
    xcb_connection_t* connection() const { return m_connection; }
    std::uint32_t root() const { return m_root; }

private:
    QByteArray m_display;
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
};

// Waits on a thread of its own for one connection's events, or for a descriptor that ends the
// wait (the eventfd its owner writes to stop it; it is not read here). Waiting for a reply reads
// whatever the socket holds and queues the events that came with it: those never wake a poll on
// the socket, and a loop that made a round trip after its events and then polled would sleep
// over them until the server sent something else. So the queue is looked at before each poll,
// and an event found there is the first one `next` hands out.
class XcbEventWait {
public:
    XcbEventWait(xcb_connection_t* connection, int wakeFd);
    ~XcbEventWait();
    XcbEventWait(const XcbEventWait&) = delete;
    XcbEventWait& operator=(const XcbEventWait&) = delete;

    // Until an event can be taken or the wake descriptor can be read (true), or `timeoutMs` passed
    // (-1: no end) or the poll failed (false).
    bool wait(int timeoutMs = -1);
    // The next event (the one `wait` found queued first); none once the connection holds no more.
    XcbReply<xcb_generic_event_t> next();

private:
    xcb_connection_t* m_connection;
    int m_wakeFd;
    xcb_generic_event_t* m_held = nullptr;
};

} // namespace venkal
