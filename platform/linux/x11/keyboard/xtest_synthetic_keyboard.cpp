#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"

#include "platform/linux/x11/keyboard/ansi_key_table.h"
#include "platform/linux/x11/keyboard/synthetic_keymap_emergency.h"
#include "platform/linux/x11/keyboard/synthetic_keymap_journal.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/events/xcb_basics.h"
#include "platform/linux/x11/keyboard/xkb_typing_plan.h"
#include "platform/linux/x11/keyboard/x_client_input_drain.h"
#include "platform/linux/x11/keyboard/x_keyboard_grab_probe.h"
#include "platform/linux/x11/keyboard/x_person_keyboard_hold.h"
#include "platform/linux/x11/keyboard/xtest_library.h"
#include "platform/system/tasks/thread_name.h"

#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include "platform/linux/x11/keyboard/xcb_xkb.h"
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace venkal {

Q_LOGGING_CATEGORY(lcSyntheticKeys, "venkal.synthetic-keys")

namespace {

// The keys the core keyboard's XTest keyboard itself holds down, none when the server cannot
// tell: the core keyboard holds every keyboard's keys, the person's among them.
std::optional<std::bitset<256>> xtestKeyboardKeysDown(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &xcb_input_id);
    if (!input || !input->present)
        return std::nullopt;
    // The version the person's keyboard hold speaks on this connection.
    std::free(xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 0), nullptr));
    xcb_input_xi_query_device_reply_t* devices
        = xcb_input_xi_query_device_reply(connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr);
    if (!devices)
        return std::nullopt;
    std::optional<std::uint16_t> xtest;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices); it.rem && !xtest; xcb_input_xi_device_info_next(&it)) {
        const QByteArray name(xcb_input_xi_device_info_name(it.data), xcb_input_xi_device_info_name_length(it.data));
        // Keys posted without a device go to the core keyboard's own XTest keyboard.
        if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && name == "Virtual core XTEST keyboard")
            xtest = it.data->deviceid;
    }
    std::free(devices);
    if (!xtest)
        return std::nullopt;
    xcb_input_query_device_state_reply_t* state
        = xcb_input_query_device_state_reply(connection, xcb_input_query_device_state(connection, std::uint8_t(*xtest)), nullptr);
    const std::optional<std::bitset<256>> down = deviceStateKeysDown(state);
    std::free(state);
    return down;
}

struct SyntheticKeyboardStateRelease {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

const char* syntheticModifierName(SyntheticModifier modifier)
{
    switch (modifier) {
    case SyntheticModifier::control:
        return XKB_MOD_NAME_CTRL;
    case SyntheticModifier::shift:
        return XKB_MOD_NAME_SHIFT;
    case SyntheticModifier::alt:
        return XKB_MOD_NAME_ALT;
    case SyntheticModifier::super:
        return XKB_MOD_NAME_LOGO;
    }
    return XKB_MOD_NAME_CTRL;
}

// What a ClientMessage event carries, as the wire has it.
struct PingMessage {
    std::uint8_t responseType;
    std::uint8_t format;
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t type;
    std::uint32_t data[5];
};
static_assert(sizeof(PingMessage) == 32);

} // namespace

XTestSyntheticKeyboard::Registration XTestSyntheticKeyboard::registrationWith(std::shared_ptr<XRawInputStream> stream)
{
    if (!stream)
        return {};
    return [stream = std::move(stream)](bool press, std::uint16_t keyCode) {
        stream->registerSyntheticEvent(press ? RawInputKind::keyPress : RawInputKind::keyRelease, keyCode);
    };
}

XTestSyntheticKeyboard::XTestSyntheticKeyboard(Registration registration, const QByteArray& displayName)
    : XTestSyntheticKeyboard(std::move(registration), displayName, Options{})
{
}

XTestSyntheticKeyboard::XTestSyntheticKeyboard(Registration registration, const QByteArray& displayName, Options options)
    : m_registration(std::move(registration))
    , m_options(options)
    , m_displayName(displayName)
{
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        qCWarning(lcSyntheticKeys) << "The X display cannot be opened: no synthetic keys";
        return;
    }
    // Asked through the core protocol: the extension's own library is opened with the first key.
    static constexpr char kXTest[] = "XTEST";
    const XcbReply<xcb_query_extension_reply_t> xtest(
        xcb_query_extension_reply(m_connection, xcb_query_extension(m_connection, sizeof kXTest - 1, kXTest), nullptr));
    if (!xtest || !xtest->present) {
        qCWarning(lcSyntheticKeys) << "The X display has no XTest: no synthetic keys";
        return;
    }
    m_xtestOpcode = xtest->major_opcode;
    std::uint8_t firstError = 0;
    if (!xkb_x11_setup_xkb_extension(m_connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_xkbFirstEvent, &firstError)) {
        qCWarning(lcSyntheticKeys) << "The X display has no usable XKB: no synthetic keys";
        return;
    }
    m_deviceId = xkb_x11_get_core_keyboard_device_id(m_connection);
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (m_deviceId < 0 || !m_context)
        return;
    // Keymap changes tell this connection to read the keymap again before it is used.
    xcb_xkb_select_events(m_connection, XCB_XKB_ID_USE_CORE_KBD,
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY, 0,
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY, 0xFF, 0xFF, nullptr);
    xcb_flush(m_connection);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_journal = std::make_unique<SyntheticKeymapJournal>(displayName, m_options.journalFolder);
    m_available = true;
    putBackAbandonedRemaps();
}

XTestSyntheticKeyboard::~XTestSyntheticKeyboard()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_restorerWake.notify_all();
    if (m_restorer.joinable())
        m_restorer.join();
    {
        // What a run left mapped goes back now, once the client has the keys typed through it.
        std::unique_lock lock(m_mutex);
        restoreHeldRemapsLocked(lock);
        if (!m_remapped.empty() && m_available) {
            std::vector<std::uint16_t> left;
            for (const auto& [keyCode, places] : m_remapped)
                left.push_back(keyCode);
            putBackKeysLocked(left);
        }
        if (!m_personKeysPostedDown.empty() && !xcb_connection_has_error(m_connection)) {
            letPostedPersonKeysGoLocked();
            syncLocked();
        }
        // Every key is up again: the record goes, unless keys are still remapped. A key of the
        // person's posted again that they still hold stays down on the XTest keyboard past the
        // end (its release there would let it go under their finger), and an XTest press of a
        // modifier already down there gives no event: it stays named for the next start.
        if (m_journal && !m_heldRecorded.empty() && !xcb_connection_has_error(m_connection)) {
            m_journal->setHeld(std::vector<std::uint16_t>(m_personKeysPostedDown.begin(), m_personKeysPostedDown.end()));
            recordRemapsLocked(m_remapped, {});
        }
    }
    if (m_emergencySlot >= 0)
        SyntheticKeymapEmergency::detach(m_emergencySlot);
    if (m_emergencyConnection)
        xcb_disconnect(m_emergencyConnection);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_context)
        xkb_context_unref(m_context);
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XTestSyntheticKeyboard::syncLocked()
{
    // One round trip: everything sent before it was handled by the server, and its errors and
    // the keymap changes it made are queued on this connection before the reply.
    if (xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr))
        std::free(reply);
    const bool failed = readQueuedEventsLocked() || m_errorSeen;
    m_errorSeen = false;
    return !failed && !xcb_connection_has_error(m_connection);
}

bool XTestSyntheticKeyboard::readQueuedEventsLocked()
{
    bool error = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
        error = takeQueuedEventLocked(event) || error;
    return error;
}

bool XTestSyntheticKeyboard::takeQueuedEventLocked(void* notice)
{
    auto* event = static_cast<xcb_generic_event_t*>(notice);
    const std::uint8_t type = event->response_type & 0x7F;
    bool error = false;
    if (m_personHold && m_personHold->noteKeyEvent(event)) {
        std::free(event);
        return false;
    }
    // A keyboard of the person's that went away while held refuses its release: nothing of
    // the keys typed.
    if (event->response_type == 0)
        error = !m_personHold || reinterpret_cast<const xcb_generic_error_t*>(event)->major_code != m_personHold->opcode();
    else if (type == XCB_MAPPING_NOTIFY || type == m_xkbFirstEvent)
        noteKeymapNoticeLocked(event);
    else if (type == XCB_CLIENT_MESSAGE)
        noteRunPingAnswerLocked(event);
    else if (type == XCB_FOCUS_OUT) {
        // Another client moved the focus: the keys sent after the request this notice names
        // went to the window that has it now. A focus moved within the window, or a grab of the
        // keyboard that gives it back, leaves the keys where they were.
        const auto* focus = reinterpret_cast<const xcb_focus_out_event_t*>(event);
        const bool watched = m_runDepth > 0 && m_watchedFocus != 0 && focus->event == m_watchedFocus
            && focus->detail != XCB_NOTIFY_DETAIL_INFERIOR && focus->detail != XCB_NOTIFY_DETAIL_POINTER;
        if (watched && !m_focusLeftSequence && (focus->mode == XCB_NOTIFY_MODE_NORMAL || focus->mode == XCB_NOTIFY_MODE_WHILE_GRABBED))
            m_focusLeftSequence = event->full_sequence;
        // A grab of the keyboard (a shortcut's press, another client's menu) gives the window
        // the focus back when it ends, but every key sent while it lasts goes to the grabber.
        if (watched && focus->mode == XCB_NOTIFY_MODE_GRAB && !m_grabbedSequence) {
            m_grabbedSequence = event->full_sequence;
            m_grabEnded = false;
        }
    } else if (type == XCB_FOCUS_IN) {
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (m_grabbedSequence && focus->event == m_watchedFocus && focus->mode == XCB_NOTIFY_MODE_UNGRAB)
            m_grabEnded = true;
    }
    std::free(event);
    return error;
}

bool XTestSyntheticKeyboard::holdPersonKeyboardsLocked(xkb_keymap* keymap, std::uint32_t group, std::optional<SyntheticKeyError>& busy)
{
    if (!m_personHold)
        m_personHold = std::make_unique<XPersonKeyboardHold>(m_connection);
    for (;;) {
        // Waited for unheld: the person's keyboards are never held across a wait.
        busy = awaitKeyboardFreeLocked(keymap, group);
        if (busy || !m_personHold->available())
            return false;
        // A key pressed between the look and the grab is off the core keyboard while held:
        // given back, it is the person's key down, and the look waits for it as for any other.
        std::vector<xcb_generic_event_t*> other;
        const bool keysDown = m_personHold->take(other);
        for (xcb_generic_event_t* event : other) {
            if (takeQueuedEventLocked(event))
                m_errorSeen = true;
        }
        if (!keysDown) {
            if (!m_personHold->holding())
                return false;
            // Looked at again under the hold, as the last thing before the keys: the grab's round
            // trips come after the first look, and a focus moved or a layout loaded meanwhile
            // would take the whole piece.
            const std::optional<KeyboardLook> look = lookLocked(keymap);
            busy = look ? refusalOfLookLocked(*look, group) : std::optional {SyntheticKeyError::unavailable};
            if (!busy && !look->personKeysDown && !look->grabbedElsewhere)
                return true;
        }
        letPersonKeyboardsGoLocked();
        if (busy)
            return false;
    }
}

void XTestSyntheticKeyboard::releasePostedPersonKeysLocked(const std::uint8_t* coreKeysDown)
{
    // A key of the person's posted again is down on the XTest keyboard until it is released
    // there too: the person's own release reached the core keyboard only, and a modifier
    // pressed on a keyboard where it is down already gives no event at all. The core keyboard
    // takes no release of a key it has up.
    for (auto key = m_personKeysPostedDown.begin(); key != m_personKeysPostedDown.end();) {
        if (coreKeysDown[*key / 8] & (1u << (*key % 8))) {
            ++key;
            continue;
        }
        postUncheckedLocked(*key, false);
        key = m_personKeysPostedDown.erase(key);
    }
}

void XTestSyntheticKeyboard::letPostedPersonKeysGoLocked()
{
    if (m_personKeysPostedDown.empty() || xcb_connection_has_error(m_connection))
        return;
    // Looked at unheld first: while the person still holds every one of them, their keyboards
    // are not held every few milliseconds for nothing.
    xcb_query_keymap_reply_t* unheld = xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr);
    const bool anyUp = unheld && std::any_of(m_personKeysPostedDown.begin(), m_personKeysPostedDown.end(), [&](std::uint16_t keyCode) {
        return !(unheld->keys[keyCode / 8] & (1u << (keyCode % 8)));
    });
    std::free(unheld);
    if (!anyUp)
        return;
    if (!m_personHold)
        m_personHold = std::make_unique<XPersonKeyboardHold>(m_connection);
    std::vector<xcb_generic_event_t*> other;
    m_personHold->take(other);
    for (xcb_generic_event_t* event : other) {
        if (takeQueuedEventLocked(event))
            m_errorSeen = true;
    }
    // Under the hold, as a piece's last look does it. None held: no keyboard of the person's
    // reaches the core keyboard (gone, or another client's grab has it), so no press of theirs
    // can come between this answer and the release.
    if (xcb_query_keymap_reply_t* held = xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr)) {
        releasePostedPersonKeysLocked(held->keys);
        std::free(held);
    }
    letPersonKeyboardsGoLocked();
    m_personHold->stopWatching();
    xcb_flush(m_connection);
}

void XTestSyntheticKeyboard::letPersonKeyboardsGoLocked()
{
    if (!m_personHold || !m_personHold->holding())
        return;
    std::vector<xcb_generic_event_t*> other;
    // Posted again while the keyboards are still held, so what the person types after they are
    // let go comes behind them.
    const auto post = [&](const HeldPersonKey& key) {
        // Posted again through XTest, a key of the person's is ours to the raw input stream
        // (and a grabbed keyboard's own raw events reach no other client): told here.
        if (key.press && key.keyCode < 256) {
            std::lock_guard guard(m_composingWatch->lock);
            m_personComposedWhileHeld = m_personComposedWhileHeld || m_composingWatch->composing[key.keyCode];
        }
        // The person's key is down on the XTest keyboard once posted again: a kill before its
        // release is posted leaves it held there. Known only now, with the keyboards held.
        if (key.press && key.keyCode >= 8 && key.keyCode < 256)
            recordHeldLocked({std::uint16_t(key.keyCode)});
        // Still down on the XTest keyboard from an earlier hold (the person's release of it went
        // to the core keyboard alone, and a hold that finds a key down at its grab lets go before
        // any look releases it): a modifier pressed there again gives no event at all, so the
        // person's new press would never reach the core keyboard (typing would go on under it),
        // and its registration, matched by no event, would make every key of ours after it read
        // as another client's. Let go there first, the person's keyboards held.
        if (key.press && m_personKeysPostedDown.contains(key.keyCode))
            postUncheckedLocked(key.keyCode, false);
        postUncheckedLocked(key.keyCode, key.press);
        if (key.press)
            m_personKeysPostedDown.insert(key.keyCode);
        else
            m_personKeysPostedDown.erase(key.keyCode);
    };
    for (const HeldPersonKey& key : m_personHold->letThrough(other))
        post(key);
    m_personHold->end(other, post);
    // Outside a typing no one reads this connection to take the person's keys from it.
    if (m_runDepth == 0)
        m_personHold->stopWatching();
    xcb_flush(m_connection);
    for (xcb_generic_event_t* event : other) {
        if (takeQueuedEventLocked(event))
            m_errorSeen = true;
    }
}

void XTestSyntheticKeyboard::noteKeymapNoticeLocked(const void* notice)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(notice);
    m_keymapStale = true;
    const bool changedBefore = m_foreignKeymapChange;
    // Each request of this connection is handled before or after another client's change,
    // never during it: the notice's sequence number tells which.
    const auto noteSequence = qScopeGuard([&] {
        if (!changedBefore && m_foreignKeymapChange && !m_foreignChangeSequence)
            m_foreignChangeSequence = event->full_sequence;
    });
    // The modifier keys found stay what they are through a change of other keys' symbols
    // alone (the spare keys this keyboard maps and puts back): a chord made right after a
    // put-back need not read the whole keymap again.
    // The ranges of keys the change names; none: it may touch any.
    std::vector<std::pair<int, int>> ranges;
    bool anyKey = true;
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = static_cast<const xcb_mapping_notify_event_t*>(notice);
        if (mapping->request == XCB_MAPPING_POINTER)
            return;
        if (mapping->request == XCB_MAPPING_KEYBOARD) {
            ranges.emplace_back(mapping->first_keycode, mapping->count);
            anyKey = false;
        }
        // This keyboard changes no modifier map.
        if (mapping->request != XCB_MAPPING_KEYBOARD || !ownKeymapChange(mapping->first_keycode, mapping->count))
            m_foreignKeymapChange = true;
    } else if (type == m_xkbFirstEvent && event->pad0 == XCB_XKB_MAP_NOTIFY) {
        const auto* map = static_cast<const xcb_xkb_map_notify_event_t*>(notice);
        // Types and virtual modifiers belong to no key of their own.
        anyKey = (map->changed & (XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_VIRTUAL_MODS)) != 0;
        // Each part that names its keys, with their range.
        const struct {
            std::uint16_t part;
            std::uint8_t first;
            std::uint8_t count;
        } keyParts[] = {
            {XCB_XKB_MAP_PART_KEY_SYMS, map->firstKeySym, map->nKeySyms},
            {XCB_XKB_MAP_PART_KEY_ACTIONS, map->firstKeyAct, map->nKeyActs},
            {XCB_XKB_MAP_PART_KEY_BEHAVIORS, map->firstKeyBehavior, map->nKeyBehavior},
            {XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS, map->firstKeyExplicit, map->nKeyExplicit},
            {XCB_XKB_MAP_PART_MODIFIER_MAP, map->firstModMapKey, map->nModMapKeys},
            {XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP, map->firstVModMapKey, map->nVModMapKeys},
        };
        for (const auto& part : keyParts) {
            if (map->changed & part.part) {
                ranges.emplace_back(part.first, part.count);
                if (!ownKeymapChange(part.first, part.count))
                    m_foreignKeymapChange = true;
            }
        }
        // A layout loaded (setxkbmap) changes the types too; a change of the keys' symbols alone
        // does not.
        if (anyKey)
            m_foreignKeymapChange = true;
    } else if (type == m_xkbFirstEvent && event->pad0 == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
        const auto* keyboard = static_cast<const xcb_xkb_new_keyboard_notify_event_t*>(notice);
        // Another layout loaded (setxkbmap asks for a keyboard by its names). A change of keys'
        // symbols tells the devices of the keyboard too, with the request that made it: its map
        // notice says which keys it changed, and is judged by them.
        const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id);
        const bool symbolsChange = (xkb && keyboard->requestMajor == xkb->major_opcode && keyboard->requestMinor == XCB_XKB_SET_MAP)
            || keyboard->requestMajor == XCB_CHANGE_KEYBOARD_MAPPING;
        if ((keyboard->changed & (XCB_XKB_NKN_DETAIL_KEYCODES | XCB_XKB_NKN_DETAIL_GEOMETRY)) && !symbolsChange)
            m_foreignKeymapChange = true;
    }
    const bool modifierKeyTouched = anyKey || std::any_of(m_modifierKeyCodes.begin(), m_modifierKeyCodes.end(), [&](const auto& found) {
        return found.second && std::any_of(ranges.begin(), ranges.end(), [&](const std::pair<int, int>& range) {
            return *found.second >= range.first && *found.second < range.first + range.second;
        });
    });
    if (modifierKeyTouched)
        m_modifierKeyCodes.clear();
}

bool XTestSyntheticKeyboard::ownKeymapChange(std::uint8_t first, std::uint8_t count) const
{
    if (count == 0)
        return true;
    return m_ownLastKey != 0 && first >= m_ownFirstKey && int(first) + int(count) - 1 <= int(m_ownLastKey);
}

void XTestSyntheticKeyboard::noteOwnWriteLocked(std::uint16_t first, std::uint16_t last)
{
    if (m_ownLastKey == 0) {
        m_ownFirstKey = first;
        m_ownLastKey = last;
        return;
    }
    m_ownFirstKey = std::min(m_ownFirstKey, first);
    m_ownLastKey = std::max(m_ownLastKey, last);
}

xkb_keymap* XTestSyntheticKeyboard::currentKeymapLocked()
{
    // A keymap change the server made before this call (setxkbmap just now) has then reached
    // this connection, and the cached keymap is dropped for it.
    syncLocked();
    if (m_keymapStale && m_keymap) {
        xkb_keymap_unref(m_keymap);
        m_keymap = nullptr;
    }
    m_keymapStale = false;
    if (!m_keymap)
        m_keymap = xkb_x11_keymap_new_from_device(m_context, m_connection, m_deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    return m_keymap;
}

std::optional<std::uint16_t> XTestSyntheticKeyboard::modifierKeyCode(SyntheticModifier modifier)
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return std::nullopt;
    // The notices so far first: one that touched the modifier keys drops what was found.
    syncLocked();
    if (const auto known = m_modifierKeyCodes.find(modifier); known != m_modifierKeyCodes.end())
        return known->second;
    xkb_keymap* keymap = currentKeymapLocked();
    if (!keymap)
        return std::nullopt;
    const std::optional<std::uint16_t> found = [&]() -> std::optional<std::uint16_t> {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, syntheticModifierName(modifier));
        if (index == XKB_MOD_INVALID)
            return std::nullopt;
        const xkb_mod_mask_t wanted = xkb_mod_mask_t(1) << index;
        // The lowest key whose press alone holds the modifier.
        const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last && key <= 0xFFFF; ++key) {
            std::unique_ptr<xkb_state, SyntheticKeyboardStateRelease> state(xkb_state_new(keymap));
            if (!state)
                return std::nullopt;
            xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
            if (xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED) == wanted)
                return std::uint16_t(key);
        }
        return std::nullopt;
    }();
    m_modifierKeyCodes[modifier] = found;
    return found;
}

Result<Done, SyntheticKeyError> XTestSyntheticKeyboard::postKey(std::uint16_t keyCode, bool press)
{
    std::lock_guard lock(m_mutex);
    return postKeyLocked(keyCode, press);
}

Result<Done, SyntheticKeyError> XTestSyntheticKeyboard::postKeyLocked(std::uint16_t keyCode, bool press)
{
    if (!m_available || !xtestLocked())
        return Unexpected{SyntheticKeyError::unavailable};
    if (keyCode < 8 || keyCode > 255)
        return Unexpected{SyntheticKeyError::postFailed};
    // A key of a chord stays down between the caller's calls: a signal meanwhile releases it.
    const int slot = emergencySlotLocked();
    if (press)
        recordHeldLocked({keyCode});
    if (press && !SyntheticKeymapEmergency::notePressed(slot, keyCode))
        return Unexpected{SyntheticKeyError::interrupted};
    if (m_registration) {
        m_registration(press, keyCode);
        ++m_ownKeyEventsRegistered;
    }
    const xcb_void_cookie_t posted = m_xtest->fake_input_checked(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE,
        std::uint8_t(keyCode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, posted)) {
        std::free(error);
        // A refused press left the key up; a refused release may have left it down.
        if (press)
            SyntheticKeymapEmergency::noteReleased(slot, keyCode);
        return Unexpected{SyntheticKeyError::postFailed};
    }
    if (xcb_connection_has_error(m_connection))
        return Unexpected{SyntheticKeyError::unavailable};
    if (!press)
        SyntheticKeymapEmergency::noteReleased(slot, keyCode);
    return Done{};
}

const XTestLibrary* XTestSyntheticKeyboard::xtestLocked()
{
    if (!m_xtest) {
        const LateLoadedLibrary<XTestLibrary>& library = systemLibrary<XTestLibrary>();
        if (!library.functions)
            qCWarning(lcSyntheticKeys).noquote() << "No synthetic keys:" << library.error;
        m_xtest = library.functions;
    }
    return m_xtest;
}

unsigned int XTestSyntheticKeyboard::postUncheckedLocked(std::uint16_t keyCode, bool press)
{
    if (m_registration) {
        m_registration(press, keyCode);
        ++m_ownKeyEventsRegistered;
    }
    return m_xtest->fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, std::uint8_t(keyCode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0).sequence;
}

void XTestSyntheticKeyboard::watchPersonKeys(std::shared_ptr<XRawInputStream> stream)
{
    std::lock_guard lock(m_mutex);
    m_personKeys.reset();
    m_personKeysStream = std::move(stream);
    if (!m_personKeysStream || m_personKeysStream->status() != XRawInputStream::Status::available)
        return;
    XRawInputStream::SubscribeOptions options;
    options.delivery = XRawInputStream::Delivery::streamThread;
    // Ours too: where another client's XTest key falls among them tells whether it shared a
    // piece's modifiers.
    options.includeOwnSynthetic = true;
    // Shared with the handler: the stream thread may call it while the keyboard goes.
    m_personKeys = m_personKeysStream->subscribe(
        [last = m_lastPersonKey, watch = m_composingWatch](const RawInputEvent& event) {
            const bool key = event.kind == RawInputKind::keyPress || event.kind == RawInputKind::keyRelease;
            if (key && event.deviceIsXTest) {
                std::lock_guard guard(watch->lock);
                if (event.isOwnSynthetic) {
                    ++watch->ownXTestEvents;
                    // A key of theirs pressed after our last look and still down: ours go out
                    // over it (and may release it, or be lost under it).
                    if (std::any_of(watch->foreignDown.begin(), watch->foreignDown.end(), [](bool down) { return down; })
                        && watch->ownOverForeignDown.size() < 4096)
                        watch->ownOverForeignDown.push_back(watch->ownXTestEvents);
                } else {
                    if (watch->foreignXTestAfterOwn.size() < 4096)
                        watch->foreignXTestAfterOwn.push_back(watch->ownXTestEvents);
                    if (event.detail < watch->foreignDown.size())
                        watch->foreignDown[event.detail] = event.kind == RawInputKind::keyPress;
                }
            }
            if (event.isOwnSynthetic || event.kind != RawInputKind::keyPress)
                return;
            if (!event.isModifier)
                last->store(event.detail);
            std::lock_guard guard(watch->lock);
            if (event.detail < watch->composing.size() && watch->composing[event.detail])
                ++(event.deviceIsXTest ? watch->xtestPresses : watch->personPresses);
        },
        nullptr, options);
}

bool XTestSyntheticKeyboard::composePendingLocked(xkb_keymap* keymap, std::uint32_t group)
{
    if (!m_personKeysStream)
        return false;
    // Every key the person pressed before now has reached the stream.
    m_personKeysStream->sync();
    const std::uint32_t keyCode = m_lastPersonKey->load();
    if (keyCode < 8 || keyCode > xkb_keymap_max_keycode(keymap))
        return false;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, keyCode);
    if (layouts == 0)
        return false;
    const xkb_layout_index_t layout = group < layouts ? group : 0;
    const xkb_level_index_t levels = std::min<xkb_level_index_t>(2, xkb_keymap_num_levels_for_key(keymap, keyCode, layout));
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, keyCode, layout, level, &symbols);
        for (int index = 0; index < count; ++index) {
            if ((symbols[index] >= XKB_KEY_dead_grave && symbols[index] <= XKB_KEY_dead_greek) || symbols[index] == XKB_KEY_Multi_key)
                return true;
        }
    }
    return false;
}

namespace {

bool startsSequenceOrChangesLock(xkb_keysym_t symbol)
{
    return (symbol >= XKB_KEY_dead_grave && symbol <= XKB_KEY_dead_greek) || symbol == XKB_KEY_Multi_key
        || symbol == XKB_KEY_Caps_Lock || symbol == XKB_KEY_Shift_Lock;
}

} // namespace

void XTestSyntheticKeyboard::markComposingKeysLocked(xkb_keymap* keymap)
{
    if (!m_personKeysStream)
        return;
    std::array<bool, 256> composing {};
    const xkb_keycode_t last = std::min<xkb_keycode_t>(255, xkb_keymap_max_keycode(keymap));
    for (xkb_keycode_t keyCode = std::max<xkb_keycode_t>(8, xkb_keymap_min_keycode(keymap)); keyCode <= last; ++keyCode) {
        // Every group and level: the person may press it in any of them.
        for (xkb_layout_index_t layout = 0; layout < xkb_keymap_num_layouts_for_key(keymap, keyCode) && !composing[keyCode]; ++layout) {
            for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(keymap, keyCode, layout); ++level) {
                const xkb_keysym_t* symbols = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap, keyCode, layout, level, &symbols);
                if (std::any_of(symbols, symbols + count, startsSequenceOrChangesLock))
                    composing[keyCode] = true;
            }
        }
    }
    std::lock_guard guard(m_composingWatch->lock);
    m_composingWatch->composing = composing;
    m_personComposingMark = m_composingWatch->personPresses;
    m_xtestComposingMark = m_composingWatch->xtestPresses;
    m_personComposedWhileHeld = false;
}

XTestSyntheticKeyboard::ComposingPresses XTestSyntheticKeyboard::composingPressesSinceMarkLocked()
{
    ComposingPresses pressed;
    if (!m_personKeysStream)
        return pressed;
    // A stream that cannot tell cannot vouch for the keys: taken as pressed.
    const bool synced = m_personKeysStream->sync();
    std::lock_guard guard(m_composingWatch->lock);
    pressed.person = !synced || m_composingWatch->personPresses != m_personComposingMark || m_personComposedWhileHeld;
    m_personComposedWhileHeld = false;
    pressed.throughXTest = !synced || m_composingWatch->xtestPresses != m_xtestComposingMark;
    m_personComposingMark = m_composingWatch->personPresses;
    m_xtestComposingMark = m_composingWatch->xtestPresses;
    // Only where our own keys are told apart from the others' on the XTest keyboard. One that
    // came before the piece's first key or after its last shares none of their modifiers.
    if (m_registration && synced) {
        // Synced, the stream has seen every key event of ours registered so far: the two counts
        // differ by ours it saw before this keyboard's first.
        const std::uint64_t offset = m_composingWatch->ownXTestEvents - m_ownKeyEventsRegistered;
        const std::uint64_t first = m_lastPieceFirstOwnEvent + offset;
        const std::uint64_t end = m_lastPieceEndOwnEvent + offset;
        pressed.foreignAmongPiece = m_lastPieceEndOwnEvent > m_lastPieceFirstOwnEvent
            && std::any_of(m_composingWatch->foreignXTestAfterOwn.begin(), m_composingWatch->foreignXTestAfterOwn.end(),
                [&](std::uint64_t ownBefore) { return ownBefore > first && ownBefore < end; });
        pressed.foreignAmongPiece = pressed.foreignAmongPiece
            || (m_lastPieceEndOwnEvent > m_lastPieceFirstOwnEvent
                && std::any_of(m_composingWatch->ownOverForeignDown.begin(), m_composingWatch->ownOverForeignDown.end(),
                    [&](std::uint64_t own) { return own > first && own <= end; }));
        m_composingWatch->foreignXTestAfterOwn.clear();
        m_composingWatch->ownOverForeignDown.clear();
        m_lastPieceFirstOwnEvent = m_lastPieceEndOwnEvent = 0;
    }
    return pressed;
}

std::vector<std::uint16_t> XTestSyntheticKeyboard::spareKeyCodes()
{
    std::lock_guard lock(m_mutex);
    return spareKeyCodesLocked();
}

std::optional<XTestSyntheticKeyboard::CoreMapping> XTestSyntheticKeyboard::coreMappingLocked()
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    CoreMapping mapping;
    mapping.first = setup->min_keycode;
    mapping.last = setup->max_keycode;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(m_connection,
        xcb_get_keyboard_mapping(m_connection, setup->min_keycode, std::uint8_t(setup->max_keycode - setup->min_keycode + 1)), nullptr);
    if (!reply)
        return std::nullopt;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
    mapping.perKey = reply->keysyms_per_keycode;
    mapping.keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply));
    std::free(reply);
    if (mapping.perKey <= 0 || mapping.keysyms.size() < std::size_t(mapping.last - mapping.first + 1) * std::size_t(mapping.perKey))
        return std::nullopt;
    return mapping;
}

std::vector<std::uint16_t> XTestSyntheticKeyboard::spareKeyCodesLocked()
{
    std::vector<std::uint16_t> spare;
    if (!m_available)
        return spare;
    const std::optional<CoreMapping> mapping = coreMappingLocked();
    if (!mapping)
        return spare;
    for (int key = mapping->last; key >= mapping->first; --key) {
        const std::vector<std::uint32_t> row = mapping->row(std::uint16_t(key));
        if (std::all_of(row.begin(), row.end(), [](std::uint32_t keysym) { return keysym == XCB_NO_SYMBOL; }))
            spare.push_back(std::uint16_t(key));
        if (int(spare.size()) == m_options.maxSpareKeyCodes)
            break;
    }
    return spare;
}

bool XTestSyntheticKeyboard::setSpareSymbolsLocked(std::uint16_t keyCode, std::uint32_t keysym)
{
    // Both levels the same, so Shift held by the user changes nothing. Unchecked: the caller's
    // round trip after a batch of them tells whether one was refused.
    const xcb_keysym_t symbols[2] = {keysym, keysym};
    noteOwnWriteLocked(keyCode, keyCode);
    xcb_change_keyboard_mapping(m_connection, 1, std::uint8_t(keyCode), 2, symbols);
    return !xcb_connection_has_error(m_connection);
}

namespace {

// An XKB symbol map of one key: four type indexes, the group info, the width, the number of
// symbols (16 bits), then the symbols.
std::uint16_t symbolMapSymbolCount(const QByteArray& map)
{
    std::uint16_t symbols = 0;
    if (map.size() >= 8)
        std::memcpy(&symbols, map.constData() + 6, 2);
    return symbols;
}

// One group of the one-level type (type 0 in every XKB keymap): the character whatever the
// modifiers.
QByteArray oneLevelSymbolMap(std::uint32_t keysym)
{
    QByteArray map("\0\0\0\0\1\1\1\0", 8);
    map.append(reinterpret_cast<const char*>(&keysym), 4);
    return map;
}

// The symbol map of a remapped key: as many groups as its highest character needs, each of
// the one-level type, or of the two-level type (type 1 in every XKB keymap) where a character
// is on the shifted level.
QByteArray placesSymbolMap(const std::array<std::uint32_t, 8>& places)
{
    std::uint8_t groups = 1;
    std::uint8_t width = 1;
    for (std::uint8_t group = 0; group < 4; ++group) {
        for (std::uint8_t level = 0; level < 2; ++level) {
            if (places[group * 2 + level] != 0) {
                groups = std::max<std::uint8_t>(groups, group + 1);
                width = std::max<std::uint8_t>(width, level + 1);
            }
        }
    }
    if (groups == 1 && width == 1)
        return oneLevelSymbolMap(places[0]);
    QByteArray map(8, '\0');
    for (int group = 0; group < 4; ++group)
        map[group] = char(width == 2 ? 1 : 0);
    map[4] = char(groups);
    map[5] = char(width);
    const std::uint16_t symbols = std::uint16_t(groups * width);
    std::memcpy(map.data() + 6, &symbols, 2);
    for (int group = 0; group < groups; ++group) {
        for (int level = 0; level < width; ++level)
            map.append(reinterpret_cast<const char*>(&places[std::size_t(group * 2 + level)]), 4);
    }
    return map;
}

// The characters of a remapped key, in the order of its places.
std::vector<std::uint32_t> placesKeysyms(const std::array<std::uint32_t, 8>& places)
{
    std::vector<std::uint32_t> keysyms;
    for (const std::uint32_t keysym : places) {
        if (keysym != 0)
            keysyms.push_back(keysym);
    }
    return keysyms;
}

// Whether a key's core symbols are some of `keysyms` and nothing else (and at least one).
bool rowGivesOnly(const std::vector<std::uint32_t>& row, const std::vector<std::uint32_t>& keysyms)
{
    return SyntheticKeymapEmergency::rowGivesOnly(row.data(), row.size(), keysyms.data(), keysyms.size());
}

} // namespace

std::optional<std::map<std::uint16_t, QByteArray>> XTestSyntheticKeyboard::readSymbolMapsLocked(std::uint16_t first, std::uint16_t last)
{
    const std::uint8_t count = std::uint8_t(last - first + 1);
    xcb_xkb_get_map_reply_t* reply = xcb_xkb_get_map_reply(m_connection,
        xcb_xkb_get_map(m_connection, XCB_XKB_ID_USE_CORE_KBD, 0, XCB_XKB_MAP_PART_KEY_SYMS, 0, 0, std::uint8_t(first), count, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0, 0),
        nullptr);
    if (!reply)
        return std::nullopt;
    std::unique_ptr<xcb_xkb_get_map_reply_t, decltype(&std::free)> held(reply, &std::free);
    if (reply->present != XCB_XKB_MAP_PART_KEY_SYMS || reply->firstKeySym != first || reply->nKeySyms != count)
        return std::nullopt;
    m_xkbMinKeyCode = reply->minKeyCode;
    m_xkbMaxKeyCode = reply->maxKeyCode;
    // The reply's map is the list of the keys' symbol maps alone.
    const auto* in = static_cast<const std::uint8_t*>(xcb_xkb_get_map_map(reply));
    const std::uint8_t* end = reinterpret_cast<const std::uint8_t*>(reply) + 32 + std::size_t(reply->length) * 4;
    std::map<std::uint16_t, QByteArray> maps;
    for (std::uint16_t key = first; key <= last; ++key) {
        if (in + 8 > end)
            return std::nullopt;
        std::uint16_t symbols = 0;
        std::memcpy(&symbols, in + 6, 2);
        const std::size_t size = 8 + std::size_t(symbols) * 4;
        if (in + size > end)
            return std::nullopt;
        maps[key] = QByteArray(reinterpret_cast<const char*>(in), qsizetype(size));
        in += size;
    }
    return maps;
}

bool XTestSyntheticKeyboard::writeSymbolMapsLocked(const std::map<std::uint16_t, QByteArray>& maps)
{
    // XKB's own request changes a range of keys at once: one change notice for all of them
    // instead of one per key (the core request's range would rewrite the keys between from
    // their core symbols, which loses their XKB levels). The caller gives every key of the
    // range, those between as the server has them.
    if (maps.empty())
        return false;
    const std::uint16_t first = maps.begin()->first;
    const std::uint16_t last = maps.rbegin()->first;
    if (std::size_t(last - first + 1) != maps.size())
        return false;
    noteOwnWriteLocked(first, last);
    QByteArray out;
    std::uint16_t totalSymbols = 0;
    for (const auto& [key, map] : maps) {
        out += map;
        totalSymbols = std::uint16_t(totalSymbols + symbolMapSymbolCount(map));
    }
    const xcb_void_cookie_t set = xcb_xkb_set_map_checked(m_connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_MAP_PART_KEY_SYMS, 0,
        m_xkbMinKeyCode, m_xkbMaxKeyCode, 0, 0, std::uint8_t(first), std::uint8_t(maps.size()), totalSymbols, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, out.constData());
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, set)) {
        std::free(error);
        return false;
    }
    return true;
}

bool XTestSyntheticKeyboard::changeSymbolMapsLocked(const std::map<std::uint16_t, QByteArray>& changes)
{
    if (changes.empty())
        return true;
    std::optional<std::map<std::uint16_t, QByteArray>> maps = readSymbolMapsLocked(changes.begin()->first, changes.rbegin()->first);
    if (!maps)
        return false;
    for (const auto& [key, map] : changes)
        (*maps)[key] = map;
    return writeSymbolMapsLocked(*maps);
}

std::vector<std::uint8_t> XTestSyntheticKeyboard::putBackRequest(std::uint16_t keyCode) const
{
    // The XKB request that gives the key its symbol map back, for the signal handlers; a map
    // with symbols (no spare key has any) leaves them the core change to no symbol.
    const auto original = m_originalSymbolMaps.find(keyCode);
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id);
    if (original == m_originalSymbolMaps.end() || symbolMapSymbolCount(original->second) != 0 || original->second.size() != 8 || !xkb
        || !xkb->present)
        return {};
    xcb_xkb_set_map_request_t request {};
    request.major_opcode = xkb->major_opcode;
    request.minor_opcode = XCB_XKB_SET_MAP;
    request.length = std::uint16_t((sizeof request + 8) / 4);
    request.deviceSpec = XCB_XKB_ID_USE_CORE_KBD;
    request.present = XCB_XKB_MAP_PART_KEY_SYMS;
    request.minKeyCode = m_xkbMinKeyCode;
    request.maxKeyCode = m_xkbMaxKeyCode;
    request.firstKeySym = std::uint8_t(keyCode);
    request.nKeySyms = 1;
    std::vector<std::uint8_t> bytes(sizeof request + 8);
    std::memcpy(bytes.data(), &request, sizeof request);
    std::memcpy(bytes.data() + sizeof request, original->second.constData(), 8);
    return bytes;
}

bool XTestSyntheticKeyboard::recordRemapsLocked(const std::map<std::uint16_t, KeyPlaces>& remapped,
    const std::map<std::uint16_t, KeyPlaces>& previous)
{
    std::vector<SyntheticKeymapJournal::Remap> record;
    for (const auto& [keyCode, places] : remapped) {
        const auto before = previous.find(keyCode);
        record.push_back({keyCode, placesKeysyms(places),
            m_originalSymbolMaps.count(keyCode) ? m_originalSymbolMaps.at(keyCode) : QByteArray(),
            before == previous.end() || before->second == places ? std::vector<std::uint32_t>() : placesKeysyms(before->second)});
    }
    return m_journal && m_journal->record(record);
}

void XTestSyntheticKeyboard::recordHeldLocked(const std::vector<std::uint16_t>& keyCodes)
{
    if (!m_journal || std::all_of(keyCodes.begin(), keyCodes.end(), [&](std::uint16_t keyCode) { return m_heldRecorded.count(keyCode) > 0; }))
        return;
    std::set<std::uint16_t> next = m_heldRecorded;
    next.insert(keyCodes.begin(), keyCodes.end());
    m_journal->setHeld(std::vector<std::uint16_t>(next.begin(), next.end()));
    // The keys go down all the same: a record that cannot be written (a full disk) must not
    // take away the person's paste, and a caught signal still releases them. Tried again with
    // the next key.
    if (recordRemapsLocked(m_remapped, {}))
        m_heldRecorded = std::move(next);
    else
        qCWarning(lcSyntheticKeys) << "The keys about to be pressed could not be recorded: a kill while they are down leaves them held";
}

void XTestSyntheticKeyboard::lockGroupLocked(std::uint32_t group)
{
    xcb_xkb_latch_lock_state(m_connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, std::uint8_t(group), 0, 0, 0);
}

void XTestSyntheticKeyboard::nameConnectionLocked()
{
    if (m_connectionNamed)
        return;
    m_connectionNamed = true;
    // The record names this connection as the server knows it, so the next start can wait
    // until the server has closed it (and with it done or dropped what it was sent) after a kill.
    const std::uint32_t base = xcb_get_setup(m_connection)->resource_id_base;
    const std::uint32_t pid = xcbServerNamesClientProcesses(m_connection) ? xcbClientProcess(m_connection, base).value_or(0) : 0;
    if (m_journal)
        m_journal->setClient({base, pid});
    // A resource of the connection's, for the signal handlers to name it to the server.
    m_connectionMarker = xcb_generate_id(m_connection);
    xcb_create_gc(m_connection, m_connectionMarker, m_root, 0, nullptr);
}

int XTestSyntheticKeyboard::emergencySlotLocked()
{
    if (m_emergencySlot >= 0)
        return m_emergencySlot;
    // The handlers have the server close this connection first, by a resource of its own that
    // the server must have made before any signal can name it.
    if (!m_connectionNamed) {
        nameConnectionLocked();
        syncLocked();
    }
    if (!m_emergencyConnection) {
        m_emergencyConnection = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), nullptr);
        // XKB answers a client's requests only once it asked to use the extension.
        const xcb_xkb_use_extension_cookie_t used
            = xcb_xkb_use_extension(m_emergencyConnection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION);
        m_emergencyLastSequence = std::uint16_t(used.sequence);
        std::free(xcb_xkb_use_extension_reply(m_emergencyConnection, used, nullptr));
    }
    m_emergencySlot = SyntheticKeymapEmergency::attach(m_emergencyConnection, m_emergencyLastSequence, m_connectionMarker, m_xtestOpcode);
    return m_emergencySlot;
}

std::vector<std::uint8_t> XTestSyntheticKeyboard::locksRequest(std::uint32_t group, std::uint8_t lockMask, std::uint8_t lockedMods) const
{
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return {};
    xcb_xkb_latch_lock_state_request_t request {};
    request.major_opcode = xkb->major_opcode;
    request.minor_opcode = XCB_XKB_LATCH_LOCK_STATE;
    request.length = std::uint16_t(sizeof request / 4);
    request.deviceSpec = XCB_XKB_ID_USE_CORE_KBD;
    request.affectModLocks = lockMask;
    request.modLocks = std::uint8_t(lockedMods & lockMask);
    request.lockGroup = 1;
    request.groupLock = std::uint8_t(group);
    std::vector<std::uint8_t> bytes(sizeof request);
    std::memcpy(bytes.data(), &request, sizeof request);
    return bytes;
}

bool XTestSyntheticKeyboard::endedClientConnectedLocked(const SyntheticKeymapJournal::Client& client)
{
    // Without the process the server saw on it, whether it is still there cannot be told.
    if (client.resourceBase == 0 || client.serverPid == 0 || !xcbServerNamesClientProcesses(m_connection))
        return false;
    // Another client in the same slot has another process: that one is gone.
    return xcbClientProcess(m_connection, client.resourceBase) == client.serverPid;
}

bool XTestSyntheticKeyboard::remapKeysLocked(const std::vector<SpareKeyRemap>& remaps)
{
    if (!m_available || !m_journal || remaps.empty())
        return false;
    std::map<std::uint16_t, KeyPlaces> next = m_remapped;
    for (const SpareKeyRemap& remap : remaps) {
        if (remap.group >= 4 || remap.level >= 2)
            return false;
        next[remap.keyCode][remap.group * 2 + remap.level] = remap.keysym;
    }
    std::map<std::uint16_t, QByteArray> changes;
    for (const SpareKeyRemap& remap : remaps)
        changes[remap.keyCode] = placesSymbolMap(next[remap.keyCode]);
    // The keys' symbol maps as they are, before they are first taken: what goes back.
    std::optional<std::map<std::uint16_t, QByteArray>> maps = readSymbolMapsLocked(changes.begin()->first, changes.rbegin()->first);
    if (maps) {
        for (const auto& [keyCode, change] : changes)
            m_originalSymbolMaps.try_emplace(keyCode, (*maps)[keyCode]);
    } else if (std::any_of(changes.begin(), changes.end(), [](const auto& change) { return change.second.size() > 12; })) {
        // The core request gives a key one character alone: more places need XKB's.
        return false;
    }
    nameConnectionLocked();
    // On the disk before the server has it: a kill after this line leaves a record, which
    // names what each key gives before the change as well as after it.
    if (!recordRemapsLocked(next, m_remapped))
        return false;
    reachRemapStep(RemapStep::recorded);
    emergencySlotLocked();
    // A signal's handler that began its way out may have read what is remapped already: a
    // change sent now could land after its put-back, and stay for good.
    bool noted = true;
    for (const auto& [keyCode, change] : changes) {
        std::vector<std::uint32_t> ours = placesKeysyms(next[keyCode]);
        if (const auto before = m_remapped.find(keyCode); before != m_remapped.end()) {
            for (const std::uint32_t keysym : placesKeysyms(before->second))
                ours.push_back(keysym);
        }
        noted = SyntheticKeymapEmergency::noteRemapped(m_emergencySlot, keyCode, putBackRequest(keyCode), ours) && noted;
    }
    reachRemapStep(RemapStep::noted);
    if (!noted)
        return false;
    m_remapped = std::move(next);
    const auto changed = [&](bool done) {
        if (done)
            reachRemapStep(RemapStep::changed);
        return done;
    };
    if (maps) {
        for (const auto& [key, map] : changes)
            (*maps)[key] = map;
        if (writeSymbolMapsLocked(*maps)) {
            reachRemapStep(RemapStep::sent);
            return changed(syncLocked());
        }
    }
    bool sent = true;
    for (const auto& [keyCode, change] : changes)
        sent = change.size() == 12 && setSpareSymbolsLocked(keyCode, m_remapped[keyCode][0]) && sent;
    reachRemapStep(RemapStep::sent);
    return changed(syncLocked() && sent);
}

void XTestSyntheticKeyboard::reachRemapStep(RemapStep step)
{
    if (!m_options.remapStep)
        return;
    // What was sent is on its way to the server at the step, as a signal there would find it.
    xcb_flush(m_connection);
    m_options.remapStep(step);
}

void XTestSyntheticKeyboard::putBackKeysLocked(std::vector<std::uint16_t> keyCodes)
{
    // A copy: the caller may hand in the held keys, which this empties.
    if (keyCodes.empty() || !m_available)
        return;
    // Each key's symbol map as it was before it was taken (exactly, XKB's levels and all);
    // without it, no symbol through the core request. Only a key that still holds what this
    // keyboard put on it: a layout loaded since (setxkbmap) may have given it a symbol of its
    // own, which a put-back would wipe.
    std::sort(keyCodes.begin(), keyCodes.end());
    keyCodes.erase(std::unique(keyCodes.begin(), keyCodes.end()), keyCodes.end());
    const std::optional<CoreMapping> now = coreMappingLocked();
    std::vector<std::uint16_t> ours;
    for (std::uint16_t keyCode : keyCodes) {
        const auto places = m_remapped.find(keyCode);
        if (!now || keyCode < now->first || keyCode > now->last
            || (places != m_remapped.end() && rowGivesOnly(now->row(keyCode), placesKeysyms(places->second))))
            ours.push_back(keyCode);
        else
            qCInfo(lcSyntheticKeys) << "Key" << keyCode << "holds another symbol than ours now: it stays as the layout has it";
    }
    std::map<std::uint16_t, QByteArray> originals;
    for (std::uint16_t keyCode : ours) {
        if (const auto original = m_originalSymbolMaps.find(keyCode); original != m_originalSymbolMaps.end())
            originals[keyCode] = original->second;
    }
    if (!ours.empty() && (originals.size() != ours.size() || !changeSymbolMapsLocked(originals))) {
        for (std::uint16_t keyCode : ours)
            setSpareSymbolsLocked(keyCode, XCB_NO_SYMBOL);
    }
    syncLocked();
    // The connection closed under the put-back (a caught signal's handler has the server close
    // it first): none of it may have landed. The keys stay noted for the handler and in the
    // record for the next start, each of which puts back a key that still gives only ours;
    // forgotten here, a key the handler did not take would stay remapped for good.
    if (xcb_connection_has_error(m_connection))
        return;
    for (std::uint16_t keyCode : keyCodes) {
        m_remapped.erase(keyCode);
        m_originalSymbolMaps.erase(keyCode);
        m_heldRemaps.erase(std::remove(m_heldRemaps.begin(), m_heldRemaps.end(), keyCode), m_heldRemaps.end());
        SyntheticKeymapEmergency::noteBack(m_emergencySlot, keyCode);
    }
    // No typing runs while keys go back: the person's group is theirs.
    if (m_runDepth == 0 && m_lockedGroupRecorded) {
        m_journal->setLockedGroup(std::nullopt);
        m_lockedGroupRecorded = false;
    }
    recordRemapsLocked(m_remapped, {});
}

int XTestSyntheticKeyboard::putBackAbandonedRemaps()
{
    std::lock_guard lock(m_mutex);
    if (!m_available || !m_journal)
        return 0;
    int putBack = 0;
    const std::vector<SyntheticKeymapJournal::Abandoned> abandoned = m_journal->abandoned();
    for (const SyntheticKeymapJournal::Abandoned& record : abandoned) {
        const bool heldKeys = record.held && !record.held->empty();
        if (!record.remaps.empty() || record.capsLocked || heldKeys) {
            // A killed process's connection lives on in the server until the server has read
            // what its socket still holds: a change it sent last can still be carried out, and
            // the keys are read only once the server has closed the connection.
            if (endedClientConnectedLocked(record.client)) {
                qCInfo(lcSyntheticKeys) << "The server still holds the connection of an ended process: its keys go back once it is closed";
                const auto patience = std::chrono::steady_clock::now() + m_options.endedClientPatience;
                while (endedClientConnectedLocked(record.client) && std::chrono::steady_clock::now() < patience)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            const std::optional<CoreMapping> mapping = coreMappingLocked();
            if (!mapping)
                return putBack;
            std::map<std::uint16_t, QByteArray> originals;
            std::vector<std::uint16_t> withoutOriginal;
            for (const SyntheticKeymapJournal::Remap& remap : record.remaps) {
                if (remap.keyCode < mapping->first || remap.keyCode > mapping->last)
                    continue;
                // Only a key that still gives exactly what was put on it (or, killed before the
                // server made the change, what it gave before): one the layout has given a
                // symbol of its own since (setxkbmap) stays as it is.
                const std::vector<std::uint32_t> row = mapping->row(remap.keyCode);
                const bool ours = rowGivesOnly(row, remap.keysyms) || (!remap.previousKeysyms.empty() && rowGivesOnly(row, remap.previousKeysyms));
                if (!ours)
                    continue;
                if (remap.original.size() >= 8 && std::size_t(remap.original.size()) == 8 + std::size_t(symbolMapSymbolCount(remap.original)) * 4)
                    originals[remap.keyCode] = remap.original;
                else
                    withoutOriginal.push_back(remap.keyCode);
                ++putBack;
            }
            if (!changeSymbolMapsLocked(originals)) {
                for (const auto& [keyCode, original] : originals)
                    withoutOriginal.push_back(keyCode);
            }
            for (std::uint16_t keyCode : withoutOriginal)
                setSpareSymbolsLocked(keyCode, XCB_NO_SYMBOL);
            // Killed while it typed with the person's Caps Lock unlocked: locked again.
            if (record.capsLocked)
                xcb_xkb_latch_lock_state(m_connection, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_LOCK, 0, 0, 0, 0, 0);
            // Killed while it typed in another group: the person's is locked again.
            if (record.lockedGroup) {
                xcb_xkb_get_state_reply_t* state
                    = xcb_xkb_get_state_reply(m_connection, xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
                if (state && state->lockedGroup != *record.lockedGroup)
                    lockGroupLocked(*record.lockedGroup);
                std::free(state);
            }
            // A refused request (another error of this connection's reads the same) leaves
            // the record as done: trying it at every start would change nothing.
            syncLocked();
            if (xcb_connection_has_error(m_connection))
                return putBack;
        }
        SyntheticKeymapJournal::forget(record);
    }
    if (putBack > 0)
        qCInfo(lcSyntheticKeys) << "Put back" << putBack << "keys an ended process had left remapped";
    // A process killed between a key's press and its release (a stroke, a paste chord, a key of
    // the person's posted again) left it down on the XTest keyboard, and nothing else will
    // release it: the desktop would take the person's keys with Ctrl held, and every typing
    // after it would wait for it to come up. Released: the keys its record names that the XTest
    // keyboard still holds. A release posted through XTest lets the key go on the core keyboard
    // even while the person's own keyboard holds it, so a key the person holds as Venkal starts
    // is left alone.
    std::set<std::uint16_t> release;
    bool unlisted = false;
    for (const SyntheticKeymapJournal::Abandoned& record : abandoned) {
        if (record.held)
            release.insert(record.held->begin(), record.held->end());
        else
            unlisted = true;
    }
    const std::optional<std::bitset<256>> xtestDown = abandoned.empty() ? std::nullopt : xtestKeyboardKeysDown(m_connection);
    if (xtestDown) {
        std::erase_if(release, [&](std::uint16_t keyCode) { return !xtestDown->test(keyCode); });
        for (int keyCode = 8; unlisted && keyCode < 256; ++keyCode) {
            if (xtestDown->test(std::size_t(keyCode)))
                release.insert(std::uint16_t(keyCode));
        }
    } else if (unlisted) {
        // A server that cannot tell the XTest keyboard's keys: every key down may be the ended
        // process's.
        if (xcb_query_keymap_reply_t* down = xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr)) {
            for (int keyCode = 8; keyCode < 256; ++keyCode) {
                if (down->keys[keyCode / 8] & (1u << (keyCode % 8)))
                    release.insert(std::uint16_t(keyCode));
            }
            std::free(down);
        }
    }
    if (!release.empty() && xtestLocked()) {
        for (const std::uint16_t keyCode : release)
            postUncheckedLocked(keyCode, false);
        syncLocked();
        qCInfo(lcSyntheticKeys) << "Released" << release.size() << "keys an ended process may have left down";
    }
    return putBack;
}

std::optional<XTestSyntheticKeyboard::KeyboardLook> XTestSyntheticKeyboard::lookLocked(xkb_keymap* keymap)
{
    // Sent together, answered together: one round trip, and every notice the server sent
    // before the answers is queued ahead of them.
    const xcb_xkb_get_state_cookie_t stateAsked = xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD);
    const xcb_query_keymap_cookie_t keysAsked = xcb_query_keymap(m_connection);
    const xcb_get_input_focus_cookie_t focusAsked = xcb_get_input_focus(m_connection);
    if (!m_grabProbe)
        m_grabProbe = std::make_unique<XKeyboardGrabProbe>(m_connection, m_root);
    const xcb_grab_keyboard_cookie_t grabAsked = m_grabProbe->ask();
    xcb_xkb_get_state_reply_t* state = xcb_xkb_get_state_reply(m_connection, stateAsked, nullptr);
    xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(m_connection, keysAsked, nullptr);
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(m_connection, focusAsked, nullptr);
    const bool grabbedElsewhere = m_grabProbe->grabbedElsewhere(grabAsked);
    if (readQueuedEventsLocked())
        m_errorSeen = true;
    // Every notice the server sent before these answers is read: none of another layout came
    // before the client was seen to have read the keys.
    if (m_runDrainedUnits && !m_foreignKeymapChange)
        noteRunKeysHandledLocked(*m_runDrainedUnits);
    m_runDrainedUnits.reset();
    std::optional<KeyboardLook> look;
    if (state && keys && focus) {
        look.emplace();
        // Caps Lock and Num Lock are locked, not held: typing unlocks Caps Lock itself. Every
        // key of ours is up again once the server has answered for the last stroke, so a key
        // down is the person's (an ordinary one too: the key typed next would release it, and
        // the person's autorepeat would type it into the text).
        look->personKeysDown = ((state->baseMods | state->latchedMods) & ~std::uint8_t(XCB_MOD_MASK_LOCK)) != 0
            || state->baseGroup != 0 || state->latchedGroup != 0
            || std::any_of(std::begin(keys->keys), std::end(keys->keys), [](std::uint8_t bits) { return bits != 0; });
        look->stopKeyDown = keymap && m_runStopKey && runStopKeyDownLocked(keymap, keys->keys);
        // Only under a hold (releasePostedPersonKeysLocked says why): between pieces the next
        // hold's look does it, between typings the restorer holds the keyboards for it.
        if (m_personHold && m_personHold->holding())
            releasePostedPersonKeysLocked(keys->keys);
        look->lockedGroup = state->lockedGroup;
        m_lastLookLockedMods = state->lockedMods;
        look->focus = focus->focus;
        look->grabbedElsewhere = grabbedElsewhere;
    }
    std::free(state);
    std::free(keys);
    std::free(focus);
    return look;
}

std::optional<SyntheticKeyError> XTestSyntheticKeyboard::awaitKeyboardFreeLocked(xkb_keymap* keymap, std::optional<std::uint32_t> group)
{
    const auto deadline = std::chrono::steady_clock::now() + m_options.modifierWait;
    bool grabTold = false;
    for (;;) {
        const std::optional<KeyboardLook> look = lookLocked(keymap);
        if (!look)
            return SyntheticKeyError::unavailable;
        if (const std::optional<SyntheticKeyError> refused = refusalOfLookLocked(*look, group))
            return refused;
        // A grab held by another client takes every key as the person's keys would; a
        // shortcut's grab, or a menu's, often ends within the wait.
        if (!look->personKeysDown && !look->grabbedElsewhere)
            return std::nullopt;
        if (look->grabbedElsewhere && !grabTold) {
            grabTold = true;
            qCInfo(lcSyntheticKeys) << "Another client holds the keyboard grabbed: no key goes out until it lets go";
        }
        if (std::chrono::steady_clock::now() >= deadline && !look->personKeysDown) {
            qCInfo(lcSyntheticKeys) << "Another client holds the keyboard grabbed: nothing more is typed";
            return SyntheticKeyError::focusMoved;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            qCInfo(lcSyntheticKeys) << "The person's keys stayed down: nothing more is typed";
            return SyntheticKeyError::modifiersHeld;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<SyntheticKeyError> XTestSyntheticKeyboard::refusalOfLookLocked(const KeyboardLook& look, std::optional<std::uint32_t> group)
{
    // The stop key is a key of the person's too, but it asks for the stop, not a wait.
    if (look.stopKeyDown)
        return SyntheticKeyError::stopKeyDown;
    // Once another client has moved the focus the run types nothing, even where it came back.
    if (m_runDepth > 0 && (m_focusLeftSequence || (m_runFocus && look.focus != m_runFocus)))
        return SyntheticKeyError::focusMoved;
    // A grab of the keyboard that came and went since the last piece took none of its keys.
    // One that lasts takes the next piece's, which are told as possibly gone elsewhere: the
    // run's own stop key grabs it too, and the stop is told as the person's, not as a move.
    if (m_runDepth > 0 && m_grabbedSequence && m_grabEnded)
        m_grabbedSequence.reset();
    // Another layout or group: the keys chosen for the text, and the characters of the spare
    // keys, are not what they were.
    if (m_foreignKeymapChange || (group && look.lockedGroup != *group)) {
        qCInfo(lcSyntheticKeys) << "The keymap or the group changed while typing: nothing more is typed";
        return SyntheticKeyError::keymapChanged;
    }
    return std::nullopt;
}

std::uint32_t XTestSyntheticKeyboard::pingWindowOfLocked(std::uint32_t focus)
{
    if (!m_pingAtomsAsked) {
        // Asked on the first remapping or run, not at the start: most typing needs none.
        m_pingAtomsAsked = true;
        m_wmProtocolsAtom = xcbAtom(m_connection, "WM_PROTOCOLS");
        m_pingAtom = xcbAtom(m_connection, "_NET_WM_PING");
    }
    // No focus window, or the keys follow the pointer: no one client to ask.
    if (!m_pingAtom || !m_wmProtocolsAtom || focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == m_root)
        return XCB_NONE;
    if (focus != m_pingFocus) {
        m_pingFocus = focus;
        m_pingWindow = XCB_NONE;
        // The top-level window above the focus that names its protocols: it takes the ping
        // when it lists _NET_WM_PING.
        xcb_window_t window = focus;
        for (int depth = 0; window != XCB_NONE && window != m_root && depth < 16; ++depth) {
            xcb_get_property_reply_t* protocols = xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 0, window, m_wmProtocolsAtom, XCB_ATOM_ATOM, 0, 64), nullptr);
            if (protocols && protocols->type == XCB_ATOM_ATOM && protocols->format == 32) {
                const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(protocols));
                const int length = xcb_get_property_value_length(protocols) / 4;
                if (std::find(atoms, atoms + length, m_pingAtom) != atoms + length)
                    m_pingWindow = window;
                std::free(protocols);
                break;
            }
            std::free(protocols);
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            window = tree ? tree->parent : XCB_NONE;
            std::free(tree);
        }
    }
    if (m_pingWindow != XCB_NONE && !m_listeningOnRoot) {
        // The answer goes to the root window for whoever listens to it or to its children
        // (toolkits differ in which of the two they name).
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_listeningOnRoot = true;
    }
    return m_pingWindow;
}

std::uint32_t XTestSyntheticKeyboard::sendPingLocked()
{
    const std::uint32_t serial = ++m_pingSerial;
    if (m_runDepth > 0)
        m_runPingsOut.emplace_back(serial, runUnitsSentLocked());
    PingMessage message {};
    message.responseType = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_pingWindow;
    message.type = m_wmProtocolsAtom;
    message.data[0] = m_pingAtom;
    message.data[1] = serial;
    message.data[2] = m_pingWindow;
    xcb_send_event(m_connection, 0, m_pingWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    return serial;
}

XTestSyntheticKeyboard::PingAnswer XTestSyntheticKeyboard::pingFocusedClientLocked(std::chrono::steady_clock::time_point deadline, bool afterKeys)
{
    xcb_window_t focus = XCB_NONE;
    if (xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)) {
        focus = reply->focus;
        std::free(reply);
    }
    if (pingWindowOfLocked(focus) == XCB_NONE)
        return PingAnswer::notAsked;
    const std::uint32_t serial = sendPingLocked();
    xcb_flush(m_connection);
    for (;;) {
        bool answered = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (m_personHold && m_personHold->noteKeyEvent(event)) {
                // The person's key, read for the hold's record only.
            } else if (event->response_type == 0) {
                // The window went away under the ping: asked again from the focus next time.
                if (reinterpret_cast<xcb_generic_error_t*>(event)->major_code == XCB_SEND_EVENT)
                    m_pingFocus = m_pingWindow = XCB_NONE;
                else
                    m_errorSeen = true;
            } else if (type == XCB_CLIENT_MESSAGE) {
                const auto* answer = reinterpret_cast<const PingMessage*>(event);
                const std::uint32_t answeredSerial = answer->data[1];
                const bool ours = afterKeys ? answeredSerial > m_pingSerialAtKeys && answeredSerial <= serial : answeredSerial == serial;
                answered = answered || (answer->type == m_wmProtocolsAtom && answer->data[0] == m_pingAtom && ours);
                noteRunPingAnswerLocked(event);
            } else if (type == XCB_MAPPING_NOTIFY || type == m_xkbFirstEvent) {
                noteKeymapNoticeLocked(event);
            }
            std::free(event);
        }
        if (answered)
            return PingAnswer::answered;
        // The window went away: no client left there to read the keys wrongly.
        if (xcb_connection_has_error(m_connection) || m_pingWindow == XCB_NONE)
            return PingAnswer::notAsked;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return PingAnswer::notAnswered;
        pollfd descriptor {xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(left.count()));
    }
}

bool XTestSyntheticKeyboard::focusedClientStoppedLocked()
{
    if (!xcbServerNamesClientProcesses(m_connection))
        return false;
    const std::optional<std::uint32_t> focus = inputFocusLocked();
    if (!focus || *focus == XCB_NONE || *focus == XCB_INPUT_FOCUS_POINTER_ROOT || *focus == m_root)
        return false;
    const std::optional<std::uint32_t> pid = xcbClientProcess(m_connection, *focus);
    if (!pid || *pid == 0)
        return false;
    // The state is the field after the command's closing parenthesis: T stopped, t traced.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(*pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && (line.at(close + 2) == 'T' || line.at(close + 2) == 't');
}

std::optional<bool> XTestSyntheticKeyboard::awaitFocusedClientDrainedLocked(std::chrono::steady_clock::time_point until)
{
    const std::optional<std::uint32_t> focus = inputFocusLocked();
    if (!focus || *focus == XCB_NONE || *focus == XCB_INPUT_FOCUS_POINTER_ROOT || *focus == m_root
        || !xcbServerNamesClientProcesses(m_connection))
        return std::nullopt;
    const std::optional<std::uint32_t> pid = xcbClientProcess(m_connection, *focus);
    if (!pid || *pid == 0)
        return std::nullopt;
    bool looked = false;
    for (;;) {
        switch (xClientInputDrain(pid_t(*pid))) {
        case XClientInputDrain::unknown:
            // Gone since it was seen reading: no one is left to read the keys wrongly.
            return looked ? std::optional(true) : std::nullopt;
        case XClientInputDrain::drained:
            // The server may not have written all of its events yet when our own answer came
            // (it writes its clients' output one after the other): drained again after another
            // round trip, it had them all.
            if (xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr))
                std::free(reply);
            if (readQueuedEventsLocked())
                m_errorSeen = true;
            if (xClientInputDrain(pid_t(*pid)) == XClientInputDrain::drained)
                return true;
            break;
        case XClientInputDrain::pending:
            break;
        }
        looked = true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool XTestSyntheticKeyboard::awaitFocusedClientRunningLocked(
    std::chrono::steady_clock::time_point until, std::chrono::steady_clock::time_point& holdFrom)
{
    bool wasStopped = false;
    while (focusedClientStoppedLocked()) {
        wasStopped = true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (wasStopped)
        holdFrom = std::chrono::steady_clock::now();
    return true;
}

bool XTestSyntheticKeyboard::awaitFocusedClientLocked(
    std::chrono::steady_clock::time_point answerBy, std::chrono::steady_clock::time_point otherwiseUntil, const char* unanswered)
{
    switch (pingFocusedClientLocked(answerBy)) {
    case PingAnswer::answered:
        return true;
    case PingAnswer::notAnswered:
        qCInfo(lcSyntheticKeys) << unanswered;
        return false;
    case PingAnswer::notAsked:
        break;
    }
    // A client that takes no pings but whose reading can be seen is waited for until it has read
    // everything, as long as one that takes pings: a busy one reads late, whatever the hold.
    if (const std::optional<bool> drained = awaitFocusedClientDrainedLocked(answerBy)) {
        if (!*drained)
            qCInfo(lcSyntheticKeys) << unanswered;
        return *drained;
    }
    // Otherwise it is given the hold, counted from when its process last ran: a
    // stopped one (SIGSTOP) reads the keys only once it goes on, and read after a remapping they
    // would be other characters. Still stopped after the patience: like a client that never
    // answered.
    const auto now = std::chrono::steady_clock::now();
    auto holdFrom = now;
    if (!awaitFocusedClientRunningLocked(now + m_options.pingPatience, holdFrom)) {
        qCInfo(lcSyntheticKeys) << unanswered;
        return false;
    }
    std::this_thread::sleep_until(otherwiseUntil + (holdFrom - now));
    return true;
}

bool XTestSyntheticKeyboard::awaitTypedKeysHandledLocked()
{
    const auto now = std::chrono::steady_clock::now();
    const auto holdEnd = m_lastRemappedKeyAt + m_options.remapHold;
    // A client that takes pings and has not answered is still busy with what came before, hold
    // or not: mapping the keys anew under it would change what it reads.
    return awaitFocusedClientLocked(std::max(holdEnd, now + m_options.pingPatience), holdEnd,
        "The focused client did not answer a ping: its keys are not mapped anew");
}

bool XTestSyntheticKeyboard::awaitRemapHandledLocked()
{
    const auto now = std::chrono::steady_clock::now();
    return awaitFocusedClientLocked(now + m_options.pingPatience, now + m_options.remapSettle,
        "The focused client did not answer a ping after a remapping: nothing is typed through it");
}

std::optional<std::uint32_t> XTestSyntheticKeyboard::inputFocusLocked()
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    if (!reply)
        return std::nullopt;
    const std::uint32_t focus = reply->focus;
    std::free(reply);
    return focus;
}

void XTestSyntheticKeyboard::beginTypingRun()
{
    std::lock_guard lock(m_mutex);
    if (m_runDepth++ > 0 || !m_available)
        return;
    // Only a change of the keymap from now on is the run's to stop for: the notices of those
    // before are read first.
    syncLocked();
    m_foreignKeymapChange = false;
    m_foreignChangeSequence.reset();
    m_runGroup.reset();
    // No window, or the keys follow the pointer: no one window whose focus the run can hold.
    m_runFocus = inputFocusLocked();
    if (m_runFocus && (*m_runFocus == XCB_NONE || *m_runFocus == XCB_INPUT_FOCUS_POINTER_ROOT))
        m_runFocus.reset();
    m_focusLeftSequence.reset();
    m_grabbedSequence.reset();
    // The root's events are the ping's: its mask stays as it is.
    if (m_runFocus && *m_runFocus != m_root)
        watchFocusOfLocked(*m_runFocus);
    // Who reads the run's keys, found once: the pieces ask nothing of the server to learn how
    // far it has read (a round trip between pieces is room for the person's keys).
    m_runUnitsSent = m_runUnitsHandled = 0;
    m_runPingsOut.clear();
    m_runDrainedUnits.reset();
    m_runDrainLookedAt = {};
    m_runClientProcess.reset();
    if (m_runFocus && *m_runFocus != m_root && pingWindowOfLocked(*m_runFocus) == XCB_NONE && xcbServerNamesClientProcesses(m_connection)) {
        if (const std::optional<std::uint32_t> pid = xcbClientProcess(m_connection, *m_runFocus); pid && *pid != 0)
            m_runClientProcess = pid;
    }
    xcb_flush(m_connection);
}

void XTestSyntheticKeyboard::watchFocusOfLocked(std::uint32_t window)
{
    const auto select = [&](std::uint32_t target, std::uint32_t mask) {
        // The window may be gone already: its refusal is no error of the typing's.
        xcb_discard_reply(m_connection, xcb_change_window_attributes_checked(m_connection, target, XCB_CW_EVENT_MASK, &mask).sequence);
    };
    if (m_watchedFocus != 0)
        select(m_watchedFocus, 0);
    m_watchedFocus = window;
    if (window != 0)
        select(window, XCB_EVENT_MASK_FOCUS_CHANGE);
    xcb_flush(m_connection);
}

void XTestSyntheticKeyboard::expectRunText(const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (m_runDepth > 0)
        m_runLookahead = text.toStdU32String();
}

void XTestSyntheticKeyboard::setRunStopKey(std::function<std::optional<std::uint32_t>()> stopKey)
{
    std::lock_guard lock(m_mutex);
    if (m_runDepth > 0)
        m_runStopKey = std::move(stopKey);
}

bool XTestSyntheticKeyboard::runStopKeyDownLocked(xkb_keymap* keymap, const std::uint8_t* keysDown)
{
    // Asked after the server's answer: a stop key given before the grab of it was made is seen
    // by every piece from the grab on.
    const std::optional<std::uint32_t> stopKey = m_runStopKey ? m_runStopKey() : std::nullopt;
    const std::optional<quint32> keysym = stopKey ? ansi_key_table::keysymForKeyCode(*stopKey) : std::nullopt;
    bool held = false;
    // Every key that types it, in any group or level: the grab is of one of them.
    for (xkb_keycode_t keyCode = std::max<xkb_keycode_t>(8, xkb_keymap_min_keycode(keymap));
         keysym && !held && keyCode <= std::min<xkb_keycode_t>(255, xkb_keymap_max_keycode(keymap)); ++keyCode) {
        if (!(keysDown[keyCode / 8] & (1u << (keyCode % 8))))
            continue;
        for (xkb_layout_index_t layout = 0; !held && layout < xkb_keymap_num_layouts_for_key(keymap, keyCode); ++layout) {
            for (xkb_level_index_t level = 0; !held && level < xkb_keymap_num_levels_for_key(keymap, keyCode, layout); ++level) {
                const xkb_keysym_t* symbols = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap, keyCode, layout, level, &symbols);
                held = std::find(symbols, symbols + std::max(count, 0), xkb_keysym_t(*keysym)) != symbols + std::max(count, 0);
            }
        }
    }
    return held;
}

void XTestSyntheticKeyboard::endTypingRun()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_runDepth > 0)
            --m_runDepth;
        if (m_runDepth == 0) {
            m_runEndedAt = std::chrono::steady_clock::now();
            m_runGaveUp.reset();
            m_runGroup.reset();
            m_runFocus.reset();
            m_focusLeftSequence.reset();
            m_grabbedSequence.reset();
            if (m_watchedFocus != 0 && m_available)
                watchFocusOfLocked(0);
            if (m_personHold && m_available) {
                m_personHold->stopWatching();
                xcb_flush(m_connection);
            }
            m_runStopKey = nullptr;
            m_runLookahead.clear();
        }
        if (m_runDepth > 0 || (m_heldRemaps.empty() && m_personKeysPostedDown.empty()) || !m_available)
            return;
        if (!m_restorer.joinable())
            m_restorer = std::thread([this] { restorerLoop(); });
    }
    m_restorerWake.notify_all();
}

void XTestSyntheticKeyboard::restorerLoop()
{
    nameThisThread("keymap-restore");
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // The person's keys posted again after a piece are let go on the XTest keyboard as the
        // person lets them go: until then another XTest client's press of such a modifier gives
        // no event, and no typing may look again for long.
        if (!m_personKeysPostedDown.empty() && m_runDepth == 0) {
            letPostedPersonKeysGoLocked();
            if (!m_personKeysPostedDown.empty() && !xcb_connection_has_error(m_connection)) {
                m_restorerWake.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
                continue;
            }
        }
        if (m_heldRemaps.empty() || m_runDepth > 0) {
            m_restorerWake.wait(lock);
            continue;
        }
        // Back as soon as the client has the characters typed through them. The client is asked
        // a short while at a time, the lock free between: a paste's chord from the GUI thread
        // takes it, inside its commit lease, and must not wait out a busy client's answer.
        // A client that takes pings is waited for as long as typing waits for it before it maps
        // keys anew (a put-back under it changes what it reads just the same); the keys go back
        // after that all the same, since they cannot stay taken for good.
        constexpr auto askedFor = std::chrono::milliseconds(20);
        const auto now = std::chrono::steady_clock::now();
        const auto heldUntil = m_lastRemappedKeyAt + std::max(m_options.remapHold, m_options.pingPatience);
        // A client stopped (SIGSTOP) reads its keys only once it goes on: the hold is counted
        // from then. It is given the patience again from the run's end, which a typing that
        // waited for it may have spent.
        if (now < std::max(heldUntil, m_runEndedAt + m_options.pingPatience) && focusedClientStoppedLocked()) {
            m_focusStoppedAt = now;
            m_restorerWake.wait_until(lock, now + askedFor);
            continue;
        }
        // Gone on since: its hold from then.
        if (now < m_focusStoppedAt + m_options.remapHold) {
            m_restorerWake.wait_until(lock, std::min(m_focusStoppedAt + m_options.remapHold, now + askedFor));
            continue;
        }
        // One that takes no pings but is seen reading: back once it has read everything, given
        // the patience again from the run's end as a stopped one is.
        const auto patientUntil = std::max(heldUntil, m_runEndedAt + m_options.pingPatience);
        if (now < patientUntil) {
            const PingAnswer answer = pingFocusedClientLocked(std::min(heldUntil, now + askedFor), true);
            if (answer == PingAnswer::notAsked) {
                if (const std::optional<bool> drained = awaitFocusedClientDrainedLocked(now)) {
                    if (!*drained) {
                        m_restorerWake.wait_until(lock, std::min(patientUntil, std::chrono::steady_clock::now() + askedFor));
                        continue;
                    }
                    putBackKeysLocked(m_heldRemaps);
                    m_heldRemaps.clear();
                    continue;
                }
            }
            const auto due
                = answer == PingAnswer::notAnswered ? heldUntil : std::max(m_lastRemappedKeyAt, m_focusStoppedAt) + m_options.remapHold;
            if (answer != PingAnswer::answered && std::chrono::steady_clock::now() < due) {
                m_restorerWake.wait_until(lock, std::min(due, std::chrono::steady_clock::now() + askedFor));
                continue;
            }
        }
        putBackKeysLocked(m_heldRemaps);
        m_heldRemaps.clear();
    }
}

void XTestSyntheticKeyboard::restoreHeldRemapsLocked(std::unique_lock<std::recursive_mutex>&)
{
    if (m_heldRemaps.empty() || !m_available)
        return;
    awaitTypedKeysHandledLocked();
    putBackKeysLocked(m_heldRemaps);
    m_heldRemaps.clear();
}

bool XTestSyntheticKeyboard::keyboardGrabbedElsewhere()
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return false;
    if (!m_grabProbe)
        m_grabProbe = std::make_unique<XKeyboardGrabProbe>(m_connection, m_root);
    return m_grabProbe->grabbedElsewhere(m_grabProbe->ask());
}

qsizetype XTestSyntheticKeyboard::uncertainUnitsOfLastTyping()
{
    std::lock_guard lock(m_mutex);
    return m_uncertainUnits;
}

Result<Done, SyntheticKeyError> XTestSyntheticKeyboard::typeText(const QString& text)
{
    qsizetype typedUnits = 0;
    return typeTextCounted(text, typedUnits);
}

void XTestSyntheticKeyboard::noteRunKeysHandledLocked(qsizetype units)
{
    m_runUnitsHandled = std::max(m_runUnitsHandled, units);
}

void XTestSyntheticKeyboard::noteRunPingAnswerLocked(const void* clientMessage)
{
    const auto* answer = static_cast<const PingMessage*>(clientMessage);
    if (m_runDepth == 0 || !m_pingAtom || answer->type != m_wmProtocolsAtom || answer->data[0] != m_pingAtom)
        return;
    // Only an answer to one of ours: the window manager's pings (answered to the same root, with
    // its timestamps for serials) say nothing of the keys. Answered in order: every key before
    // the ping was handled (and every earlier ping's), in the run's layout if the answer came
    // before the notice of another (this connection reads both in the server's order).
    const std::uint32_t answeredSerial = answer->data[1];
    const auto answered = std::find_if(m_runPingsOut.begin(), m_runPingsOut.end(), [&](const auto& out) { return out.first == answeredSerial; });
    if (answered == m_runPingsOut.end())
        return;
    if (!m_foreignKeymapChange)
        noteRunKeysHandledLocked(answered->second);
    m_runPingsOut.erase(m_runPingsOut.begin(), answered + 1);
}

void XTestSyntheticKeyboard::pingBehindBurstLocked(qsizetype unitsAfterBurst)
{
    // Behind the keys on the same connection, the ping reaches the client after them; one at a
    // time, so a client that reads late is not sent one per piece.
    if (m_runDepth == 0 || !m_runFocus || m_foreignKeymapChange || !m_runPingsOut.empty() || m_pingFocus != *m_runFocus
        || m_pingWindow == XCB_NONE)
        return;
    sendPingLocked();
    m_runPingsOut.back().second = unitsAfterBurst;
}

void XTestSyntheticKeyboard::lookRunClientDrainedLocked()
{
    // The socket and the process are looked at, not the server: the look that follows tells
    // whether another layout came first. Not more often than this: each look lists the process's
    // sockets.
    constexpr auto lookEvery = std::chrono::milliseconds(50);
    const auto now = std::chrono::steady_clock::now();
    if (!m_runClientProcess || m_foreignKeymapChange || m_runUnitsSent <= m_runUnitsHandled || now - m_runDrainLookedAt < lookEvery)
        return;
    m_runDrainLookedAt = now;
    // The server has handled every key sent (the last piece's round trip) and written them to
    // the client's connection since (another round trip after it, the keymap's): nothing
    // unread there and the process waiting for input, the client has handled them all.
    if (xClientInputDrain(pid_t(*m_runClientProcess)) == XClientInputDrain::drained)
        m_runDrainedUnits = m_runUnitsSent;
}

Result<Done, SyntheticKeyError> XTestSyntheticKeyboard::typeTextCounted(const QString& text, qsizetype& typedUnits)
{
    std::lock_guard lock(m_mutex);
    typedUnits = 0;
    m_pieceUnitsSent = &typedUnits;
    Result<Done, SyntheticKeyError> outcome = typePieceLocked(text, typedUnits);
    m_pieceUnitsSent = nullptr;
    if (m_runDepth == 0)
        return outcome;
    // The keys went out in the run's layout, but a client that had not handled them before
    // another was loaded reads them in the new one: only those it is known to have handled
    // count as typed, here or in an earlier piece (taken back from the run's count); the rest
    // that went out is told uncertain.
    if (!outcome && outcome.error() == SyntheticKeyError::keymapChanged && m_foreignKeymapChange) {
        const qsizetype told = m_runUnitsSent + typedUnits;
        if (m_runUnitsHandled < told) {
            qCInfo(lcSyntheticKeys) << "The focused client had not handled" << told - m_runUnitsHandled
                                    << "units typed before another layout was loaded: told as possibly other characters";
            m_uncertainUnits += told - m_runUnitsHandled;
            typedUnits = m_runUnitsHandled - m_runUnitsSent;
        }
    }
    m_runUnitsSent += typedUnits;
    return outcome;
}

Result<Done, SyntheticKeyError> XTestSyntheticKeyboard::typePieceLocked(const QString& text, qsizetype& typedUnits)
{
    typedUnits = 0;
    m_uncertainUnits = 0;
    if (!m_available || !xtestLocked())
        return Unexpected{SyntheticKeyError::unavailable};
    if (SyntheticKeymapEmergency::terminationRequested())
        return Unexpected{SyntheticKeyError::interrupted};
    // A run that gave up goes no further: the rest would come after a gap, and each piece
    // would wait for the keys again.
    if (m_runDepth > 0 && m_runGaveUp)
        return Unexpected{*m_runGaveUp};
    xkb_keymap* keymap = currentKeymapLocked();
    if (!keymap)
        return Unexpected{SyntheticKeyError::unavailable};
    if (m_runDepth > 0)
        lookRunClientDrainedLocked();
    // A typing outside a run begins here: only a change from now on stops it.
    if (m_runDepth == 0) {
        m_foreignKeymapChange = false;
        m_foreignChangeSequence.reset();
    }
    const auto gaveUp = [&](SyntheticKeyError error) {
        if (m_runDepth > 0 && error != SyntheticKeyError::unavailable)
            m_runGaveUp = error;
        return Unexpected{error};
    };
    // With the person's Shift, Ctrl, Alt or AltGr down every key would be another character or
    // a shortcut, and the level keys typed here would release theirs: nothing is typed then.
    if (const std::optional<SyntheticKeyError> busy = awaitKeyboardFreeLocked(keymap, m_runGroup))
        return gaveUp(*busy);
    std::unique_ptr<xkb_state, SyntheticKeyboardStateRelease> state(xkb_x11_state_new_from_device(keymap, m_connection, m_deviceId));
    if (!state)
        return Unexpected{SyntheticKeyError::unavailable};
    const std::uint32_t group = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    // The group the person locked (no group key is down): put back after each stroke typed in
    // another one.
    const std::uint32_t personLockedGroup = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_LOCKED);
    // A dead key or Compose the person left pending: the first key typed would finish it. Asked
    // as a typing begins; the run's later pieces follow keys of its own.
    const bool typingBegins = m_runDepth == 0 || !m_runGroup;
    if (m_runDepth > 0 && !m_runGroup)
        m_runGroup = personLockedGroup;
    if (typingBegins && composePendingLocked(keymap, group)) {
        qCInfo(lcSyntheticKeys) << "A dead key or Compose of the person's waits for its next key: nothing is typed";
        return gaveUp(SyntheticKeyError::composePending);
    }
    if (typingBegins)
        markComposingKeysLocked(keymap);
    if (m_runGroup && *m_runGroup != personLockedGroup)
        return gaveUp(SyntheticKeyError::keymapChanged);

    const std::u32string characters = text.toStdU32String();
    // What the run types after this piece, where the run told and this piece is its next part.
    std::u32string lookahead;
    if (m_runDepth > 0 && !m_runLookahead.empty()) {
        if (m_runLookahead.compare(0, characters.size(), characters) == 0) {
            m_runLookahead.erase(0, characters.size());
            lookahead = m_runLookahead;
        } else {
            m_runLookahead.clear();
        }
    }
    // The spare keycodes cost a round trip and a keymap-sized reply: asked only when the
    // layout lacks a character.
    XkbTypingPlan plan = XkbTypingPlan::make(keymap, group, characters, {});
    std::vector<std::uint16_t> spares;
    if (!plan.complete) {
        // The keys an earlier piece of the run kept give their characters still, and are
        // mapped again where this piece needs others (each once the target has what went
        // through it, below), rather than put back and taken anew: every change of the keymap
        // has each client read it again.
        SpareKeyRoom room {m_options.spareKeyGroups, m_options.spareKeyLevels, {}, std::move(lookahead)};
        for (const std::uint16_t keyCode : m_heldRemaps) {
            const auto places = m_remapped.find(keyCode);
            if (places == m_remapped.end())
                continue;
            for (std::uint32_t place = 0; place < places->second.size(); ++place) {
                if (places->second[place] != 0)
                    room.given.push_back(SpareKeyRemap {keyCode, places->second[place], place / 2, place % 2});
            }
        }
        spares = m_heldRemaps;
        for (const std::uint16_t keyCode : spareKeyCodesLocked()) {
            if (std::find(spares.begin(), spares.end(), keyCode) == spares.end())
                spares.push_back(keyCode);
        }
        plan = XkbTypingPlan::make(keymap, group, characters, spares, m_heldRemaps, room);
    }
    if (!plan.complete)
        return Unexpected{spares.empty() ? SyntheticKeyError::remapFailed : SyntheticKeyError::keyUnavailable};

    // Caps Lock would turn the letters the plan chose into their other case: it is unlocked
    // while typing and locked again afterwards.
    const xkb_mod_index_t capsIndex = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CAPS);
    const xkb_mod_mask_t capsMask = capsIndex == XKB_MOD_INVALID ? 0 : (xkb_mod_mask_t(1) << capsIndex);
    const bool capsLocked = (xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED) & capsMask) != 0;
    auto setCapsLock = [&](bool locked) {
        xcb_xkb_latch_lock_state(m_connection, XCB_XKB_ID_USE_CORE_KBD, std::uint8_t(capsMask), locked ? std::uint8_t(capsMask) : 0,
            0, 0, 0, 0, 0);
        xcb_flush(m_connection);
    };
    // A signal caught while a stroke is out in another group (or with Caps Lock unlocked) locks
    // the person's again on the way out: noted before the first change, taken back once the
    // server has the person's locks again.
    const bool otherGroups = std::any_of(plan.segments.begin(), plan.segments.end(), [](const TypingSegment& segment) {
        return std::any_of(segment.strokes.begin(), segment.strokes.end(), [](const TypingStroke& stroke) { return stroke.group >= 0; });
    });
    // Every stroke's keys are noted for the signal handlers before they go down, whatever the
    // text: a stroke cut short between its presses and its releases would leave them held.
    const int emergencySlot = emergencySlotLocked();
    // And recorded for the next start, which a SIGKILL leaves alone to release them: before the
    // person's keyboards are held, so no write comes while they are.
    std::vector<std::uint16_t> planKeys;
    for (const TypingSegment& segment : plan.segments) {
        for (const TypingStroke& stroke : segment.strokes) {
            planKeys.push_back(stroke.keyCode);
            planKeys.insert(planKeys.end(), stroke.modifierKeyCodes.begin(), stroke.modifierKeyCodes.end());
        }
    }
    std::erase_if(planKeys, [](std::uint16_t keyCode) { return keyCode < 8 || keyCode > 255; });
    recordHeldLocked(planKeys);
    int locksSlot = -1;
    if (otherGroups || capsLocked) {
        locksSlot = emergencySlot;
        SyntheticKeymapEmergency::noteLocks(
            locksSlot, locksRequest(personLockedGroup, std::uint8_t(capsLocked ? capsMask : 0), std::uint8_t(capsMask)));
    }
    // A kill cannot be caught: the record names the lock first, for the next start to lock it
    // again. Not recorded, the lock is not touched (and the letters keep the case the plan gave).
    if (capsLocked) {
        m_journal->setCapsUnlocked(true);
        if (!recordRemapsLocked(m_remapped, {})) {
            m_journal->setCapsUnlocked(false);
            if (locksSlot >= 0)
                SyntheticKeymapEmergency::noteLocks(locksSlot, {});
            return Unexpected{SyntheticKeyError::remapFailed};
        }
        setCapsLock(false);
    }

    // The keys this call remapped; they go back as soon as the client has what was typed
    // through them (within a run, once the run is over).
    std::vector<std::uint16_t> remapped;

    Result<Done, SyntheticKeyError> outcome = Done{};
    // The units of this call's last piece that went out, told as typed.
    qsizetype lastPieceUnits = 0;
    // A dead key, Compose or a lock of the person's since the last piece would combine with the
    // next key typed or change its case. The person's keyboards are held while a piece goes out
    // and their keys come after it; another client's XTest keys can come among the piece's
    // keys, so the piece before them is told as possibly wrong.
    const auto stoppedByComposingKey = [&](bool lockChanged) {
        const ComposingPresses pressed = composingPressesSinceMarkLocked();
        if (pressed.foreignAmongPiece) {
            typedUnits -= lastPieceUnits;
            m_uncertainUnits = lastPieceUnits;
            qCInfo(lcSyntheticKeys) << "Another client's key came through XTest among a piece's keys: nothing more is typed;"
                                    << m_uncertainUnits << "units may have come out as other characters";
            return true;
        }
        if (!pressed.person && !pressed.throughXTest && !lockChanged)
            return false;
        if (pressed.throughXTest || (lockChanged && !pressed.person)) {
            typedUnits -= lastPieceUnits;
            m_uncertainUnits = lastPieceUnits;
        }
        qCInfo(lcSyntheticKeys) << "A dead key, Compose or a lock was pressed while typing: nothing more is typed;"
                                << m_uncertainUnits << "units may have come out as other characters";
        return true;
    };
    bool firstSegment = true;
    for (const TypingSegment& segment : plan.segments) {
        if (!firstSegment && SyntheticKeymapEmergency::terminationRequested()) {
            outcome = Unexpected{SyntheticKeyError::interrupted};
            break;
        }
        firstSegment = false;
        if (!segment.remaps.empty()) {
            // The spare keys get other characters: the client must have handled the keys typed
            // through them before, or it reads the new characters for them.
            // A client that never answered has not: the run ends unfinished here, so the rest is
            // offered rather than typed wrongly.
            if (std::any_of(segment.remaps.begin(), segment.remaps.end(),
                    [&](const SpareKeyRemap& remap) { return m_remapped.count(remap.keyCode) > 0; })
                && !awaitTypedKeysHandledLocked()) {
                outcome = Unexpected{SyntheticKeyError::clientUnresponsive};
                break;
            }
            for (const SpareKeyRemap& remap : segment.remaps) {
                if (std::find(remapped.begin(), remapped.end(), remap.keyCode) == remapped.end())
                    remapped.push_back(remap.keyCode);
            }
            if (!remapKeysLocked(segment.remaps)) {
                outcome = Unexpected{SyntheticKeyError::remapFailed};
                break;
            }
            if (!awaitRemapHandledLocked()) {
                outcome = Unexpected{SyntheticKeyError::clientUnresponsive};
                break;
            }
        }
        // A stroke in another group locks it for the while: a termination signal waits until
        // the person's group is locked again.
        const bool segmentOtherGroups
            = std::any_of(segment.strokes.begin(), segment.strokes.end(), [](const TypingStroke& stroke) { return stroke.group >= 0; });
        std::optional<SyntheticKeymapEmergency::TerminationDeferred> deferred;
        if (segmentOtherGroups || (m_runDepth > 0 && (m_runFocus || m_runStopKey)))
            deferred.emplace();
        // A kill cannot be deferred: the record names the person's group first, for the next
        // start to lock it again.
        if (segmentOtherGroups && !m_lockedGroupRecorded) {
            m_journal->setLockedGroup(personLockedGroup);
            if (!recordRemapsLocked(m_remapped, {})) {
                outcome = Unexpected {SyntheticKeyError::remapFailed};
                break;
            }
            m_lockedGroupRecorded = true;
        }
        // The person's keys, the layout, the focus and the stop key are looked at right before
        // the keys, after every wait for the client and the record: a key the person pressed
        // during a wait would combine with every key sent after it. No grab of the server holds
        // them together: a grab holds every other client until it ends, and a stopped or
        // stalled process would end it never. The person's keyboards alone are held instead,
        // and only while the server takes the piece; what another client asks (another layout,
        // another focus) can still come between the last look's answer and the keys.
        // From the last look on, the person's keyboards wait until the piece's keys are handled:
        // nothing they press can come between its keys.
        std::optional<SyntheticKeyError> busy;
        holdPersonKeyboardsLocked(keymap, m_runGroup.value_or(personLockedGroup), busy);
        if (busy) {
            outcome = Unexpected{*busy};
            break;
        }
        // Caps Lock is unlocked for the typing: locked now, it was another's doing.
        if (stoppedByComposingKey((m_lastLookLockedMods & XCB_MOD_MASK_LOCK) != 0)) {
            letPersonKeyboardsGoLocked();
            outcome = Unexpected{SyntheticKeyError::modifiersHeld};
            break;
        }
        // The keys of a segment go out in one stream and are checked with one round trip:
        // the server keeps them in order, and a check per key made typing a round trip per
        // event. Every press has its release right behind it, so nothing stays down even
        // when one of them is refused.
        std::vector<std::uint16_t> posted;
        // Each stroke's press, the key that gives its character.
        std::vector<unsigned int> pressSequences;
        bool throughRemapped = false;
        std::uint32_t lockedGroup = personLockedGroup;
        const std::uint64_t firstOwnEvent = m_ownKeyEventsRegistered;
        for (const TypingStroke& stroke : segment.strokes) {
            const auto valid = [](std::uint16_t keyCode) { return keyCode >= 8 && keyCode <= 255; };
            if (!valid(stroke.keyCode) || !std::all_of(stroke.modifierKeyCodes.begin(), stroke.modifierKeyCodes.end(), valid)) {
                outcome = Unexpected{SyntheticKeyError::postFailed};
                break;
            }
            throughRemapped = throughRemapped || m_remapped.count(stroke.keyCode) > 0;
            // The group travels in each key event's state: no keymap changes for it.
            const std::uint32_t strokeGroup = stroke.group < 0 ? personLockedGroup : std::uint32_t(stroke.group);
            if (strokeGroup != lockedGroup) {
                lockGroupLocked(strokeGroup);
                lockedGroup = strokeGroup;
            }
            // Noted before they go down; once a handler has begun none goes down, since its
            // press could land after the handler released the keys.
            posted.push_back(stroke.keyCode);
            posted.insert(posted.end(), stroke.modifierKeyCodes.begin(), stroke.modifierKeyCodes.end());
            if (!std::all_of(posted.end() - std::ptrdiff_t(stroke.modifierKeyCodes.size() + 1), posted.end(),
                    [&](std::uint16_t keyCode) { return SyntheticKeymapEmergency::notePressed(emergencySlot, keyCode); })) {
                outcome = Unexpected{SyntheticKeyError::interrupted};
                break;
            }
            for (std::uint16_t modifier : stroke.modifierKeyCodes)
                postUncheckedLocked(modifier, true);
            pressSequences.push_back(postUncheckedLocked(stroke.keyCode, true));
            postUncheckedLocked(stroke.keyCode, false);
            for (auto modifier = stroke.modifierKeyCodes.rbegin(); modifier != stroke.modifierKeyCodes.rend(); ++modifier)
                postUncheckedLocked(*modifier, false);
            if (m_options.keyInterval.count() > 0) {
                xcb_flush(m_connection);
                std::this_thread::sleep_for(m_options.keyInterval);
            }
        }
        if (lockedGroup != personLockedGroup)
            lockGroupLocked(personLockedGroup);
        if (outcome)
            pingBehindBurstLocked(m_runUnitsSent + typedUnits + qsizetype(segment.units));
        m_lastPieceFirstOwnEvent = firstOwnEvent;
        m_lastPieceEndOwnEvent = m_ownKeyEventsRegistered;
        if (!syncLocked()) {
            // A refused event may have been a release: every key of the segment goes up again
            // (a release of a key that is up changes nothing).
            for (std::uint16_t keyCode : posted)
                postUncheckedLocked(keyCode, false);
            syncLocked();
            if (outcome)
                outcome = Unexpected{xcb_connection_has_error(m_connection) ? SyntheticKeyError::unavailable : SyntheticKeyError::postFailed};
        }
        // The person's keys come after the piece's; the next look sees any still down.
        letPersonKeyboardsGoLocked();
        // The server has handled every release of the segment.
        if (!xcb_connection_has_error(m_connection)) {
            for (std::uint16_t keyCode : posted)
                SyntheticKeymapEmergency::noteReleased(emergencySlot, keyCode);
        }
        if (throughRemapped) {
            m_lastRemappedKeyAt = std::chrono::steady_clock::now();
            m_pingSerialAtKeys = m_pingSerial;
        }
        if (!outcome)
            break;
        // Another layout loaded, or the focus moved by another client, while the keys went out:
        // the strokes the server handled before it gave their characters to the window; the
        // others may have given those of the new layout, or gone to the window that took the focus.
        const bool layoutCut = m_foreignKeymapChange && m_foreignChangeSequence;
        const bool grabCut = m_runDepth > 0 && m_grabbedSequence;
        if (layoutCut || (m_runDepth > 0 && m_focusLeftSequence) || grabCut) {
            // Sequence numbers wrap: the difference tells the order.
            const auto before = [](unsigned int request, unsigned int cut) { return int(request - cut) <= 0; };
            // The first of them cuts the piece; a grab's keys went to the grabber.
            std::optional<unsigned int> focusOrGrab = m_runDepth > 0 ? m_focusLeftSequence : std::nullopt;
            const bool grabFirst = grabCut && (!focusOrGrab || before(*m_grabbedSequence, *focusOrGrab));
            if (grabFirst)
                focusOrGrab = m_grabbedSequence;
            const unsigned int cut = layoutCut && (!focusOrGrab || before(*m_foreignChangeSequence, *focusOrGrab))
                ? *m_foreignChangeSequence
                : *focusOrGrab;
            std::size_t typedBefore = 0;
            for (std::size_t stroke = 0; stroke < pressSequences.size() && stroke < segment.strokeUnits.size(); ++stroke) {
                if (!before(pressSequences[stroke], cut))
                    break;
                typedBefore += segment.strokeUnits[stroke];
            }
            typedUnits += qsizetype(typedBefore);
            m_uncertainUnits = qsizetype(segment.units - typedBefore);
            const bool focusCut = !layoutCut || cut != *m_foreignChangeSequence;
            // A grab in a run with a stop key is told as that key's: its press grabs the keyboard,
            // and is let go before a look could see it down.
            const SyntheticKeyError cause = !focusCut ? SyntheticKeyError::keymapChanged
                : grabFirst && m_runStopKey           ? SyntheticKeyError::stopKeyDown
                                                      : SyntheticKeyError::focusMoved;
            qCInfo(lcSyntheticKeys) << (!focusCut ? "Another layout was loaded while a piece's keys went out:"
                                           : grabFirst ? "The keyboard was grabbed while a piece's keys went out:"
                                                       : "The focus moved while a piece's keys went out:")
                                    << m_uncertainUnits << "units may have gone elsewhere or come out as other characters";
            outcome = Unexpected {cause};
            break;
        }
        typedUnits += qsizetype(segment.units);
        lastPieceUnits = qsizetype(segment.units);
    }
    if (outcome) {
        const ComposingPresses pressed = composingPressesSinceMarkLocked();
        if (pressed.throughXTest || pressed.foreignAmongPiece) {
            typedUnits -= lastPieceUnits;
            m_uncertainUnits = lastPieceUnits;
            qCInfo(lcSyntheticKeys) << (pressed.foreignAmongPiece ? "Another client's key came through XTest among a piece's keys:"
                                                                  : "A dead key, Compose or a lock came through XTest while typing:")
                                    << m_uncertainUnits << "units may have come out as other characters";
            outcome = Unexpected{SyntheticKeyError::modifiersHeld};
        } else if (pressed.person && m_runDepth > 0) {
            // After the last key of this piece: the next piece of the run would finish it.
            m_runGaveUp = SyntheticKeyError::modifiersHeld;
        }
    }
    if (!outcome && m_runDepth > 0
        && (outcome.error() == SyntheticKeyError::modifiersHeld || outcome.error() == SyntheticKeyError::interrupted
            || outcome.error() == SyntheticKeyError::focusMoved || outcome.error() == SyntheticKeyError::clientUnresponsive
            || outcome.error() == SyntheticKeyError::stopKeyDown || outcome.error() == SyntheticKeyError::keymapChanged
            || outcome.error() == SyntheticKeyError::composePending))
        m_runGaveUp = outcome.error();
    // Within a run the next piece may type through the same keys (the keymap it reads has
    // them): they stay until the run is over. Either way the restorer puts them back once the
    // client has what went through them, on its own thread: waiting for that here would hold
    // the keyboard's lock, and with it every caller (a chord from the GUI thread), for as long.
    for (std::uint16_t keyCode : remapped) {
        if (std::find(m_heldRemaps.begin(), m_heldRemaps.end(), keyCode) == m_heldRemaps.end())
            m_heldRemaps.push_back(keyCode);
    }
    if (m_runDepth == 0 && (!m_heldRemaps.empty() || !m_personKeysPostedDown.empty())) {
        if (!m_restorer.joinable())
            m_restorer = std::thread([this] { restorerLoop(); });
        m_restorerWake.notify_all();
    }
    if (capsLocked)
        setCapsLock(true);
    if (locksSlot >= 0) {
        syncLocked();
        SyntheticKeymapEmergency::noteLocks(locksSlot, {});
    }
    // Locked again, as the server has it now: the record needs no lock any more.
    if (capsLocked) {
        m_journal->setCapsUnlocked(false);
        recordRemapsLocked(m_remapped, {});
    }
    return outcome;
}

} // namespace venkal
