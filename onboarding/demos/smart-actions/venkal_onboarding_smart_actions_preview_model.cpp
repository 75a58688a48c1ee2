#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_preview_model.h"

#include <cmath>

namespace venkal {

using PreviewModel = VenkalOnboardingSmartActionsPreview;

PreviewModel::Beat VenkalOnboardingSmartActionsPreview::beat(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return Beat { Beat::Kind::result };
    if (!(seconds >= 0))
        return Beat { Beat::Kind::waiting };
    const double phase = std::fmod(seconds, cycleSeconds);
    if (phase < panelFrom)
        return Beat { Beat::Kind::waiting };
    if (phase < pickedFrom)
        return Beat { Beat::Kind::panel, false };
    if (phase < resultFrom)
        return Beat { Beat::Kind::panel, true };
    if (phase < closingFrom)
        return Beat { Beat::Kind::result };
    return Beat { Beat::Kind::closing };
}

bool VenkalOnboardingSmartActionsPreview::isHighlighted(const Beat& beat, qsizetype position)
{
    return position == 0 && ((beat.kind == Beat::Kind::panel && beat.picked) || beat.kind == Beat::Kind::result);
}

} // namespace venkal
