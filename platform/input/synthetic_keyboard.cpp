#include "platform/input/synthetic_keyboard.h"

#include <algorithm>
#include <thread>

namespace venkal {

SyntheticKeyboard::~SyntheticKeyboard() = default;

SyntheticKeyGuard::~SyntheticKeyGuard()
{
    releaseAll();
}

Result<Done, SyntheticKeyError> SyntheticKeyGuard::press(std::uint16_t keyCode)
{
    // Counted as down before the post: a press the display took but answered with an error
    // must still be released.
    m_down.push_back(keyCode);
    return m_keyboard.postKey(keyCode, true);
}

Result<Done, SyntheticKeyError> SyntheticKeyGuard::release(std::uint16_t keyCode)
{
    Result<Done, SyntheticKeyError> released = m_keyboard.postKey(keyCode, false);
    // A refused release stays on the list, so the guard tries it once more when it ends.
    const auto down = std::find(m_down.rbegin(), m_down.rend(), keyCode);
    if (released && down != m_down.rend())
        m_down.erase(std::next(down).base());
    return released;
}

Result<Done, SyntheticKeyError> SyntheticKeyGuard::releaseAll()
{
    Result<Done, SyntheticKeyError> outcome = Done{};
    while (!m_down.empty()) {
        const std::uint16_t keyCode = m_down.back();
        m_down.pop_back();
        Result<Done, SyntheticKeyError> released = m_keyboard.postKey(keyCode, false);
        if (!released && outcome)
            outcome = Unexpected{released.error()};
    }
    return outcome;
}

Result<Done, SyntheticKeyError> pressSyntheticChord(SyntheticKeyboard& keyboard, const SyntheticChord& chord)
{
    SyntheticKeyGuard guard(keyboard);
    bool first = true;
    auto pause = [&] {
        if (!first && chord.interval.count() > 0)
            std::this_thread::sleep_for(chord.interval);
        first = false;
    };
    auto failed = [&](const Result<Done, SyntheticKeyError>& step) -> std::optional<SyntheticKeyError> {
        if (step)
            return std::nullopt;
        return step.error();
    };
    for (std::uint16_t held : chord.heldKeyCodes) {
        pause();
        if (auto error = failed(guard.press(held)))
            return Unexpected{*error};
    }
    pause();
    if (chord.beforeKeyDown)
        chord.beforeKeyDown();
    if (auto error = failed(guard.press(chord.keyCode)))
        return Unexpected{*error};
    pause();
    if (auto error = failed(guard.release(chord.keyCode)))
        return Unexpected{*error};
    for (auto held = chord.heldKeyCodes.rbegin(); held != chord.heldKeyCodes.rend(); ++held) {
        pause();
        if (auto error = failed(guard.release(*held)))
            return Unexpected{*error};
    }
    return Done{};
}

} // namespace venkal
