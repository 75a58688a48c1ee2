#pragma once

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace venkal {

// The keys a device's state (XInput's QueryDeviceState) has down, by keycode; none when it has no
// keys. The state's key count counts from the lowest keycode, not from zero as its bitmap does:
// bounded by it, the top keycodes (the spare keys typing takes first) would never read as down.
std::optional<std::bitset<256>> deviceStateKeysDown(const xcb_input_query_device_state_reply_t* state);

// The person's own keyboards held back while one burst of synthetic keys goes out.
//
// A look at the person's keys and the keys that follow it are two requests: a modifier pressed
// between them combines with every key after it. The server cannot send a key only if no other
// is down, and a server grab does not hold back device input, so the person's keyboards (every
// slave of the core keyboard but the XTest ones, which our own keys go through) are grabbed
// synchronously instead: their events wait in the server while the burst goes out. A grab of a
// slave floats it for the while, and what it queued then would never reach the core keyboard,
// so the queued events are taken by this connection and posted again, in order, before a key
// the person types after the grab ends can reach the core keyboard; they reach the focused
// window after the burst, where the next look sees them.
//
// Nothing here waits for another client: a grab is the server's answer alone, and a process
// that ends loses its grabs with its connection.
struct HeldPersonKey {
    std::uint16_t keyCode = 0;
    bool press = false;
};

class XPersonKeyboardHold {
public:
    // Null or an error on the connection, or no XInput 2 on the server: holds nothing.
    explicit XPersonKeyboardHold(xcb_connection_t* connection);

    bool available() const { return m_opcode != 0; }
    // XInput's major opcode, for the errors of its requests.
    std::uint8_t opcode() const { return m_opcode; }

    // Grabs every keyboard of the person's; one round trip. A keyboard another client has
    // grabbed is left as it is. Whether a key of a held keyboard is down: one pressed since the
    // last look, which the grab took off the core keyboard (the caller gives it back through
    // letThrough() and end() and looks again). The person's keyboards' key events are watched
    // from then on, until stopWatching(); other events read on the way are kept in keepOther.
    bool take(std::vector<xcb_generic_event_t*>& keepOther);
    bool holding() const { return !m_held.empty(); }

    // After the burst (the server has handled it): lets the held keyboards' queued events come
    // to this connection, the grab kept, and gives every key the person pressed or let go
    // meanwhile, and those down at the grab, in the order they came, for the caller to post
    // again before end(). Other events read on the way are kept in keepOther for the caller's
    // own readers.
    std::vector<HeldPersonKey> letThrough(std::vector<xcb_generic_event_t*>& keepOther);
    // Ends the grabs. Every key that came to this connection since letThrough() is given to
    // post (which sends it on this connection, unflushed) before any key the person types
    // later can reach the core keyboard.
    void end(std::vector<xcb_generic_event_t*>& keepOther, const std::function<void(const HeldPersonKey&)>& post);

    // Whether an event read from the connection is one of the held keyboards' (and should go
    // to letThrough() or end(), not the caller's readers).
    bool isHeldKeyEvent(const xcb_generic_event_t* event) const;
    // A key event of a watched keyboard that came outside a grab (the core keyboard had it):
    // taken for the record of keys posted again, and not the caller's to read. The caller's
    // readers hand every event here first.
    bool noteKeyEvent(const xcb_generic_event_t* event);
    // Between typings no one reads this connection: the person's keys are not sent to it then.
    void stopWatching();

private:
    std::vector<std::uint16_t> keyboards();
    void collect(std::vector<HeldPersonKey>& keys, std::vector<xcb_generic_event_t*>& keepOther);
    void note(const HeldPersonKey& key);
    void watch(const std::vector<std::uint16_t>& keyboards);
    std::vector<std::uint16_t> grab(const std::vector<std::uint16_t>& keyboards, std::uint8_t mode);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    std::uint8_t m_opcode = 0;
    std::vector<std::uint16_t> m_held;
    std::vector<HeldPersonKey> m_downAtGrab;
    // Keys whose press came to a hold and was given to the caller to post, until their
    // keyboard's own release of them is read (under a hold or between holds) or a hold finds
    // them up.
    std::bitset<256> m_pressedAgain;
    std::vector<std::uint16_t> m_watched;
    // The sequence of each held keyboard's grab: its key events before it came outside the grab.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> m_grabbedAt;
};

} // namespace venkal
