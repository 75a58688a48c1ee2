#pragma once

#include "platform/input/synthetic_keyboard.h"

#include <QStringList>

#include <map>

namespace venkal {

// Records the key events and texts it is given instead of posting them. A test can make it
// refuse events (from the n-th post on, or one key code) to follow the failure paths.
class RecordingSyntheticKeyboard final : public SyntheticKeyboard {
public:
    struct Event {
        std::uint16_t keyCode = 0;
        bool press = false;
        friend bool operator==(const Event&, const Event&) = default;
    };

    std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier modifier) override
    {
        const auto found = m_modifiers.find(modifier);
        if (found == m_modifiers.end())
            return std::nullopt;
        return found->second;
    }

    Result<Done, SyntheticKeyError> postKey(std::uint16_t keyCode, bool press) override
    {
        ++m_postCount;
        if (m_failFromPost > 0 && m_postCount >= m_failFromPost)
            return Unexpected{SyntheticKeyError::postFailed};
        if (m_refusedKey && *m_refusedKey == keyCode)
            return Unexpected{SyntheticKeyError::postFailed};
        m_events.push_back(Event{keyCode, press});
        return Done{};
    }

    Result<Done, SyntheticKeyError> typeText(const QString& text) override
    {
        ++m_typeCount;
        if (m_failTypingFrom > 0 && m_typeCount >= m_failTypingFrom)
            return Unexpected{m_typingError};
        m_typed.append(text);
        return Done{};
    }

    const std::vector<Event>& events() const { return m_events; }
    const QStringList& typedTexts() const { return m_typed; }
    // Every post asked for, refused ones included.
    int postCount() const { return m_postCount; }
    void setModifierKeyCode(SyntheticModifier modifier, std::uint16_t keyCode) { m_modifiers[modifier] = keyCode; }
    // Posts from the n-th (1-based) on are refused; 0 refuses none.
    void failFromPost(int post) { m_failFromPost = post; }
    void refuseKey(std::optional<std::uint16_t> keyCode) { m_refusedKey = keyCode; }
    // Texts from the n-th (1-based) on are refused with `error`, none of them typed; 0 refuses none.
    void failTypingFrom(int text, SyntheticKeyError error)
    {
        m_failTypingFrom = text;
        m_typingError = error;
    }

private:
    std::vector<Event> m_events;
    QStringList m_typed;
    std::map<SyntheticModifier, std::uint16_t> m_modifiers;
    int m_postCount = 0;
    int m_failFromPost = 0;
    std::optional<std::uint16_t> m_refusedKey;
    int m_typeCount = 0;
    int m_failTypingFrom = 0;
    SyntheticKeyError m_typingError = SyntheticKeyError::postFailed;
};

} // namespace venkal
