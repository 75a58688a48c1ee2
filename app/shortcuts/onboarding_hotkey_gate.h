#pragma once

#include "app/shortcuts/hotkey_invocation.h"

#include <QUuid>

#include <optional>

namespace venkal {

// Which onboarding demo owns the global shortcuts while it runs: only the demo's own
// shortcut acts, and the common-texts shortcut does not act under any gate.
class OnboardingHotkeyGate {
public:
    enum class Kind { vozudiRidiDemo, voiceDemo, translationDemo, voiceWorkflowIntro, smartActionsDemo };

    static OnboardingHotkeyGate vozudiRidiDemo(const QUuid& agentID)
    {
        return OnboardingHotkeyGate(Kind::vozudiRidiDemo, agentID);
    }
    static OnboardingHotkeyGate voiceDemo() { return OnboardingHotkeyGate(Kind::voiceDemo); }
    static OnboardingHotkeyGate translationDemo() { return OnboardingHotkeyGate(Kind::translationDemo); }
    static OnboardingHotkeyGate voiceWorkflowIntro() { return OnboardingHotkeyGate(Kind::voiceWorkflowIntro); }
    static OnboardingHotkeyGate smartActionsDemo() { return OnboardingHotkeyGate(Kind::smartActionsDemo); }

    Kind kind() const { return m_kind; }
    // The demo's assistant of a `vozudiRidiDemo` gate; null for the others.
    QUuid agentID() const { return m_agentID; }

    // Whether a press of that kind may act under this gate.
    bool allows(const HotkeyInvocation::Kind& press) const;

    // Whether a gate (or none) stops a press of that kind: no gate stops nothing.
    static bool blocks(const std::optional<OnboardingHotkeyGate>& gate, const HotkeyInvocation::Kind& press)
    {
        return gate && !gate->allows(press);
    }

    bool operator==(const OnboardingHotkeyGate&) const = default;

private:
    explicit OnboardingHotkeyGate(Kind kind, const QUuid& agentID = {}) : m_kind(kind), m_agentID(agentID) { }

    Kind m_kind;
    QUuid m_agentID;
};

} // namespace venkal
