#pragma once

#include "app/hub/hub_services.h"

namespace venkal {

class VoiceCommandPreviewFlow;

// The hub's slot for voice-command recordings, answered by the preview flow.
class VoiceCommandPreviewFlowHubService final : public VoiceCommandPreviewHubService {
public:
    // `flow` must outlive this service.
    explicit VoiceCommandPreviewFlowHubService(VoiceCommandPreviewFlow& flow);

    QCoro::Task<std::optional<RunFailure>> processVoiceCommandPreviewRecording(
        QString filePath, RecordingSession session, CancellationToken task) override;

private:
    VoiceCommandPreviewFlow& m_flow;
};

} // namespace venkal
