#include "dictation/recording/hub_writeback_target_host.h"

#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "dictation/writeback/interaction_anchor_recording_service.h"
#include "insertion/injector/expression_polish_source_context_capture_coordinator.h"
#include "insertion/injector/system_paste_focus_capture.h"
#include "insertion/injector/system_paste_focus_capture_coordinator.h"
#include "insertion/injector/text_injector.h"
#include "insertion/writer/internal_editor_insertion_manager.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRecordingControl)

namespace venkal {
namespace {

// A first reading of a field can be slow (the application makes its accessible objects then);
// nothing waits for this one.
constexpr uint64_t kWitnessFieldCaptureNanoseconds = 750'000'000ULL;

} // namespace

struct HubWritebackTargetHost::PendingCapture {
    SystemPasteFocusCaptureRequest request;
    std::optional<SystemPasteFocusCaptureObservation> observation;
};

HubWritebackTargetHost::HubWritebackTargetHost(AppState& hub, InteractionAnchorRecordingService* interactionAnchors)
    : m_hub(&hub)
    , m_interactionAnchors(interactionAnchors)
{
}

HubWritebackTargetHost::~HubWritebackTargetHost() = default;

std::shared_ptr<const InternalEditorContextSnapshot> HubWritebackTargetHost::captureInternalEditorContext()
{
    std::optional<InternalEditorContextSnapshot> snapshot = InternalEditorInsertionManager::shared().captureActiveContext();
    if (!snapshot)
        return nullptr;
    return std::make_shared<const InternalEditorContextSnapshot>(std::move(*snapshot));
}

std::optional<VoiceSourceApplicationIdentity> HubWritebackTargetHost::expressionPolishSourceApplication()
{
    TextInjector* injector = m_hub ? m_hub->textInjector() : nullptr;
    return injector ? injector->expressionPolishSourceApplication() : std::nullopt;
}

RecordingWritebackTargetHost::InputCounters HubWritebackTargetHost::readInputCounters()
{
    if (!m_interactionAnchors)
        return {};
    const quint64 revision = m_interactionAnchors->revisionTracker().currentRevision();
    return { quint32(revision), quint32(revision >> 32), 0, 0 };
}

void HubWritebackTargetHost::beginExpressionWriteback(
    const QUuid& requestID, const std::optional<InteractionAnchorSnapshot>& anchor)
{
    if (TextInjector* injector = m_hub ? m_hub->textInjector() : nullptr)
        injector->beginExpressionWriteback(requestID, anchor);
}

QCoro::Task<bool> HubWritebackTargetHost::captureSystemPasteFocus(QUuid requestID)
{
    TextInjector* injector = m_hub ? m_hub->textInjector() : nullptr;
    SystemPasteFocusCaptureCoordinator* coordinator = m_hub ? m_hub->systemPasteFocusCaptureCoordinator() : nullptr;
    if (!injector || !coordinator)
        co_return false;
    const std::optional<SystemPasteFocusCaptureRequest> request
        = injector->prepareSystemPasteFocusGuard(requestID, std::nullopt);
    if (!request)
        co_return false;
    auto pending = std::make_shared<PendingCapture>(PendingCapture { *request, std::nullopt });
    m_pendingCaptures.insert(requestID, pending);
    QCoro::Task<SystemPasteFocusCaptureReport> capturing = coordinator->captureReportingOutcome(*request);
    const SystemPasteFocusCaptureReport report = co_await std::move(capturing);
    pending->observation = report.observation;
    co_return true;
}

void HubWritebackTargetHost::applySystemPasteFocusGuard(const QUuid& requestID, bool cancelled)
{
    const std::shared_ptr<PendingCapture> pending = m_pendingCaptures.take(requestID);
    TextInjector* injector = m_hub ? m_hub->textInjector() : nullptr;
    if (!pending || !injector)
        return;
    const bool applied = injector->applySystemPasteFocusGuard(pending->observation, pending->request, std::nullopt, cancelled);
    if (cancelled)
        return;
    // The field is read again now, on the capture's worker while the user speaks, with room the
    // start's few milliseconds did not have: correction learning's witness watches what the paste
    // leaves in it, and a guard the start's reads left without its field (a busy machine) learns
    // it, so that another field of the window taking the focus meanwhile still counts as a move.
    const bool witnessed = applied
        && m_hub->userData().workspace().inputPreferences.correctionLearningConsent == CorrectionLearningConsent::enabled;
    const bool completes = injector->systemPasteFocusGuardLacksField(requestID);
    SystemPasteFocusCaptureCoordinator* coordinator = m_hub->systemPasteFocusCaptureCoordinator();
    if (!coordinator || (!witnessed && !completes))
        return;
    if (completes)
        qCInfo(lcRecordingControl) << "the recording's field was not read at its start: it is read again while the user speaks";
    const uint64_t deadline = injector->uptimeNanoseconds() + kWitnessFieldCaptureNanoseconds;
    QPointer<AppState> hub(m_hub);
    QCoro::Task<std::optional<FocusedExternalTarget>> reading = coordinator->captureFocusedField(deadline);
    QCoro::connect(std::move(reading), m_hub.data(), [hub, requestID, witnessed, completes](std::optional<FocusedExternalTarget> field) {
        TextInjector* current = hub ? hub->textInjector() : nullptr;
        if (!current)
            return;
        if (field && witnessed)
            current->keepPassivePasteWitnessField(requestID, *field);
        if (!completes)
            return;
        if (field)
            current->completeSystemPasteFocusGuard(requestID, *field);
        qCInfo(lcRecordingControl) << (current->systemPasteFocusGuardLacksField(requestID)
                ? (field ? "the recording's field read again is not in its window: the window alone is its target"
                         : "the recording's field read again was not found in time: the window alone is its target")
                : "the recording's field read again is its target");
    });
}

void HubWritebackTargetHost::invalidateExpressionWritebackPrewarm(const QUuid& requestID, const QDateTime& at)
{
    if (TextInjector* injector = m_hub ? m_hub->textInjector() : nullptr)
        injector->invalidateExpressionWritebackPrewarm(requestID, at);
}

void HubWritebackTargetHost::finishExpressionWriteback(const QUuid& requestID)
{
    m_pendingCaptures.remove(requestID);
    if (TextInjector* injector = m_hub ? m_hub->textInjector() : nullptr)
        injector->finishExpressionWriteback(requestID);
}

QCoro::Task<std::optional<VoiceSourceContextSnapshot>> HubWritebackTargetHost::captureSourceContext(
    VoiceSourceApplicationIdentity application, double timeoutSeconds)
{
    ExpressionPolishSourceContextCaptureCoordinator* coordinator
        = m_hub ? m_hub->expressionPolishSourceContextCaptureCoordinator() : nullptr;
    if (!coordinator)
        co_return std::nullopt;
    QCoro::Task<std::optional<VoiceSourceContextSnapshot>> capturing
        = coordinator->capture(std::move(application), timeoutSeconds);
    std::optional<VoiceSourceContextSnapshot> snapshot = co_await std::move(capturing);
    co_return snapshot;
}

} // namespace venkal
