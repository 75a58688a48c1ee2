#include "platform/linux/x11/keyboard/x_person_keyboard_hold.h"

#include <xcb/xinput.h>

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace venkal {

namespace {

struct KeyEventMask {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
};

KeyEventMask keyEvents(std::uint16_t device = 0, std::uint32_t events = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_KEY_RELEASE)
{
    KeyEventMask mask {};
    mask.head.deviceid = device;
    mask.head.mask_len = 1;
    mask.mask = events;
    return mask;
}

void roundTrip(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

bool keyDown(const std::uint8_t* keys, std::uint16_t keyCode)
{
    return keyCode < 256 && (keys[keyCode / 8] & (1u << (keyCode % 8))) != 0;
}

// An XInput key event of one of the given keyboards, or null.
const xcb_input_key_press_event_t* keyEventOf(const xcb_generic_event_t* event, std::uint8_t opcode, const std::vector<std::uint16_t>& keyboards)
{
    if (!opcode || (event->response_type & 0x7F) != XCB_GE_GENERIC)
        return nullptr;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != opcode || (generic->event_type != XCB_INPUT_KEY_PRESS && generic->event_type != XCB_INPUT_KEY_RELEASE))
        return nullptr;
    const auto* key = reinterpret_cast<const xcb_input_key_press_event_t*>(event);
    return std::find(keyboards.begin(), keyboards.end(), key->deviceid) != keyboards.end() ? key : nullptr;
}

} // namespace

std::optional<std::bitset<256>> deviceStateKeysDown(const xcb_input_query_device_state_reply_t* state)
{
    std::optional<std::bitset<256>> down;
    if (!state)
        return down;
    for (auto it = xcb_input_query_device_state_classes_iterator(state); it.rem; xcb_input_input_state_next(&it)) {
        if (it.data->class_id != XCB_INPUT_INPUT_CLASS_KEY)
            continue;
        const auto* keys = reinterpret_cast<const xcb_input_key_state_t*>(it.data);
        down.emplace();
        for (int keyCode = 8; keyCode < 256; ++keyCode) {
            if (keyDown(keys->keys, std::uint16_t(keyCode)))
                down->set(std::size_t(keyCode));
        }
    }
    return down;
}

XPersonKeyboardHold::XPersonKeyboardHold(xcb_connection_t* connection)
    : m_connection(connection)
{
    if (!connection || xcb_connection_has_error(connection))
        return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        return;
    // A connection speaks XInput 2 only once it has said which version it knows.
    xcb_input_xi_query_version_reply_t* version
        = xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 0), nullptr);
    if (version && version->major_version >= 2)
        m_opcode = extension->major_opcode;
    std::free(version);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

std::vector<std::uint16_t> XPersonKeyboardHold::keyboards()
{
    std::vector<std::uint16_t> found;
    const xcb_input_xi_get_client_pointer_cookie_t pointerAsked = xcb_input_xi_get_client_pointer(m_connection, XCB_NONE);
    const xcb_input_xi_query_device_cookie_t devicesAsked = xcb_input_xi_query_device(m_connection, XCB_INPUT_DEVICE_ALL);
    xcb_input_xi_get_client_pointer_reply_t* pointer = xcb_input_xi_get_client_pointer_reply(m_connection, pointerAsked, nullptr);
    xcb_input_xi_query_device_reply_t* devices = xcb_input_xi_query_device_reply(m_connection, devicesAsked, nullptr);
    if (pointer && devices) {
        // The core keyboard is the master paired with this client's pointer: the keys the
        // synthetic keys share their modifier state with.
        int coreKeyboard = -1;
        for (auto it = xcb_input_xi_query_device_infos_iterator(devices); it.rem; xcb_input_xi_device_info_next(&it)) {
            if (it.data->deviceid == pointer->deviceid)
                coreKeyboard = it.data->attachment;
        }
        for (auto it = xcb_input_xi_query_device_infos_iterator(devices); it.rem; xcb_input_xi_device_info_next(&it)) {
            const xcb_input_xi_device_info_t* info = it.data;
            const QByteArray name(xcb_input_xi_device_info_name(info), xcb_input_xi_device_info_name_length(info));
            // Each master's XTest slaves are named after it, "… XTEST keyboard".
            if (info->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && info->attachment == coreKeyboard && info->enabled
                && !name.endsWith(" XTEST keyboard"))
                found.push_back(info->deviceid);
        }
    }
    std::free(pointer);
    std::free(devices);
    return found;
}

std::vector<std::uint16_t> XPersonKeyboardHold::grab(const std::vector<std::uint16_t>& candidates, std::uint8_t mode)
{
    const KeyEventMask mask = keyEvents();
    std::vector<xcb_input_xi_grab_device_cookie_t> asked;
    for (std::uint16_t device : candidates) {
        asked.push_back(xcb_input_xi_grab_device(
            m_connection, m_root, XCB_CURRENT_TIME, XCB_NONE, device, mode, XCB_INPUT_GRAB_MODE_22_ASYNC, 0, 1, &mask.mask));
    }
    std::vector<std::uint16_t> granted;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        xcb_input_xi_grab_device_reply_t* reply = xcb_input_xi_grab_device_reply(m_connection, asked[i], nullptr);
        if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
            granted.push_back(candidates[i]);
            m_grabbedAt.emplace_back(candidates[i], asked[i].sequence);
        }
        std::free(reply);
    }
    return granted;
}

void XPersonKeyboardHold::watch(const std::vector<std::uint16_t>& keyboards)
{
    std::vector<KeyEventMask> masks;
    for (std::uint16_t device : keyboards)
        masks.push_back(keyEvents(device));
    // A keyboard gone since is watched no more (one that is gone refuses it, an error of this
    // extension's, which the caller's readers let pass).
    for (std::uint16_t device : m_watched) {
        if (std::find(keyboards.begin(), keyboards.end(), device) == keyboards.end())
            masks.push_back(keyEvents(device, 0));
    }
    if (!masks.empty())
        xcb_input_xi_select_events(m_connection, m_root, std::uint16_t(masks.size()), &masks.front().head);
    m_watched = keyboards;
}

void XPersonKeyboardHold::stopWatching()
{
    if (!m_watched.empty() && !xcb_connection_has_error(m_connection))
        watch({});
}

bool XPersonKeyboardHold::noteKeyEvent(const xcb_generic_event_t* event)
{
    const xcb_input_key_press_event_t* key = keyEventOf(event, m_opcode, m_watched);
    if (!key)
        return false;
    // One that came under a hold is the hold's to post.
    for (const auto& [device, sequence] : m_grabbedAt) {
        if (device == key->deviceid && key->full_sequence >= sequence && std::find(m_held.begin(), m_held.end(), device) != m_held.end())
            return false;
    }
    if (key->event_type == XCB_INPUT_KEY_RELEASE && !(key->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT))
        note({std::uint16_t(key->detail), false});
    return true;
}

bool XPersonKeyboardHold::take(std::vector<xcb_generic_event_t*>& keepOther)
{
    m_held.clear();
    m_downAtGrab.clear();
    m_grabbedAt.clear();
    if (!available() || xcb_connection_has_error(m_connection))
        return false;
    // The keyboard's own release of a key posted again can come long after the core keyboard
    // took the person's: read whenever it comes (between holds too), it alone tells a key
    // still down on the keyboard from one whose release is yet to come.
    const std::vector<std::uint16_t> found = keyboards();
    watch(found);
    m_held = grab(found, XCB_INPUT_GRAB_MODE_22_SYNC);
    std::vector<xcb_input_query_device_state_cookie_t> states;
    for (std::uint16_t device : m_held)
        states.push_back(xcb_input_query_device_state(m_connection, std::uint8_t(device)));
    std::bitset<256> down;
    for (const xcb_input_query_device_state_cookie_t& state : states) {
        xcb_input_query_device_state_reply_t* reply = xcb_input_query_device_state_reply(m_connection, state, nullptr);
        down |= deviceStateKeysDown(reply).value_or(std::bitset<256> {});
        std::free(reply);
    }
    // Every key event the keyboards sent before their grab is read by now (it came ahead of
    // these answers): what it released is off the record before the record is asked.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection)) {
        if (noteKeyEvent(event))
            std::free(event);
        else
            keepOther.push_back(event);
    }
    m_pressedAgain &= down;
    for (int keyCode = 8; keyCode < 256; ++keyCode) {
        // A keyboard's record of a key whose press a hold posted again can stay down after the
        // core keyboard has taken the person's release of it (the keyboard's own copy of that
        // release comes only under the next grab): given back, it would be a second press of
        // one the field has had. A key pressed since the last hold reached the core keyboard
        // itself, was never posted again, and is given back as before.
        if (down.test(std::size_t(keyCode)) && !m_pressedAgain.test(std::size_t(keyCode)))
            m_downAtGrab.push_back({std::uint16_t(keyCode), true});
    }
    return !m_downAtGrab.empty();
}

bool XPersonKeyboardHold::isHeldKeyEvent(const xcb_generic_event_t* event) const
{
    return keyEventOf(event, m_opcode, m_held) != nullptr;
}

void XPersonKeyboardHold::note(const HeldPersonKey& key)
{
    if (key.keyCode < m_pressedAgain.size())
        m_pressedAgain.set(key.keyCode, key.press);
}

void XPersonKeyboardHold::collect(std::vector<HeldPersonKey>& keys, std::vector<xcb_generic_event_t*>& keepOther)
{
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection)) {
        if (isHeldKeyEvent(event)) {
            const auto* key = reinterpret_cast<const xcb_input_key_press_event_t*>(event);
            // The person's autorepeat is the server's to make again for the key posted anew.
            if (!(key->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT)) {
                keys.push_back({std::uint16_t(key->detail), key->event_type == XCB_INPUT_KEY_PRESS});
                note(keys.back());
            }
            std::free(event);
        } else {
            keepOther.push_back(event);
        }
    }
}

std::vector<HeldPersonKey> XPersonKeyboardHold::letThrough(std::vector<xcb_generic_event_t*>& keepOther)
{
    std::vector<HeldPersonKey> keys;
    if (m_held.empty())
        return keys;
    // What the keyboards queued comes to this connection once they are let go; the grab stays,
    // so what the person types meanwhile comes here too, behind it, until end().
    for (std::uint16_t device : m_held)
        xcb_input_xi_allow_events(m_connection, XCB_CURRENT_TIME, device, XCB_INPUT_EVENT_MODE_ASYNC_DEVICE, 0, 0);
    // Every event they sent this connection comes before this answer. The keys the core
    // keyboard holds then tell which of those down at the grab it still has.
    xcb_query_keymap_reply_t* core = xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr);
    for (const HeldPersonKey& down : m_downAtGrab) {
        if (!core || !keyDown(core->keys, down.keyCode)) {
            keys.push_back(down);
            note(down);
        }
    }
    std::free(core);
    m_downAtGrab.clear();
    collect(keys, keepOther);
    return keys;
}

void XPersonKeyboardHold::end(std::vector<xcb_generic_event_t*>& keepOther, const std::function<void(const HeldPersonKey&)>& post)
{
    // A key the server takes from a person's keyboard after the grab ends goes to the core
    // keyboard at once, ahead of one that came here just before and is not posted yet: no
    // request ends a grab and reads what it queued in one. So a passive grab, there before the
    // grab ends and gone only once all that came here is posted, takes the first press after
    // the end off the core keyboard the way the grab did (the keyboard floats again, frozen
    // at it), and its keyboard is held again. A release cannot be caught so: the core keyboard
    // drops one of a key it does not hold yet, so releases are selected while the catch lasts
    // and posted after their press.
    const std::uint32_t anyModifier = XCB_INPUT_MODIFIER_MASK_ANY;
    const KeyEventMask mask = keyEvents();
    std::vector<std::uint16_t> holding = m_held;
    while (!holding.empty()) {
        std::vector<xcb_input_xi_passive_grab_device_cookie_t> catches;
        std::vector<KeyEventMask> releases;
        for (std::uint16_t device : holding) {
            catches.push_back(xcb_input_xi_passive_grab_device(m_connection, XCB_CURRENT_TIME, m_root, XCB_NONE, XCB_GRAB_ANY, device,
                1, 1, XCB_INPUT_GRAB_TYPE_KEYCODE, XCB_INPUT_GRAB_MODE_22_SYNC, XCB_INPUT_GRAB_MODE_22_ASYNC,
                XCB_INPUT_GRAB_OWNER_NO_OWNER, &mask.mask, &anyModifier));
            releases.push_back(keyEvents(device, XCB_INPUT_XI_EVENT_MASK_KEY_RELEASE));
        }
        xcb_input_xi_select_events(m_connection, m_root, std::uint16_t(releases.size()), &releases.front().head);
        std::vector<std::uint32_t> ungrabbedAt;
        for (std::uint16_t device : holding)
            ungrabbedAt.push_back(xcb_input_xi_ungrab_device(m_connection, XCB_CURRENT_TIME, device).sequence);
        for (const xcb_input_xi_passive_grab_device_cookie_t& asked : catches) {
            xcb_generic_error_t* error = nullptr;
            std::free(xcb_input_xi_passive_grab_device_reply(m_connection, asked, &error));
            std::free(error);
        }
        std::vector<std::uint16_t> caught;
        std::vector<std::uint32_t> freedAt;
        // A key event of a keyboard of this round: posted, or (false) one the core keyboard had.
        const auto take = [&](std::uint16_t device, std::uint32_t sequence, bool press) {
            const std::size_t index = std::size_t(std::find(holding.begin(), holding.end(), device) - holding.begin());
            if (sequence < ungrabbedAt[index] || std::find(caught.begin(), caught.end(), device) != caught.end())
                return true;
            if (press && (freedAt.empty() || sequence < freedAt[index])) {
                caught.push_back(device);
                return true;
            }
            // A release read before the catch ends came before the last press posted had
            // reached the core keyboard; one read after, once all were there.
            return !press && freedAt.empty();
        };
        const auto read = [&] {
            bool any = false;
            while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection)) {
                const auto* key = reinterpret_cast<const xcb_input_key_press_event_t*>(event);
                if (!isHeldKeyEvent(event) || std::find(holding.begin(), holding.end(), key->deviceid) == holding.end()) {
                    keepOther.push_back(event);
                    continue;
                }
                const bool press = key->event_type == XCB_INPUT_KEY_PRESS;
                if (!(key->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) && !press)
                    note({std::uint16_t(key->detail), false});
                if (!(key->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) && take(key->deviceid, key->full_sequence, press)) {
                    if (press)
                        note({std::uint16_t(key->detail), true});
                    post({std::uint16_t(key->detail), press});
                    any = true;
                }
                std::free(event);
            }
            return any;
        };
        // Read until a look brings nothing more: every key posted is then ahead of the release
        // of it that comes later, which the core keyboard takes itself.
        do
            roundTrip(m_connection);
        while (read());
        for (std::uint16_t device : holding)
            freedAt.push_back(xcb_input_xi_passive_ungrab_device(m_connection, m_root, XCB_GRAB_ANY, device, 1, XCB_INPUT_GRAB_TYPE_KEYCODE, &anyModifier).sequence);
        // Watched as before the catch once it is gone: a press selected while it lasted would
        // read as one it caught.
        for (KeyEventMask& release : releases)
            release.mask = std::find(m_watched.begin(), m_watched.end(), release.head.deviceid) != m_watched.end() ? keyEvents().mask : 0;
        xcb_input_xi_select_events(m_connection, m_root, std::uint16_t(releases.size()), &releases.front().head);
        roundTrip(m_connection);
        read();
        // A caught keyboard is frozen at its press, held by the grab that caught it until that
        // key goes up: held as at the start instead, what it queued comes here.
        holding = caught.empty() ? std::vector<std::uint16_t> {} : grab(caught, XCB_INPUT_GRAB_MODE_22_ASYNC);
        for (std::uint16_t device : caught) {
            if (std::find(holding.begin(), holding.end(), device) == holding.end())
                xcb_input_xi_ungrab_device(m_connection, XCB_CURRENT_TIME, device);
        }
    }
    m_held.clear();
}

} // namespace venkal
