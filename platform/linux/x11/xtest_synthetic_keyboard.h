#pragma once

#include "platform/input/synthetic_keyboard.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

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
        // Between the keys of a typed text: none, the server queues them in order for the
        // focused client.
        std::chrono::milliseconds keyInterval{0};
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
    void beginTypingRun() override;
    void endTypingRun() override;

    // Keycodes without any symbol that typing may remap, highest first.
    std::vector<std::uint16_t> spareKeyCodes();

private:
    Result<Done, SyntheticKeyError> postKeyLocked(std::uint16_t keyCode, bool press);
    // Registers and sends one event without waiting for the server; syncLocked() checks it.
    void postUncheckedLocked(std::uint16_t keyCode, bool press);
    // One round trip; false when a request sent before it was refused or the connection broke.
    // Notes keymap changes on the way.
    bool syncLocked();
    xkb_keymap* currentKeymapLocked();
    std::vector<std::uint16_t> spareKeyCodesLocked();
    bool setSpareSymbolsLocked(std::uint16_t keyCode, std::uint32_t keysym);
    // Puts back the remappings a run kept, once their hold is over (waiting for the rest of it).
    void restoreHeldRemapsLocked(std::unique_lock<std::recursive_mutex>& lock);
    void restorerLoop();

    Registration m_registration;
    Options m_options;
    std::recursive_mutex m_mutex;
    xcb_connection_t* m_connection = nullptr;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    // The modifier keys of m_keymap, found once per keymap: the search builds a state per key.
    std::map<SyntheticModifier, std::optional<std::uint16_t>> m_modifierKeyCodes;
    std::int32_t m_deviceId = -1;
    // A keymap change was seen since m_keymap was read.
    bool m_keymapStale = false;
    // Typing runs open now, the spare keys a run left remapped and when a key last went
    // through them; the restorer thread puts them back once no run is open and the hold is over.
    int m_runDepth = 0;
    std::vector<std::uint16_t> m_heldRemaps;
    std::chrono::steady_clock::time_point m_heldSince;
    std::condition_variable_any m_restorerWake;
    bool m_stopping = false;
    std::thread m_restorer;
    std::uint8_t m_xkbFirstEvent = 0;
    bool m_available = false;
};

} // namespace venkal
