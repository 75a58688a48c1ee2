// The hub's Escape: the one entry for an Escape the desktop's monitors read and for one a window
// of ours that closes on Escape asks about first. (The Escape grabbed as a hot key while a voice
// operation runs is recording control's own, and goes to its dispatcher.)

#include "app/hub/app_state.h"

#include "app/hub/hub_services.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "insertion/hud/status_hud_controller.h"

namespace venkal {

bool AppState::takeEscape(EscapeRoad road)
{
    const bool askingWindow = road == EscapeRoad::windowThatClosesOnEscape;
    HubServices& services = this->services();
    // A panel a shortcut is opening has no keyboard yet: an Escape the desktop's monitors read
    // went to another application, while a window of ours that held the keyboard read the one
    // meant for that panel. A panel shown takes its Escape through the dispatcher below.
    if (SmartActionsFlowHubService* smartActions = services.smartActionsFlow.get();
        askingWindow && smartActions && smartActions->closePanelForEscape())
        return true;
    // The source the program's own key monitor names, for both roads: the press was read from
    // the desktop's stream or one of our windows, not from the Escape hot key.
    if (RecordingControlHubService* recording = services.recordingControl.get();
        recording && recording->cancelActiveVoiceOperationViaEscape(QStringLiteral("event_monitor")))
        return true;
    // The palette has a keyboard of its own and the status panel is no answer to a key typed
    // elsewhere: from the desktop's monitors the Escape is another application's.
    if (!askingWindow)
        return false;
    if (isCommonTextPaletteOpen()) {
        // Not recording (the voice operation above took that Escape): the shortcut's toggle closes it.
        toggleCommonTextPalette(QStringLiteral("escape"));
        return true;
    }
    // The status panel a shortcut answered with ("No snippets yet", a refusal): it takes no
    // keyboard of its own, so its Escape arrives here.
    if (StatusHUDController& status = statusHUD(); status.isVisible()) {
        status.hide(StatusHUDController::DismissReason::manual);
        return true;
    }
    // A shortcut this step does not let act opened nothing: the person's next Escape, with no
    // other key or click between, was for what they expected it to open. A later one is the
    // window's close again.
    HotkeyRegistrar* registrar = hotkeyRegistrar();
    return registrar && registrar->takeHeldBackPress();
}

} // namespace venkal
