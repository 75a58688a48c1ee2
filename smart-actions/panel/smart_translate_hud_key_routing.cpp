#include "smart-actions/panel/smart_translate_hud_key_routing.h"

#include "smart-actions/panel/smart_translate_hud_presentation.h"

namespace venkal {

namespace {

using Presentation = SmartTranslateHUDPresentation;
using Case = SmartProcessingHUDPhase::Case;

bool routeSubmit(const Presentation& shown)
{
    const Case phase = shown.commandPhase.kind();
    if (!shown.isResolvingInput && !shown.invalidOfficialParameterActionIDs.contains(shown.selectedActionID)
        && (phase == Case::ready || phase == Case::listeningCommand)) {
        if (shown.onSubmit)
            shown.onSubmit();
        return true;
    }
    if (shown.commandPhase.carriesValue())
        return true;
    return shown.isResolvingInput || phase != Case::ready;
}

bool routeMove(int step, const Presentation& shown, const Presentation* displayed)
{
    if (displayed) {
        // The open parameter area scrolls with the arrows instead.
        if (displayed->expansionNeedsScrolling())
            return false;
        if (displayed->isDraftClamped())
            return false;
    }
    if (shown.isResolvingInput || shown.isRecordingCommand || !shown.commandPhase.isReady())
        return false;
    if (shown.onMoveActionSelection)
        shown.onMoveActionSelection(step);
    return true;
}

} // namespace

bool routeSmartTranslateHUDKey(SmartTranslateHUDKey key, const Presentation& shown, const Presentation* displayed)
{
    if (key == SmartTranslateHUDKey::escape) {
        if (!shown.onClose)
            return false;
        shown.onClose();
        return true;
    }
    if (shown.mode != Presentation::Mode::draft)
        return false;
    switch (key) {
    case SmartTranslateHUDKey::returnKey:
    case SmartTranslateHUDKey::keypadEnter:
        return routeSubmit(shown);
    case SmartTranslateHUDKey::left:
    case SmartTranslateHUDKey::up:
        return routeMove(-1, shown, displayed);
    case SmartTranslateHUDKey::right:
    case SmartTranslateHUDKey::down:
        return routeMove(+1, shown, displayed);
    default:
        return false;
    }
}

} // namespace venkal
