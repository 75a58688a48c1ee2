#pragma once

#include "platform/input/command_keyboard_layout.h"

namespace venkal {

// Hands out the snapshot a test sets, and counts the questions.
class ScriptedCommandKeyboardLayoutProvider final : public CommandKeyboardLayoutProviding {
public:
    std::optional<CommandKeyboardLayoutSnapshot> currentSnapshot() override
    {
        ++m_askCount;
        return m_snapshot;
    }

    void setSnapshot(std::optional<CommandKeyboardLayoutSnapshot> snapshot) { m_snapshot = std::move(snapshot); }
    int askCount() const { return m_askCount; }

private:
    std::optional<CommandKeyboardLayoutSnapshot> m_snapshot;
    int m_askCount = 0;
};

} // namespace venkal
