#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct xkb_keymap;

namespace venkal {

// One character typed by pressing `keyCode` while `modifierKeyCodes` are held (in order), in
// `group` (-1: the group the person has; another: locked for the stroke, then theirs again).
struct TypingStroke {
    std::uint16_t keyCode = 0;
    std::vector<std::uint16_t> modifierKeyCodes;
    int group = -1;

    friend bool operator==(const TypingStroke&, const TypingStroke&) = default;
};

// A spare keycode that gives `keysym` in `group` at `level` (0, or 1 with Shift) while a
// segment is typed.
struct SpareKeyRemap {
    std::uint16_t keyCode = 0;
    std::uint32_t keysym = 0;
    std::uint32_t group = 0;
    std::uint32_t level = 0;

    friend bool operator==(const SpareKeyRemap&, const SpareKeyRemap&) = default;
};

// A run of characters typed under one remapping of the spare keycodes (none when every
// character of the run is in the layout).
struct TypingSegment {
    std::vector<SpareKeyRemap> remaps;
    std::vector<TypingStroke> strokes;
    // The UTF-16 units of the text its strokes type (a CR LF pair is two, one stroke).
    std::size_t units = 0;
    // The units each stroke types, stroke by stroke.
    std::vector<std::size_t> strokeUnits;
};

// How much a remapping of the spare keys holds: each key takes `groups` groups of `levels`
// levels, every place one character. The characters already on the keys (`given`, from an
// earlier piece of the run) are typed through them; a new remapping fills the places with the
// characters missing from the layout in the order the text and what follows it in the run
// (`lookahead`) need them, so a run remaps as few times as its characters allow.
struct SpareKeyRoom {
    std::uint32_t groups = 1;
    std::uint32_t levels = 1;
    std::vector<SpareKeyRemap> given;
    std::u32string lookahead;
};

// How a text is typed on one keymap and group: characters the group gives by keycode and
// level are pressed as they are (with the modifiers of their level), the others through spare
// keycodes remapped a segment at a time. Plain data, planned before anything is posted.
struct XkbTypingPlan {
    std::vector<TypingSegment> segments;
    // A character could not be typed at all (no spare keycode, or none can give it).
    bool complete = true;

    // `spareKeyCodes`: keycodes free to remap, in the order to use them: keys without any
    // symbol, and keys the typist remapped itself and may map again (`reassignableKeyCodes`,
    // whose present symbols the plan does not type with).
    // Lock modifiers are taken as released (the typist unlocks them while it types).
    static XkbTypingPlan make(xkb_keymap* keymap, std::uint32_t group, const std::u32string& text,
        const std::vector<std::uint16_t>& spareKeyCodes, const std::vector<std::uint16_t>& reassignableKeyCodes = {},
        const SpareKeyRoom& room = {});
};

// The keysym a character is typed with: line breaks and tabs as the Return and Tab keys.
std::uint32_t typingKeysymForCharacter(char32_t character);

} // namespace venkal
