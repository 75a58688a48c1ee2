#include "onboarding/demos/voice/venkal_onboarding_utterance_card_model.h"

namespace venkal {

bool VenkalOnboardingUtteranceCard::tick()
{
    if (utterances.size() < 2)
        return false;
    isVisible = false;
    return true;
}

void VenkalOnboardingUtteranceCard::fadeFinished()
{
    if (utterances.isEmpty())
        return;
    index = (index + 1) % utterances.size();
    isVisible = true;
}

QString VenkalOnboardingUtteranceCard::accessibilityLabel() const
{
    return index >= 0 && index < utterances.size() ? utterances.at(index) : QString();
}

} // namespace venkal
