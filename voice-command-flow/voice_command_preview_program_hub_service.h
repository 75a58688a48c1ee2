#pragma once

#include "app/hub/held_confirmed_runs.h"
#include "app/hub/hub_services.h"
#include "app/hub/parked_work_listings.h"

#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/vozudi_ridi_connection_settings_focus.h"

#include <QUuid>

#include <functional>
#include <memory>

class QWidget;

namespace venkal {

class AppState;
class VoiceCommandPreviewFlow;
class VoiceCommandPreviewFlowHost;
class VoiceCommandPreviewFlowHubService;
class VoiceCommandPreviewHUDController;
class VoiceCommandPreviewStore;

// The program's voice-command slot: owns the preview panel, and once attached to the hub the
// application's preview store and the preview flow over the hub's planning client, ID tokens,
// connector executor, effect ledger and snapshot store. Before `attach` a recording has
// nowhere to go and fails as such. GUI thread.
class VoiceCommandPreviewProgramHubService final : public VoiceCommandPreviewHubService {
public:
    explicit VoiceCommandPreviewProgramHubService(std::unique_ptr<VoiceCommandPreviewHUDController> panel);
    ~VoiceCommandPreviewProgramHubService() override;

    // Once, with the finished hub, which outlives this service.
    void attach(AppState& hub);

    QCoro::Task<std::optional<RunFailure>> processVoiceCommandPreviewRecording(
        QString filePath, RecordingSession session, CancellationToken task) override;
    // The flow's answers once attached; before that nothing is current or waiting.
    bool isConnectionRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const override;
    QCoro::Task<std::optional<QString>> requalifyActivePreviewsAfterConnectorChange() override;
    std::shared_ptr<VenkalHUDScreenContext> connectionRecoveryPlacement(const VozudiRidiConnectionRecoveryRequest& request) const override;

    // The voice-command half of the hub's content actions: the menu's parked tasks (refresh,
    // resume) and the account change's stop, cancel, delete and dismiss. The content-action and
    // cast halves are not part of this build and do nothing. A refresh asked before `attach`
    // (the hub's start-up runs inside its construction) runs once attached. It may outlive
    // this service and then does nothing.
    std::unique_ptr<ContentActionHubService> makeContentActionService();

    // How the program makes, shows and closes the connection settings window; set before
    // `attach`, or no settings window opens.
    struct ConnectionSettingsWindows {
        std::function<QWidget*(VoiceCommandPreviewFlow& flow, VozudiRidiConnectionRecoveryRequest request,
            VozudiRidiConnectionSettingsFocus::Option option, InterfaceLanguage language, std::function<void()> onClose)>
            make;
        std::function<void(QWidget* window)> show;
        std::function<void(QWidget* window)> close;
    };
    void setConnectionSettingsWindows(ConnectionSettingsWindows windows) { m_connectionSettingsWindows = std::move(windows); }
    // How the application is lifted so that a connect view just offered takes input: the
    // panel's window raised and given the keyboard. Set before attach.
    void setApplicationActivation(std::function<void()> activate) { m_activateApplication = std::move(activate); }

    VoiceCommandPreviewHUDController& panel() const { return *m_panel; }
    VoiceCommandPreviewFlow* flow() const { return m_flow.get(); }
    const std::shared_ptr<VoiceCommandPreviewStore>& store() const { return m_store; }

private:
    class ContentActions;
    void refreshPendingVoiceCommandTasks();
    void resumePendingVoiceCommandTask(const QUuid& entryID);
    void stopVoiceCommandPreviewExecution();
    void cancelVoiceCommandPreviewStore();
    void deletePendingVoiceCommandPreviewTasks();
    void dismissVoiceCommandPreviewHUD();

    // Cleared when this service ends, for the content-action service that may outlive it.
    std::shared_ptr<VoiceCommandPreviewProgramHubService*> m_alive
        = std::make_shared<VoiceCommandPreviewProgramHubService*>(this);
    // The parked tasks' listings: the start-up's, asked for before the flow exists, runs on attach.
    ParkedWorkListings m_listings;
    ConnectionSettingsWindows m_connectionSettingsWindows;
    std::function<void()> m_activateApplication;
    std::unique_ptr<VoiceCommandPreviewHUDController> m_panel;
    std::unique_ptr<VoiceCommandPreviewFlowHost> m_host;
    std::shared_ptr<VoiceCommandPreviewStore> m_store;
    std::unique_ptr<VoiceCommandPreviewFlow> m_flow;
    std::unique_ptr<VoiceCommandPreviewFlowHubService> m_service;
    // Asks the flow for the run it holds; ends before the flow does.
    HeldConfirmedRuns::Registration m_heldRun;
};

} // namespace venkal
