#include "platform/linux/x11/keyboard/xkb_typing_plan.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace venkal {

namespace {

struct TypingStateRelease {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using TypingState = std::unique_ptr<xkb_state, TypingStateRelease>;

// For each real modifier bit, the lowest keycode whose press alone sets it (as a held
// modifier, without locking or switching the group).
std::map<xkb_mod_mask_t, std::uint16_t> typingModifierKeys(xkb_keymap* keymap, std::uint32_t group)
{
    std::map<xkb_mod_mask_t, std::uint16_t> keys;
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last && key <= 0xFFFF; ++key) {
        TypingState state(xkb_state_new(keymap));
        if (!state)
            break;
        xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, group);
        xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
        const xkb_mod_mask_t held = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
        const bool others = xkb_state_serialize_mods(state.get(), xkb_state_component(XKB_STATE_MODS_LATCHED | XKB_STATE_MODS_LOCKED)) != 0
            || xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) != group;
        // One bit exactly: a key setting two modifiers at once would bring the other along.
        if (held == 0 || others || (held & (held - 1)) != 0)
            continue;
        keys.try_emplace(held, std::uint16_t(key));
    }
    return keys;
}

struct LayoutKey {
    std::uint16_t keyCode;
    std::vector<std::uint16_t> modifiers;
};

class TypingLayoutIndex {
public:
    TypingLayoutIndex(xkb_keymap* keymap, std::uint32_t group, const std::vector<std::uint16_t>& ignored)
        : m_keymap(keymap)
        , m_group(group)
        , m_modifierKeys(typingModifierKeys(keymap, group))
        , m_state(xkb_state_new(keymap))
    {
        const xkb_mod_index_t lock = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CAPS);
        m_lockMask = lock == XKB_MOD_INVALID ? 0 : (xkb_mod_mask_t(1) << lock);
        const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last && key <= 0xFFFF; ++key) {
            if (group >= xkb_keymap_num_layouts_for_key(keymap, key)
                || std::find(ignored.begin(), ignored.end(), key) != ignored.end())
                continue;
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, group);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(keymap, key, group, level, &syms) == 1)
                    m_positions.try_emplace(syms[0], std::pair{std::uint16_t(key), level});
            }
        }
    }

    // The key that holds Shift alone, if the layout has one.
    std::optional<std::uint16_t> shiftKey() const
    {
        const xkb_mod_index_t shift = xkb_keymap_mod_get_index(m_keymap, XKB_MOD_NAME_SHIFT);
        if (shift == XKB_MOD_INVALID)
            return std::nullopt;
        const auto key = m_modifierKeys.find(xkb_mod_mask_t(1) << shift);
        return key == m_modifierKeys.end() ? std::nullopt : std::optional<std::uint16_t>(key->second);
    }

    // The key and held modifiers that give `keysym` in the group, if the layout has it.
    std::optional<LayoutKey> find(xkb_keysym_t keysym)
    {
        const auto position = m_positions.find(keysym);
        if (position == m_positions.end() || !m_state)
            return std::nullopt;
        const auto [keyCode, level] = position->second;
        xkb_mod_mask_t masks[8] = {};
        const std::size_t count = xkb_keymap_key_get_mods_for_level(m_keymap, keyCode, m_group, level, masks, 8);
        for (std::size_t i = 0; i < count; ++i) {
            if (masks[i] & m_lockMask)
                continue;
            std::vector<std::uint16_t> modifiers;
            bool pressable = true;
            for (xkb_mod_mask_t bit = 1; bit != 0 && bit <= masks[i]; bit <<= 1) {
                if (!(masks[i] & bit))
                    continue;
                const auto modifierKey = m_modifierKeys.find(bit);
                if (modifierKey == m_modifierKeys.end()) {
                    pressable = false;
                    break;
                }
                modifiers.push_back(modifierKey->second);
            }
            if (!pressable)
                continue;
            // What the receiving client computes from the key and the held modifiers.
            xkb_state_update_mask(m_state.get(), masks[i], 0, 0, 0, 0, m_group);
            if (xkb_state_key_get_one_sym(m_state.get(), keyCode) == keysym)
                return LayoutKey{keyCode, std::move(modifiers)};
        }
        return std::nullopt;
    }

private:
    xkb_keymap* m_keymap;
    std::uint32_t m_group;
    std::map<xkb_mod_mask_t, std::uint16_t> m_modifierKeys;
    TypingState m_state;
    xkb_mod_mask_t m_lockMask = 0;
    // keysym -> the lowest keycode giving it in the group, at its lowest level.
    std::map<xkb_keysym_t, std::pair<std::uint16_t, xkb_level_index_t>> m_positions;
};

} // namespace

std::uint32_t typingKeysymForCharacter(char32_t character)
{
    switch (character) {
    case U'\n':
    case U'\r':
        return XKB_KEY_Return;
    case U'\t':
        return XKB_KEY_Tab;
    default:
        return xkb_utf32_to_keysym(character);
    }
}

XkbTypingPlan XkbTypingPlan::make(xkb_keymap* keymap, std::uint32_t group, const std::u32string& text,
    const std::vector<std::uint16_t>& spareKeyCodes, const std::vector<std::uint16_t>& reassignableKeyCodes, const SpareKeyRoom& room)
{
    XkbTypingPlan plan;
    if (!keymap) {
        plan.complete = text.empty();
        return plan;
    }
    TypingLayoutIndex layout(keymap, group, reassignableKeyCodes);
    // What the layout gives, asked once per character: a remapping looks far ahead.
    std::map<std::uint32_t, std::optional<LayoutKey>> found;
    const auto inLayout = [&](std::uint32_t keysym) -> const std::optional<LayoutKey>& {
        auto known = found.find(keysym);
        if (known == found.end())
            known = found.emplace(keysym, layout.find(keysym)).first;
        return known->second;
    };

    // The places on the spare keys in the order they are filled: the person's own group first
    // (no group to change), the plain level before the shifted one, key by key.
    const std::optional<std::uint16_t> shiftKey = layout.shiftKey();
    const std::uint32_t levels = shiftKey ? std::clamp(room.levels, 1u, 2u) : 1u;
    std::vector<std::uint32_t> groups {group};
    for (std::uint32_t other = 0; other < std::min(room.groups, 4u); ++other) {
        if (other != group)
            groups.push_back(other);
    }
    std::vector<SpareKeyRemap> places;
    for (const std::uint32_t placeGroup : groups) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            for (const std::uint16_t keyCode : spareKeyCodes)
                places.push_back(SpareKeyRemap {keyCode, 0, placeGroup, level});
        }
    }
    const auto strokeThrough = [&](const SpareKeyRemap& place) {
        TypingStroke stroke {place.keyCode, {}, place.group == group ? -1 : int(place.group)};
        if (place.level == 1)
            stroke.modifierKeyCodes.push_back(*shiftKey);
        return stroke;
    };

    // keysym -> the place that gives it now.
    std::map<std::uint32_t, SpareKeyRemap> onKeys;
    for (const SpareKeyRemap& given : room.given) {
        if (given.level < levels && std::find(groups.begin(), groups.end(), given.group) != groups.end())
            onKeys.emplace(given.keysym, given);
    }
    TypingSegment segment;
    // A CR waiting for the LF typed with it.
    std::size_t pendingUnits = 0;
    const auto finishSegment = [&] {
        if (!segment.strokes.empty())
            plan.segments.push_back(std::move(segment));
        segment = TypingSegment {};
    };
    // A new remapping from text[from] on: every place gets the next character the layout lacks,
    // on through the run's text after this one, until the places are full.
    const auto remapFrom = [&](std::size_t from) {
        finishSegment();
        onKeys.clear();
        const auto take = [&](char32_t character) {
            const std::uint32_t keysym = typingKeysymForCharacter(character);
            if (keysym == XKB_KEY_NoSymbol || onKeys.count(keysym) || inLayout(keysym))
                return onKeys.size() < places.size();
            SpareKeyRemap place = places[onKeys.size()];
            place.keysym = keysym;
            onKeys.emplace(keysym, place);
            segment.remaps.push_back(place);
            return onKeys.size() < places.size();
        };
        for (std::size_t i = from; i < text.size(); ++i) {
            if (!take(text[i]))
                return;
        }
        for (const char32_t character : room.lookahead) {
            if (!take(character))
                return;
        }
    };
    // A CR LF pair is one line break.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t character = text[i];
        const std::size_t units = character > 0xFFFF ? 2 : 1;
        if (character == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') {
            ++pendingUnits;
            continue;
        }
        const std::uint32_t keysym = typingKeysymForCharacter(character);
        if (keysym == XKB_KEY_NoSymbol) {
            plan.complete = false;
            continue;
        }
        if (const std::optional<LayoutKey>& key = inLayout(keysym)) {
            segment.strokes.push_back(TypingStroke {key->keyCode, key->modifiers});
            segment.strokeUnits.push_back(units + std::exchange(pendingUnits, 0));
            segment.units += segment.strokeUnits.back();
            continue;
        }
        if (places.empty()) {
            plan.complete = false;
            continue;
        }
        if (!onKeys.count(keysym))
            remapFrom(i);
        segment.strokes.push_back(strokeThrough(onKeys.at(keysym)));
        segment.strokeUnits.push_back(units + std::exchange(pendingUnits, 0));
        segment.units += segment.strokeUnits.back();
    }
    finishSegment();
    return plan;
}

} // namespace venkal
