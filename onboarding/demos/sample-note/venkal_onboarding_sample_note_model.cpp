#include "onboarding/demos/sample-note/venkal_onboarding_sample_note_model.h"

#include "onboarding/demos/venkal_onboarding_demo_card.h"

#include <algorithm>
#include <cmath>

namespace venkal {

void VenkalOnboardingSampleNote::startCycleIfNeeded(double now, bool hasUserInteracted, bool reduceMotion)
{
    if (frozenSelection) {
        const double fraction = std::clamp(*frozenSelection, 0.0, 1.0);
        selectedCharacters = qsizetype(std::trunc(double(onboardingCharacterCount(text)) * fraction));
        cursorProgress = fraction;
        isCursorVisible = fraction > 0;
        return;
    }
    if (hasUserInteracted || reduceMotion || cycleStart)
        return;
    cycleStart = now;
}

void VenkalOnboardingSampleNote::advance(double now, bool hasUserInteracted)
{
    if (frozenSelection || hasUserInteracted || !cycleStart)
        return;
    const double phase = std::fmod(now - *cycleStart, cycleSeconds);
    const qsizetype count = onboardingCharacterCount(text);
    if (phase < sweepFrom) {
        isCursorVisible = false;
        cursorProgress = 0;
        selectedCharacters = 0;
    } else if (phase < holdFrom) {
        const double sweep = (phase - sweepFrom) / (holdFrom - sweepFrom);
        isCursorVisible = true;
        cursorProgress = sweep;
        selectedCharacters = qsizetype(std::trunc(double(count) * sweep));
    } else if (phase < clearFrom) {
        isCursorVisible = true;
        cursorProgress = 1;
        selectedCharacters = count;
    } else {
        isCursorVisible = false;
        selectedCharacters = 0;
    }
}

bool VenkalOnboardingSampleNote::takeOver(bool hasUserInteracted)
{
    if (hasUserInteracted)
        return false;
    cycleStart.reset();
    isCursorVisible = false;
    selectedCharacters = 0;
    cursorProgress = 0;
    return true;
}

std::optional<qsizetype> VenkalOnboardingSampleNote::programmaticSelectionLength(bool hasUserInteracted) const
{
    if (hasUserInteracted)
        return std::nullopt;
    return onboardingCharacterPrefix(text, selectedCharacters).size();
}

QPointF VenkalOnboardingSampleNote::cursorOffset() const
{
    return QPointF(padding + cursorTravelX * cursorProgress, padding + cursorTravelY * cursorProgress);
}

} // namespace venkal
