#pragma once

#include <QString>

#include <optional>

namespace venkal {

// The prompt of an agent request: the agent's built-in one, or a custom text.
class FirebaseAgentPromptConfiguration {
public:
    static FirebaseAgentPromptConfiguration builtIn() { return FirebaseAgentPromptConfiguration(std::nullopt); }
    static FirebaseAgentPromptConfiguration custom(QString prompt)
    {
        return FirebaseAgentPromptConfiguration(std::move(prompt));
    }

    bool isCustom() const { return m_custom.has_value(); }
    // The custom text, trimmed; absent for the built-in prompt and for a blank custom text.
    std::optional<QString> promptValue() const;

    bool operator==(const FirebaseAgentPromptConfiguration&) const = default;

private:
    explicit FirebaseAgentPromptConfiguration(std::optional<QString> custom) : m_custom(std::move(custom)) { }
    std::optional<QString> m_custom;
};

} // namespace venkal
