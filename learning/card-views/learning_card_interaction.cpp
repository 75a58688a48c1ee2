#include "learning/card-views/learning_card_interaction.h"

#include <algorithm>

namespace venkal {

double LearningCardToastTimer::elapsed(LearningCardInstant now) const
{
    if (!runningSince)
        return 0;
    return std::chrono::duration<double>(now - *runningSince).count();
}

double LearningCardToastTimer::remainingAt(LearningCardInstant now) const
{
    if (!runningSince)
        return remaining;
    return std::max(0.0, remaining - elapsed(now));
}

void LearningCardToastTimer::pause(LearningCardInstant now)
{
    if (!runningSince)
        return;
    remaining = remainingAt(now);
    runningSince.reset();
}

bool LearningCardToastTimer::resume(LearningCardInstant now)
{
    if (runningSince)
        return false;
    runningSince = now;
    return true;
}

LearningCardInteraction LearningCardInteraction::presented(LearningCardInstant now)
{
    LearningCardInteraction interaction;
    interaction.state = LearningCardInteractionState::ambient;
    interaction.timer = LearningCardToastTimer { toastSeconds, std::nullopt };
    interaction.timer.resume(now);
    return interaction;
}

void LearningCardInteraction::hide(LearningCardInstant now)
{
    timer.pause(now);
    state = LearningCardInteractionState::hidden;
    pauseReasons.clear();
}

void LearningCardInteraction::setPaused(bool paused, LearningCardPauseReason reason, LearningCardInstant now)
{
    if (state == LearningCardInteractionState::hidden)
        return;
    if (paused)
        pauseReasons.insert(reason);
    else
        pauseReasons.erase(reason);
    applyPauseReasons(now);
}

void LearningCardInteraction::requestDetails(bool expanded, LearningCardInstant now)
{
    if (state == LearningCardInteractionState::hidden)
        return;
    state = LearningCardInteractionState::interactive;
    if (expanded)
        pauseReasons.insert(LearningCardPauseReason::expanded);
    else
        pauseReasons.erase(LearningCardPauseReason::expanded);
    applyPauseReasons(now);
}

void LearningCardInteraction::applyPauseReasons(LearningCardInstant now)
{
    if (pauseReasons.empty())
        timer.resume(now);
    else
        timer.pause(now);
}

} // namespace venkal
