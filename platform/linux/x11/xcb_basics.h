#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

struct xcb_connection_t;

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

} // namespace venkal
