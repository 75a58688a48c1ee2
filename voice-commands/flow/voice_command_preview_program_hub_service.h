#pragma once

#include "app/hub/hub_services.h"

#include <memory>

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

    VoiceCommandPreviewHUDController& panel() const { return *m_panel; }
    VoiceCommandPreviewFlow* flow() const { return m_flow.get(); }
    const std::shared_ptr<VoiceCommandPreviewStore>& store() const { return m_store; }

private:
    std::unique_ptr<VoiceCommandPreviewHUDController> m_panel;
    std::unique_ptr<VoiceCommandPreviewFlowHost> m_host;
    std::shared_ptr<VoiceCommandPreviewStore> m_store;
    std::unique_ptr<VoiceCommandPreviewFlow> m_flow;
    std::unique_ptr<VoiceCommandPreviewFlowHubService> m_service;
};

} // namespace venkal
