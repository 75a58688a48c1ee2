#pragma once

#include "voice-workflows/hud/voice_workflow_hud_stage.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

class AppState;
class HubPanelState;
class RuntimeStatusModel;
class SmartProcessingHUDPhase;
class StatusHUDController;

// Shows a quick command's progress stage: always as the application's status message, and
// either as the smart-actions panel's command phase (while a spoken instruction of that panel
// is the request) or as the status HUD's presentation. Keeps no state. GUI thread.
class VoiceWorkflowProgressPresenter {
public:
    struct Dependencies {
        // The hub the cancel action belongs to: the action does nothing once it is gone.
        QPointer<QObject> hub;
        std::function<InterfaceLanguage()> interfaceLanguage;
        // Holds the write phase; null reads as idle.
        HubPanelState* panels = nullptr;
        RuntimeStatusModel* runtimeStatus = nullptr;
        StatusHUDController* statusHUD = nullptr;
        // The assistant whose voice-instruction draft is open; none while no draft is.
        std::function<std::optional<QUuid>()> activeSmartProcessingVoiceCommandDraftAgentID;
        std::function<void(const SmartProcessingHUDPhase& phase, const QUuid& agentID)>
            updateSmartProcessingVoiceCommandHUDPhase;
        // What the HUD's cancel does, in a later turn of the hub's thread.
        std::function<void()> cancelVoiceProcessing;
        std::function<QDateTime()> now;
    };

    explicit VoiceWorkflowProgressPresenter(Dependencies dependencies);

    // Bound to a hub: its settings' language, write phase, status model, status HUD and the
    // user cancel of the processing task. Until the smart-actions panel reports its drafts,
    // no draft is ever open.
    static VoiceWorkflowProgressPresenter forHub(AppState& hub);
    // The same bindings, for a caller that knows the open draft.
    static Dependencies hubDependencies(AppState& hub);

    QString voiceWorkflowStageTitle(const VoiceWorkflowHUDStage& stage) const;
    QString voiceWorkflowStageDetail(const VoiceWorkflowHUDStage& stage) const;

    // `appIconResourceName` names an icon of the application-icon resources; the fallback
    // text stands in for it. Stages other than the writing ones pass none and an empty text.
    void showVoiceWorkflowProgress(const VoiceWorkflowHUDStage& stage,
        const std::optional<QString>& appIconResourceName = std::nullopt, const QString& appIconFallbackText = {}) const;

private:
    InterfaceLanguage language() const;

    Dependencies m_dependencies;
};

} // namespace venkal
