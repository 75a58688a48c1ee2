#include "platform/linux/x11/xtest_synthetic_keyboard.h"

#include "platform/linux/x11/x_raw_input_stream.h"
#include "platform/linux/x11/xkb_typing_plan.h"

#include <QLoggingCategory>

#include <xcb/xcb.h>
#include "platform/linux/x11/xcb_xkb.h"
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

namespace venkal {

Q_LOGGING_CATEGORY(lcSyntheticKeys, "venkal.synthetic-keys")

namespace {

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
{
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        qCWarning(lcSyntheticKeys) << "The X display cannot be opened: no synthetic keys";
        return;
    }
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    if (!xtest || !xtest->present) {
        qCWarning(lcSyntheticKeys) << "The X display has no XTest: no synthetic keys";
        return;
    }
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
    m_available = true;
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
        // What a run left mapped goes back now, after the rest of its hold.
        std::unique_lock lock(m_mutex);
        restoreHeldRemapsLocked(lock);
    }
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
    bool failed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const std::uint8_t type = event->response_type & 0x7F;
        if (event->response_type == 0)
            failed = true;
        else if (type == XCB_MAPPING_NOTIFY || type == m_xkbFirstEvent)
            m_keymapStale = true;
        std::free(event);
    }
    return !failed && !xcb_connection_has_error(m_connection);
}

xkb_keymap* XTestSyntheticKeyboard::currentKeymapLocked()
{
    // A keymap change the server made before this call (setxkbmap just now) has then reached
    // this connection, and the cached keymap is dropped for it.
    syncLocked();
    if (m_keymapStale && m_keymap) {
        xkb_keymap_unref(m_keymap);
        m_keymap = nullptr;
        m_modifierKeyCodes.clear();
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
    xkb_keymap* keymap = currentKeymapLocked();
    if (!keymap)
        return std::nullopt;
    if (const auto known = m_modifierKeyCodes.find(modifier); known != m_modifierKeyCodes.end())
        return known->second;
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
    if (!m_available)
        return Unexpected{SyntheticKeyError::unavailable};
    if (keyCode < 8 || keyCode > 255)
        return Unexpected{SyntheticKeyError::postFailed};
    if (m_registration)
        m_registration(press, keyCode);
    const xcb_void_cookie_t posted = xcb_test_fake_input_checked(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE,
        std::uint8_t(keyCode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, posted)) {
        std::free(error);
        return Unexpected{SyntheticKeyError::postFailed};
    }
    if (xcb_connection_has_error(m_connection))
        return Unexpected{SyntheticKeyError::unavailable};
    return Done{};
}

void XTestSyntheticKeyboard::postUncheckedLocked(std::uint16_t keyCode, bool press)
{
    if (m_registration)
        m_registration(press, keyCode);
    xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, std::uint8_t(keyCode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

std::vector<std::uint16_t> XTestSyntheticKeyboard::spareKeyCodes()
{
    std::lock_guard lock(m_mutex);
    return spareKeyCodesLocked();
}

std::vector<std::uint16_t> XTestSyntheticKeyboard::spareKeyCodesLocked()
{
    std::vector<std::uint16_t> spare;
    if (!m_available)
        return spare;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const std::uint8_t first = setup->min_keycode;
    const std::uint8_t count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr);
    if (!mapping)
        return spare;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perKey = mapping->keysyms_per_keycode;
    for (int key = setup->max_keycode; key >= first; --key) {
        const xcb_keysym_t* row = keysyms + (key - first) * perKey;
        if (std::all_of(row, row + perKey, [](xcb_keysym_t keysym) { return keysym == XCB_NO_SYMBOL; }))
            spare.push_back(std::uint16_t(key));
        if (int(spare.size()) == m_options.maxSpareKeyCodes)
            break;
    }
    std::free(mapping);
    return spare;
}

bool XTestSyntheticKeyboard::setSpareSymbolsLocked(std::uint16_t keyCode, std::uint32_t keysym)
{
    // Both levels the same, so Shift held by the user changes nothing.
    const xcb_keysym_t symbols[2] = {keysym, keysym};
    const xcb_void_cookie_t changed = xcb_change_keyboard_mapping_checked(m_connection, 1, std::uint8_t(keyCode), 2, symbols);
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, changed)) {
        std::free(error);
        return false;
    }
    return true;
}

void XTestSyntheticKeyboard::beginTypingRun()
{
    std::lock_guard lock(m_mutex);
    ++m_runDepth;
}

void XTestSyntheticKeyboard::endTypingRun()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_runDepth > 0)
            --m_runDepth;
        if (m_runDepth > 0 || m_heldRemaps.empty() || !m_available)
            return;
        if (!m_restorer.joinable())
            m_restorer = std::thread([this] { restorerLoop(); });
    }
    m_restorerWake.notify_all();
}

void XTestSyntheticKeyboard::restorerLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_heldRemaps.empty() || m_runDepth > 0) {
            m_restorerWake.wait(lock);
            continue;
        }
        const auto due = m_heldSince + m_options.remapHold;
        if (std::chrono::steady_clock::now() < due) {
            m_restorerWake.wait_until(lock, due);
            continue;
        }
        restoreHeldRemapsLocked(lock);
    }
}

void XTestSyntheticKeyboard::restoreHeldRemapsLocked(std::unique_lock<std::recursive_mutex>&)
{
    if (m_heldRemaps.empty() || !m_available)
        return;
    // Keys typed through the mapping are left time to be handled before it goes.
    const auto due = m_heldSince + m_options.remapHold;
    if (std::chrono::steady_clock::now() < due)
        std::this_thread::sleep_until(due);
    for (std::uint16_t keyCode : m_heldRemaps)
        setSpareSymbolsLocked(keyCode, XCB_NO_SYMBOL);
    m_heldRemaps.clear();
    syncLocked();
}

Result<Done, SyntheticKeyError> XTestSyntheticKeyboard::typeText(const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return Unexpected{SyntheticKeyError::unavailable};
    xkb_keymap* keymap = currentKeymapLocked();
    if (!keymap)
        return Unexpected{SyntheticKeyError::unavailable};
    std::unique_ptr<xkb_state, SyntheticKeyboardStateRelease> state(xkb_x11_state_new_from_device(keymap, m_connection, m_deviceId));
    if (!state)
        return Unexpected{SyntheticKeyError::unavailable};
    const std::uint32_t group = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);

    const std::u32string characters = text.toStdU32String();
    // The spare keycodes cost a round trip and a keymap-sized reply: asked only when the
    // layout lacks a character.
    XkbTypingPlan plan = XkbTypingPlan::make(keymap, group, characters, {});
    std::vector<std::uint16_t> spares;
    if (!plan.complete) {
        spares = spareKeyCodesLocked();
        plan = XkbTypingPlan::make(keymap, group, characters, spares);
    }
    if (!plan.complete && !m_heldRemaps.empty()) {
        // The keys an earlier piece of the run kept are needed for other characters.
        std::unique_lock relock(m_mutex);
        restoreHeldRemapsLocked(relock);
        keymap = currentKeymapLocked();
        if (!keymap)
            return Unexpected{SyntheticKeyError::unavailable};
        plan = XkbTypingPlan::make(keymap, group, characters, {});
        if (!plan.complete) {
            spares = spareKeyCodesLocked();
            plan = XkbTypingPlan::make(keymap, group, characters, spares);
        }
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
    if (capsLocked)
        setCapsLock(false);

    std::vector<std::uint16_t> remapped;
    auto restoreMappings = [&] {
        if (remapped.empty())
            return;
        // Keys typed through the mapping are left time to be handled before it goes.
        std::this_thread::sleep_for(m_options.remapHold);
        for (std::uint16_t keyCode : remapped)
            setSpareSymbolsLocked(keyCode, XCB_NO_SYMBOL);
        remapped.clear();
    };

    Result<Done, SyntheticKeyError> outcome = Done{};
    for (const TypingSegment& segment : plan.segments) {
        if (!segment.remaps.empty()) {
            restoreMappings();
            bool applied = true;
            for (const SpareKeyRemap& remap : segment.remaps) {
                remapped.push_back(remap.keyCode);
                applied = applied && setSpareSymbolsLocked(remap.keyCode, remap.keysym);
            }
            if (!applied) {
                outcome = Unexpected{SyntheticKeyError::remapFailed};
                break;
            }
            std::this_thread::sleep_for(m_options.remapSettle);
        }
        // The keys of a segment go out in one stream and are checked with one round trip:
        // the server keeps them in order, and a check per key made typing a round trip per
        // event. Every press has its release right behind it, so nothing stays down even
        // when one of them is refused.
        std::vector<std::uint16_t> posted;
        for (const TypingStroke& stroke : segment.strokes) {
            const auto valid = [](std::uint16_t keyCode) { return keyCode >= 8 && keyCode <= 255; };
            if (!valid(stroke.keyCode) || !std::all_of(stroke.modifierKeyCodes.begin(), stroke.modifierKeyCodes.end(), valid)) {
                outcome = Unexpected{SyntheticKeyError::postFailed};
                break;
            }
            for (std::uint16_t modifier : stroke.modifierKeyCodes)
                postUncheckedLocked(modifier, true);
            postUncheckedLocked(stroke.keyCode, true);
            postUncheckedLocked(stroke.keyCode, false);
            for (auto modifier = stroke.modifierKeyCodes.rbegin(); modifier != stroke.modifierKeyCodes.rend(); ++modifier)
                postUncheckedLocked(*modifier, false);
            posted.push_back(stroke.keyCode);
            posted.insert(posted.end(), stroke.modifierKeyCodes.begin(), stroke.modifierKeyCodes.end());
            if (m_options.keyInterval.count() > 0) {
                xcb_flush(m_connection);
                std::this_thread::sleep_for(m_options.keyInterval);
            }
        }
        if (!syncLocked()) {
            // A refused event may have been a release: every key of the segment goes up again
            // (a release of a key that is up changes nothing).
            for (std::uint16_t keyCode : posted)
                postUncheckedLocked(keyCode, false);
            syncLocked();
            if (outcome)
                outcome = Unexpected{xcb_connection_has_error(m_connection) ? SyntheticKeyError::unavailable : SyntheticKeyError::postFailed};
        }
        if (!outcome)
            break;
    }
    if (m_runDepth > 0 && outcome) {
        // Within a run the next piece may type through the same keys (the keymap it reads has
        // them): they stay, and the hold counts from now.
        m_heldRemaps.insert(m_heldRemaps.end(), remapped.begin(), remapped.end());
        remapped.clear();
    }
    if (!m_heldRemaps.empty())
        m_heldSince = std::chrono::steady_clock::now();
    restoreMappings();
    if (capsLocked)
        setCapsLock(true);
    return outcome;
}

} // namespace venkal
