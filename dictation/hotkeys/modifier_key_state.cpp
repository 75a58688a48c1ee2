#include "dictation/hotkeys/modifier_key_state.h"

#include "app/shortcuts/hotkey.h"
#include "platform/input/keyboard_map.h"

namespace venkal {

namespace {

// The application's modifier bit of each modifier role, in role order after ordinaryKey.
constexpr std::array<quint32, 4> kModifierBits { Hotkey::command, Hotkey::shift, Hotkey::option, Hotkey::control };

} // namespace

ModifierKeyState::Role ModifierKeyState::roleOfKeysym(quint32 keysym)
{
    switch (keysym) {
    case 0xffe3: // Control_L
    case 0xffe4: // Control_R
        return Role::command;
    case 0xffe1: // Shift_L
    case 0xffe2: // Shift_R
        return Role::shift;
    case 0xffe9: // Alt_L
    case 0xffea: // Alt_R
    case 0xffe7: // Meta_L
    case 0xffe8: // Meta_R
        return Role::option;
    case 0xffeb: // Super_L
    case 0xffec: // Super_R
    case 0xffed: // Hyper_L
    case 0xffee: // Hyper_R
        return Role::control;
    case 0xffe5: // Caps_Lock
    case 0xffe6: // Shift_Lock
    case 0xff7f: // Num_Lock
    case 0xff14: // Scroll_Lock
    case 0xfe03: // ISO_Level3_Shift (AltGr)
    case 0xfe04: // ISO_Level3_Latch
    case 0xfe05: // ISO_Level3_Lock
    case 0xfe11: // ISO_Level5_Shift
    case 0xff7e: // Mode_switch
        return Role::ignored;
    default:
        return Role::ordinaryKey;
    }
}

void ModifierKeyState::rebuild(const KeyboardMap& map)
{
    for (quint32 keycode = 0; keycode < 256; ++keycode)
        m_roles[keycode] = roleOfKeysym(map.keysymForKeycode(keycode));
}

std::optional<ModifierGestureEvent> ModifierKeyState::handleKey(quint32 keycode, bool pressed)
{
    keycode &= 0xff;
    const Role role = m_roles[keycode];
    if (role == Role::ignored)
        return std::nullopt;
    if (role == Role::ordinaryKey) {
        return ModifierGestureEvent { pressed ? ModifierGestureEvent::Type::keyDown : ModifierGestureEvent::Type::keyUp,
            m_mask, keycode };
    }

    // A repeat of a held modifier, or a release of one never seen pressed, changes nothing.
    if (pressed == m_heldModifierKeys.test(keycode))
        return std::nullopt;
    m_heldModifierKeys.set(keycode, pressed);
    const size_t index = size_t(role) - size_t(Role::command);
    m_heldPerModifier[index] = quint8(m_heldPerModifier[index] + (pressed ? 1 : -1));
    quint32 mask = 0;
    for (size_t i = 0; i < kModifierBits.size(); ++i) {
        if (m_heldPerModifier[i])
            mask |= kModifierBits[i];
    }
    if (mask == m_mask)
        return std::nullopt;
    m_mask = mask;
    return ModifierGestureEvent { ModifierGestureEvent::Type::flagsChanged, m_mask, keycode };
}

void ModifierKeyState::reset()
{
    m_heldModifierKeys.reset();
    m_heldPerModifier = {};
    m_mask = 0;
}

} // namespace venkal
