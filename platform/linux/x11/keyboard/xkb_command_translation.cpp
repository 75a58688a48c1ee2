#include "platform/linux/x11/keyboard/xkb_command_translation.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace venkal::xkbcommand {

namespace {

struct CommandTranslationStateRelease {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

} // namespace

bool groupHasLatinLetters(xkb_keymap* keymap, std::uint32_t group)
{
    if (!keymap || group >= xkb_keymap_num_layouts(keymap))
        return false;
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
        if (group >= xkb_keymap_num_layouts_for_key(keymap, key))
            continue;
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, group, 0, &syms);
        for (int i = 0; i < count; ++i) {
            if (syms[i] >= XKB_KEY_a && syms[i] <= XKB_KEY_z)
                return true;
        }
    }
    return false;
}

std::uint32_t commandGroup(xkb_keymap* keymap, std::uint32_t currentGroup)
{
    if (!keymap)
        return currentGroup;
    if (groupHasLatinLetters(keymap, currentGroup))
        return currentGroup;
    const xkb_layout_index_t groups = xkb_keymap_num_layouts(keymap);
    for (xkb_layout_index_t group = 0; group < groups; ++group) {
        if (groupHasLatinLetters(keymap, group))
            return group;
    }
    return currentGroup;
}

QMap<std::uint16_t, QString> commandModifiedCharacters(xkb_keymap* keymap, std::uint32_t group)
{
    QMap<std::uint16_t, QString> characters;
    if (!keymap)
        return characters;
    std::unique_ptr<xkb_state, CommandTranslationStateRelease> state(xkb_state_new(keymap));
    if (!state)
        return characters;
    const xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    const xkb_mod_mask_t controlMask = control == XKB_MOD_INVALID ? 0 : (xkb_mod_mask_t(1) << control);
    xkb_state_update_mask(state.get(), controlMask, 0, 0, 0, 0, group);

    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last && key <= 0xFFFF; ++key) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_state_key_get_syms(state.get(), key, &syms);
        QString text;
        for (int i = 0; i < count; ++i) {
            const char32_t codePoint = xkb_keysym_to_utf32(syms[i]);
            if (codePoint != 0)
                text += QString::fromUcs4(&codePoint, 1);
        }
        if (!text.isEmpty())
            characters.insert(std::uint16_t(key), text);
    }
    return characters;
}

} // namespace venkal::xkbcommand
