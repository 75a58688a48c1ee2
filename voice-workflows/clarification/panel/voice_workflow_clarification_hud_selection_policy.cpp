#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_selection_policy.h"

#include <algorithm>

namespace venkal::VoiceWorkflowClarificationHUDSelectionPolicy {

bool initialChoiceListKeyboardMode(const QString& inputText, int optionCount)
{
    if (optionCount < 2)
        return false;
    return inputText.trimmed().isEmpty();
}

int selectionAfterTextChange(const QString& text, int preferredIndex, int optionCount)
{
    if (!text.trimmed().isEmpty() || optionCount < 1)
        return -1;
    return std::clamp(preferredIndex, 0, optionCount - 1);
}

} // namespace venkal::VoiceWorkflowClarificationHUDSelectionPolicy
