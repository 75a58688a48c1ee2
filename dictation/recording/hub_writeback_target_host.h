#pragma once

#include "dictation/recording/recording_writeback_target_host.h"

#include <QHash>
#include <QPointer>

namespace venkal {

class AppState;
class InteractionAnchorRecordingService;
struct SystemPasteFocusCaptureObservation;
struct SystemPasteFocusCaptureRequest;

// The recording start's targets on the hub's text injector and its two capture
// coordinators. The interaction revision of the input intake stands for the desktop's input
// counters: it counts every global key and button press. Our own text views are not read
// here yet: their manager belongs to the writer.
class HubWritebackTargetHost final : public RecordingWritebackTargetHost {
public:
    HubWritebackTargetHost(AppState& hub, InteractionAnchorRecordingService* interactionAnchors);
    ~HubWritebackTargetHost() override;

    std::shared_ptr<const InternalEditorContextSnapshot> captureInternalEditorContext() override;
    std::optional<VoiceSourceApplicationIdentity> expressionPolishSourceApplication() override;
    InputCounters readInputCounters() override;
    void beginExpressionWriteback(const QUuid& requestID, const std::optional<InteractionAnchorSnapshot>& anchor) override;
    QCoro::Task<bool> captureSystemPasteFocus(QUuid requestID) override;
    void applySystemPasteFocusGuard(const QUuid& requestID, bool cancelled) override;
    void invalidateExpressionWritebackPrewarm(const QUuid& requestID, const QDateTime& at) override;
    void finishExpressionWriteback(const QUuid& requestID) override;
    QCoro::Task<std::optional<VoiceSourceContextSnapshot>> captureSourceContext(
        VoiceSourceApplicationIdentity application, double timeoutSeconds) override;

private:
    struct PendingCapture;

    QPointer<AppState> m_hub;
    InteractionAnchorRecordingService* m_interactionAnchors = nullptr;
    // The guard's request and what its capture saw, from the capture to its application.
    QHash<QUuid, std::shared_ptr<PendingCapture>> m_pendingCaptures;
};

} // namespace venkal
