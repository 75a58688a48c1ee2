#include "smart-actions/flow/recording_toggle_refusal.h"

#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "smart-actions/flow/smart_actions_texts.h"

#include <optional>

namespace venkal {

bool refusedWhileRecording(AppState& hub, InterfaceLanguage language, const QString& assistantName)
{
    if (hub.recording().isBenchmarkRecording()) {
        hub.runtimeStatus().setStatusMessage(smart_actions_texts::benchmarkRecordingRefusal(language, assistantName));
        return true;
    }
    if (!hub.isRecording())
        return false;
    hub.runtimeStatus().setStatusMessage(smart_actions_texts::recordingRefusal(language, assistantName));
    const QString title = smart_actions_texts::recordingInProgressTitle(language);
    const QString detail = smart_actions_texts::recordingInProgressDetail(language, assistantName);
    hub.errorCenter().recordAppError(title, detail, QStringLiteral("general"), std::nullopt, {});
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = title;
    presentation.detail = detail;
    hub.statusHUD().show(std::move(presentation), 2.6, true);
    return true;
}

} // namespace venkal
