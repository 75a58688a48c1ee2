#include "app/shortcuts/onboarding_hotkey_gate.h"

namespace venkal {

bool OnboardingHotkeyGate::allows(const HotkeyInvocation::Kind& press) const
{
    using Case = HotkeyInvocation::Kind::Case;
    switch (m_kind) {
    case Kind::vozudiRidiDemo:
        return press.which() == Case::agent && press.agentID() == m_agentID;
    case Kind::voiceDemo:
        return press.which() == Case::base;
    case Kind::translationDemo:
        return press.which() == Case::voiceInput;
    case Kind::voiceWorkflowIntro:
        return false;
    case Kind::smartActionsDemo:
        return press.which() == Case::smartActions;
    }
    return false;
}

} // namespace venkal
