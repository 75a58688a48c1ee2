#include "dictation/hotkeys/modifier_key_state.h"

#include "app/shortcuts/hotkey.h"
#include "platform/fake/scripted_keyboard_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace venkal {
namespace {

// Scripted map keycodes: Control_L 37, Control_R 105, Shift_L 50, Alt_L 64, AltGr 108,
// Super_L 133, Caps_Lock 66, A 38.
struct KeyStep {
    quint32 keycode;
    bool pressed;
    // What the step produces: nothing, or an event of this type with these modifiers.
    std::optional<ModifierGestureEvent::Type> type;
    quint32 modifiers = 0;
};

using StepType = ModifierGestureEvent::Type;

TEST(ModifierKeyStateTest, TracksTheApplicationModifiersFromRawKeys)
{
    ScriptedKeyboardMap keyboard;
    ModifierKeyState state;
    state.rebuild(keyboard);
    const std::vector<KeyStep> steps {
        { 37, true, StepType::flagsChanged, Hotkey::command },
        { 37, true, std::nullopt }, // auto-repeat of a held modifier
        { 105, true, std::nullopt }, // the other Control: the mask does not change
        { 37, false, std::nullopt }, // one Control still held
        { 133, true, StepType::flagsChanged, Hotkey::command | Hotkey::control },
        { 38, true, StepType::keyDown, Hotkey::command | Hotkey::control },
        { 38, false, StepType::keyUp, Hotkey::command | Hotkey::control },
        { 105, false, StepType::flagsChanged, Hotkey::control },
        { 108, true, std::nullopt }, // AltGr changes nothing
        { 66, true, std::nullopt }, // nor does Caps Lock
        { 64, true, StepType::flagsChanged, Hotkey::control | Hotkey::option },
        { 50, true, StepType::flagsChanged, Hotkey::control | Hotkey::option | Hotkey::shift },
        { 133, false, StepType::flagsChanged, Hotkey::option | Hotkey::shift },
        { 64, false, StepType::flagsChanged, Hotkey::shift },
        { 50, false, StepType::flagsChanged, 0 },
        { 50, false, std::nullopt }, // a release never pressed
    };
    int index = 0;
    for (const KeyStep& step : steps) {
        const std::optional<ModifierGestureEvent> event = state.handleKey(step.keycode, step.pressed);
        ASSERT_EQ(event.has_value(), step.type.has_value()) << "step " << index;
        if (event) {
            EXPECT_EQ(event->type, *step.type) << "step " << index;
            EXPECT_EQ(event->modifiers, step.modifiers) << "step " << index;
            EXPECT_EQ(event->keyCode, step.keycode) << "step " << index;
        }
        ++index;
    }
}

TEST(ModifierKeyStateTest, FollowsTheKeymapWhenItIsRebuilt)
{
    ScriptedKeyboardMap keyboard;
    ModifierKeyState state;
    state.rebuild(keyboard);
    keyboard.setKey(66, 0xffe3); // Caps Lock made a Control key
    state.rebuild(keyboard);
    const auto event = state.handleKey(66, true);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->modifiers, Hotkey::command);
    state.reset();
    EXPECT_EQ(state.modifiers(), 0u);
    EXPECT_FALSE(state.handleKey(66, false)) << "a reset forgets held keys";
}

} // namespace
} // namespace venkal
