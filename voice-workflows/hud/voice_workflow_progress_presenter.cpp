#include "voice-workflows/hud/voice_workflow_progress_presenter.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_services.h"
#include "app/recording/voice_processing_cancellation_source.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "smart-actions/panel/smart_processing_hud_phase.h"

#include <QMetaObject>

#include <utility>

namespace venkal {

VoiceWorkflowProgressPresenter::VoiceWorkflowProgressPresenter(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{ }

VoiceWorkflowProgressPresenter VoiceWorkflowProgressPresenter::forHub(AppState& hub)
{
    return VoiceWorkflowProgressPresenter(hubDependencies(hub));
}

VoiceWorkflowProgressPresenter::Dependencies VoiceWorkflowProgressPresenter::hubDependencies(AppState& hub)
{
    Dependencies dependencies;
    dependencies.hub = &hub;
    AppState* state = &hub;
    dependencies.interfaceLanguage = [state] { return state->settingsModel().value().interfaceLanguage; };
    dependencies.panels = &hub.panels();
    dependencies.runtimeStatus = &hub.runtimeStatus();
    dependencies.statusHUD = &hub.statusHUD();
    dependencies.activeSmartProcessingVoiceCommandDraftAgentID = [] { return std::optional<QUuid>(); };
    dependencies.cancelVoiceProcessing = [state] {
        if (RecordingControlHubService* control = state->services().recordingControl.get())
            control->cancelVoiceProcessing(std::nullopt, VoiceProcessingCancellationSource::user);
    };
    return dependencies;
}

InterfaceLanguage VoiceWorkflowProgressPresenter::language() const
{
    return m_dependencies.interfaceLanguage ? m_dependencies.interfaceLanguage() : InterfaceLanguage::english;
}

QString VoiceWorkflowProgressPresenter::voiceWorkflowStageTitle(const VoiceWorkflowHUDStage& stage) const
{
    return venkal::voiceWorkflowStageTitle(stage, language());
}

QString VoiceWorkflowProgressPresenter::voiceWorkflowStageDetail(const VoiceWorkflowHUDStage& stage) const
{
    return venkal::voiceWorkflowStageDetail(stage, language());
}

namespace {

SmartProcessingHUDPhase smartPhase(const VoiceWorkflowHUDStage& stage)
{
    switch (stage.kind()) {
    case VoiceWorkflowHUDStage::Case::writing:
    case VoiceWorkflowHUDStage::Case::writingStep:
        // The panel's line names the destination only; the counts stay in the status message.
        return SmartProcessingHUDPhase::writingCommand(stage.destination());
    case VoiceWorkflowHUDStage::Case::transcribing:
        return SmartProcessingHUDPhase::Case::transcribingCommand;
    case VoiceWorkflowHUDStage::Case::loadingApps:
        return SmartProcessingHUDPhase::Case::loadingApps;
    case VoiceWorkflowHUDStage::Case::planningWorkflow:
        return SmartProcessingHUDPhase::Case::planningWorkflow;
    }
    return {};
}

} // namespace

void VoiceWorkflowProgressPresenter::showVoiceWorkflowProgress(const VoiceWorkflowHUDStage& stage,
    const std::optional<QString>& appIconResourceName, const QString& appIconFallbackText) const
{
    const QString title = voiceWorkflowStageTitle(stage);
    // Once a write request has left the application its outcome is the destination's: the
    // user may no longer stop it from here.
    const bool writePhaseIdle = !m_dependencies.panels || m_dependencies.panels->voiceWorkflowWritePhase().isIdle();
    const bool allowsCancel = !stage.isWriting() || writePhaseIdle;

    if (m_dependencies.runtimeStatus)
        m_dependencies.runtimeStatus->setStatusMessage(title);

    const std::optional<QUuid> agentID = m_dependencies.activeSmartProcessingVoiceCommandDraftAgentID
        ? m_dependencies.activeSmartProcessingVoiceCommandDraftAgentID()
        : std::nullopt;
    if (agentID) {
        if (m_dependencies.updateSmartProcessingVoiceCommandHUDPhase)
            m_dependencies.updateSmartProcessingVoiceCommandHUDPhase(smartPhase(stage), *agentID);
        if (m_dependencies.statusHUD)
            m_dependencies.statusHUD->hide(StatusHUDController::DismissReason::manual);
        return;
    }

    if (!m_dependencies.statusHUD)
        return;
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::polishing;
    presentation.title = title;
    presentation.detail = voiceWorkflowStageDetail(stage);
    presentation.level = 0;
    presentation.progressStartedAt = m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTimeUtc();
    if (allowsCancel) {
        QPointer<QObject> hub = m_dependencies.hub;
        std::function<void()> cancel = m_dependencies.cancelVoiceProcessing;
        presentation.onCancel = [hub, cancel] {
            if (!hub || !cancel)
                return;
            QMetaObject::invokeMethod(
                hub.data(),
                [hub, cancel] {
                    if (hub)
                        cancel();
                },
                Qt::QueuedConnection);
        };
    }
    presentation.showsDetail = false;
    presentation.selectedCandidateIndex = 0;
    presentation.appIconResourceName = appIconResourceName;
    presentation.appIconFallbackText = appIconFallbackText;
    presentation.symbolName = venkal::voiceWorkflowStageSymbol(stage);
    presentation.requestsKeyWindow = false;
    presentation.reassertsZOrder = false;
    presentation.entrance = StatusHUDController::Entrance::animated;
    m_dependencies.statusHUD->show(std::move(presentation), std::nullopt, true, nullptr);
}

} // namespace venkal
