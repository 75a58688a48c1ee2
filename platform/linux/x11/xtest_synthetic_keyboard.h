#pragma once

#include "platform/input/synthetic_keyboard.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <map>
#include <mutex>

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;

namespace venkal {

class XRawInputStream;

// Synthetic keys through XTest on an X connection of its own, with XKB keycodes.
class XTestSyntheticKeyboard final : public SyntheticKeyboard {
public:
    // Called with each event just before it is posted (press or release, keycode): the raw
    // input stream's registration, so the event is not counted as the user's.
    using Registration = std::function<void(bool press, std::uint16_t keyCode)>;

    struct Options {
        // How long a changed mapping is left to reach the other clients before a key is typed
        // through it.
        std::chrono::milliseconds remapSettle{60};
        // How long typed keys keep their mapping before it changes again or is put back: a
        // client re-reads the keymap when it handles the change notice, which comes to it in
        // order with the keys but is handled whenever the client gets to it, and a busy client
        // that reads it after the mapping was put back loses the characters.
        std::chrono::milliseconds remapHold{500};
        // Between the keys of a typed text.
        std::chrono::milliseconds keyInterval{2};
        // At most this many spare keycodes are remapped at once.
        int maxSpareKeyCodes = 16;
    };

    // `displayName` empty: $DISPLAY.
    XTestSyntheticKeyboard(Registration registration, const QByteArray& displayName, Options options);
    explicit XTestSyntheticKeyboard(Registration registration, const QByteArray& displayName = {});
    ~XTestSyntheticKeyboard() override;

    // The registration with the process's raw input stream of the display.
    static Registration registrationWith(std::shared_ptr<XRawInputStream> stream);

    bool isAvailable() const { return m_available; }

    std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier modifier) override;
    Result<Done, SyntheticKeyError> postKey(std::uint16_t keyCode, bool press) override;
    Result<Done, SyntheticKeyError> typeText(const QString& text) override;

    // Keycodes without any symbol that typing may remap, highest first.
    std::vector<std::uint16_t> spareKeyCodes();

private:
    Result<Done, SyntheticKeyError> postKeyLocked(std::uint16_t keyCode, bool press);
    xkb_keymap* currentKeymapLocked();
    std::vector<std::uint16_t> spareKeyCodesLocked();
    bool setSpareSymbolsLocked(std::uint16_t keyCode, std::uint32_t keysym);

    Registration m_registration;
    Options m_options;
    std::recursive_mutex m_mutex;
    xcb_connection_t* m_connection = nullptr;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    // The modifier keys of m_keymap, found once per keymap: the search builds a state per key.
    std::map<SyntheticModifier, std::optional<std::uint16_t>> m_modifierKeyCodes;
    std::int32_t m_deviceId = -1;
    std::uint8_t m_xkbFirstEvent = 0;
    bool m_available = false;
};

} // namespace venkal
