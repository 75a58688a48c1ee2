#pragma once

#include "insertion/focus/accessibility_reader.h"
#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/manual_copy_reason.h"
#include "insertion/focus/text_injector_configuration.h"
#include "insertion/injector/voice_source_context_snapshot.h"
#include "insertion/injector/system_paste_focus_capture.h"
#include "insertion/injector/text_injector_request_records.h"
#include "insertion/observation/correction_observation_target_lease.h"
#include "platform/access/accessibility_observers.h"
#include "insertion/writeback/identity/commit_validation.h"
#include "insertion/writeback/identity/expression_writeback_request.h"
#include "insertion/writeback/outcome/write_plan.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace venkal {

class AccessibilityClient;
class InputSourceProbe;
class TextInjectorCorrectionObservationLease;
struct CorrectionObservationRuntimeTargetCapability;
enum class CurrentFrontmostPasteReceiverLineageProfile;
class FocusTargetSearch;
class FocusWorkspace;
class InputTransportTransactionCoordinator;
class PasteShortcutKeyResolving;

// What an injector is made with: the accessibility client and desktop it reads, the
// process-wide input transport and a paste-key resolver of its own.
class TextInjector;

struct TextInjectorDependencies {
    std::shared_ptr<AccessibilityClient> accessibilityClient;
    std::shared_ptr<FocusWorkspace> workspace;
    std::shared_ptr<InputTransportTransactionCoordinator> inputTransport;
    std::shared_ptr<PasteShortcutKeyResolving> pasteShortcutKeyResolver;
    // The application's injector: 0.25 s; the system-paste capture 0.08 s; the source
    // context 0.12 s. Absent: reads take the reader's default.
    std::optional<float> accessibilityMessagingTimeout = 0.25F;
    // Monotonic uptime in nanoseconds; CLOCK_MONOTONIC when empty.
    std::function<uint64_t()> uptime;
    // The wall clock; the current date when empty.
    std::function<QDateTime()> now;
    // The write core's answers the observation needs: whether a selected-text write target can
    // be built for the target and token within the running budget, and giving the keyboard
    // focus back when one of our panels holds it. Empty: no, and nothing to give back.
    std::function<bool(TextInjector&, const FocusedExternalTarget&, const TargetToken&)> selectedTextAXWriteTargetAvailable;
    std::function<bool(TextInjector&)> releaseVenkalKeyFocusIfPossible;
    // Correction observation's notifications and the selected input source kind; without
    // observers no lease is made, without a probe the kind is unknown.
    std::shared_ptr<AccessibilityObservers> accessibilityObservers;
    std::shared_ptr<InputSourceProbe> inputSourceProbe;
    // The plain-layout observation switch; empty: on.
    std::function<bool()> plainLayoutObservation;
};

// The writer into other applications, and the keeper of what one writeback request has
// learned on its way: from the recording start (begin, the focus guard) through delivery
// (prepare, the core's write) to its end (finish).
//
// The application's instance lives on the GUI thread. The two recording-start captures each
// own an instance of their own, made with a shorter messaging time-out, used only on their
// worker thread: they never touch the per-request records of the application's instance.
class TextInjector : public CorrectionObservationTargetLeaseProviding {
public:
    using Dependencies = TextInjectorDependencies;

    static constexpr float applicationMessagingTimeoutSeconds = 0.25F;
    static constexpr float systemPasteCaptureMessagingTimeoutSeconds = 0.08F;
    static constexpr float sourceContextCaptureMessagingTimeoutSeconds = 0.12F;
    // The diagnostic maps outlive finish; a recording start empties one that holds this many.
    static constexpr int diagnosticRecordLimit = 8;

    explicit TextInjector(Dependencies dependencies);
    ~TextInjector() override;
    TextInjector(const TextInjector&) = delete;
    TextInjector& operator=(const TextInjector&) = delete;

    const Dependencies& dependencies() const { return m_dependencies; }
    AccessibilityReader& reader() { return *m_reader; }
    FocusTargetSearch& search() { return *m_search; }
    FocusWorkspace& workspace() const { return *m_dependencies.workspace; }
    // The same, for work that may outlive the call (a typing on its worker thread).
    const std::shared_ptr<FocusWorkspace>& sharedWorkspace() const { return m_dependencies.workspace; }
    const TextInjectorConfiguration& configuration() const { return m_configuration; }
    std::optional<float> accessibilityMessagingTimeout() const { return m_reader->accessibilityMessagingTimeout; }
    uint64_t uptimeNanoseconds() const { return m_reader->uptimeNanoseconds(); }
    QDateTime currentDate() const;

    // The budget every read of this instance honours while it is set.
    std::optional<ExpressionFocusObservationBudget>& activeExpressionFocusObservationBudget()
    {
        return m_reader->activeExpressionFocusObservationBudget;
    }

    // The per-request records; the write core reads and writes them here, by request ID.
    TextInjectorRequestRecords& requestRecords() { return m_records; }
    const TextInjectorRequestRecords& requestRecords() const { return m_records; }

    // Request lifecycle.
    void beginExpressionWriteback(const QUuid& requestID, const std::optional<InteractionAnchorSnapshot>& interactionAnchor);
    void prepareExpressionWriteback(const QUuid& requestID, const std::optional<InteractionAnchorSnapshot>& interactionAnchor);
    void invalidateExpressionWritebackPrewarm(const QUuid& requestID, const QDateTime& interactionRecordedAt);
    void finishExpressionWriteback(const QUuid& requestID);

    // What the core recorded of the paste; still readable after finish.
    std::optional<SystemPasteFocusOwner> systemPasteFocusOwner(const QUuid& requestID) const;
    std::optional<PasteReceiptState> pasteReceiptState(const QUuid& requestID) const;

    // Passive paste witnesses: each is ended at most once, removed before it is ended.
    void discardPassivePasteWitness(const QUuid& requestID);
    void revokePassivePasteWitness(const QUuid& requestID, quint64 authorizationGeneration);
    void discardAllPassivePasteWitnesses();

    // How old a read of the paste receiver may be and still be a commit check's own: the time
    // between the focus observation and the check that follows it, with room for a busy main
    // thread. An older one is read again, which leaves the commit lease more of its time.
    static constexpr uint64_t sharedPasteReceiverReadAgeNanoseconds = 50'000'000;
    // The system-paste focus guard of a recording start: prepare and apply on the GUI thread's
    // injector, acquire on the capture worker's own injector.
    static constexpr uint64_t systemPasteCaptureBudgetNanoseconds = 80'000'000;
    std::optional<SystemPasteFocusCaptureRequest> prepareSystemPasteFocusGuard(
        const QUuid& requestID, const std::optional<SystemPasteFocusCaptureEnvironment>& environment);
    std::optional<SystemPasteFocusCaptureObservation> acquireSystemPasteFocusGuard(const SystemPasteFocusCaptureRequest& request);
    bool applySystemPasteFocusGuard(const std::optional<SystemPasteFocusCaptureObservation>& observation,
        const SystemPasteFocusCaptureRequest& request, const std::optional<SystemPasteFocusCaptureEnvironment>& environment,
        bool isCancelled);
    // Whether the request's guard pins its process without the field (and perhaps the window)
    // the recording started in: the start's reads found no time for it, as on a busy machine.
    bool systemPasteFocusGuardLacksField(const QUuid& requestID) const;
    // The field read later, while the user speaks, for such a guard: kept when it is of the
    // guarded process and in the guarded window (when one was pinned), so that another field of
    // the window taking the focus before the write is a changed target all the same.
    void completeSystemPasteFocusGuard(const QUuid& requestID, const FocusedExternalTarget& field);

    // The polish source context: the application on the GUI thread, the context on the
    // source-context worker's own injector.
    static constexpr uint64_t sourceContextDeadlineNanoseconds = 120'000'000;
    std::optional<VoiceSourceApplicationIdentity> expressionPolishSourceApplication();
    std::optional<VoiceSourceContextSnapshot> captureExpressionPolishSourceContext(const VoiceSourceApplicationIdentity& source);

    // "ax:" and the element's hash in decimal: the identity of a window within this run.
    static WritebackWindowToken windowTokenOf(const AccessibilityElement& window);

    // Target evidence: how a found target is described to the writeback resolver.
    TargetSurfaceKind expressionSurfaceKind(const FocusedExternalTarget& target);
    ExpectedDeltaCapability expressionExpectedDeltaCapability(const FocusedExternalTarget& target, TargetSurfaceKind kind);
    QSet<WriteChannel> expressionAcceptedWriteChannels(
        const FocusedExternalTarget& target, TargetSurfaceKind kind, const std::optional<TargetToken>& token);
    TargetEvidence expressionTargetEvidence(const FocusedExternalTarget& target,
        std::optional<TargetEvidenceSource> source = std::nullopt, const std::optional<TargetToken>& token = std::nullopt);
    struct QualifiedObservation {
        FocusObservation observation;
        QHash<WritebackSurfaceToken, FocusedExternalTarget> targets;
    };
    std::optional<QualifiedObservation> qualifiedNativeObservation(
        const ExpressionWritebackRequest& request, quint64 generation, const FocusedExternalTarget& matching);
    // The focus guard of the recording start still vouches for a write into this target.
    bool recordedWriteAuthorityPermits(const QUuid& requestID, const FocusedExternalTarget& target);

    // Focus observation and revalidation: the coordinator's focus observer.
    QCoro::Task<std::optional<FocusObservation>> observeCurrentExternalFocus(
        ExpressionWritebackRequest request, qint64 maximumDurationMilliseconds);
    std::optional<FocusObservation> observeCurrentExternalFocusNow(const ExpressionWritebackRequest& request,
        qint64 maximumDurationMilliseconds);
    CommitValidation revalidate(const TargetToken& token, const QSet<CommitEvidenceRequirement>& requiredEvidence,
        const ExpressionWritebackRequest& request);
    CommitValidation revalidateWithoutDeadline(const TargetToken& token, const QSet<CommitEvidenceRequirement>& requiredEvidence,
        const ExpressionWritebackRequest& request);
    QualifiedObservation expressionFocusObservation(const ExpressionWritebackRequest& request, quint64 generation);
    std::variant<FocusedExternalTarget, DeliveryTargetRejection> systemPasteReceiver(const QUuid& requestID);
    // Whether the focused element's lineage up to the window (a dialog, sheet, menu, list ...)
    // or the discovered window's states (modal, minimized) veto a paste.
    bool receiverSurroundingsVeto(const AccessibilityElement& focused, const AccessibilityElement& window, bool windowDiscovered,
        CurrentFrontmostPasteReceiverLineageProfile profile);
    std::optional<std::pair<FocusedExternalTarget, TargetToken>> resolveCurrentExpressionWritebackTargetAndToken(
        const TargetToken& token, const ExpressionWritebackRequest& request, bool allowingExpectedContentChange);
    quint64 expressionWritebackObservationGeneration() const { return m_observationGeneration; }

    // Commit target: the field a planned write would land in right now.
    std::variant<FocusedExternalTarget, DeliveryTargetRejection> resolveExpressionCommitTargetResult(
        const WritePlan& plan, bool allowingExpectedContentChange);
    std::optional<FocusedExternalTarget> resolveNonPasteExpressionCommitTarget(const WritePlan& plan, bool allowingExpectedContentChange);

    // Result-time capture and the reads it shares.
    std::variant<FocusedExternalTarget, ManualCopyReason> captureExpressionFocusedExternalTarget(ExpressionWritebackFocusReadPolicy policy);
    bool currentTargetPassesCommonOrdinarySafetyScan(
        const FocusedExternalTarget& target, const VoiceSelectionReplacementIntent* replacementIntent);
    bool hasBoundedRangeReadCapability(const AccessibilityElement& element, ExpressionFocusObservationBudget budget);
    std::optional<QString> boundedCorrectionObservationText(const AccessibilityElement& element, AccessibilityRange requested);
    std::optional<QString> parameterizedString(const QString& attribute, AccessibilityRange range, const AccessibilityElement& element);
    std::optional<SpreadsheetCellSafetyEvidence> spreadsheetCellSafetyEvidence(const FocusedExternalTarget& target);
    // Whether the field a write went into is still exactly that ordinary, unprotected field, so
    // that correction learning may read it again: the live target, or nothing. The budget
    // narrows the observation deadline for the check; an answer after it is discarded.
    std::optional<FocusedExternalTarget> correctionObservationTarget(
        const CorrectionObservationRuntimeTargetCapability& capability, ExpressionFocusObservationBudget budget);
    // Correction observation: every read bounded by the budget (narrowed by a running one)
    // and the messaging time-out, its answer discarded once the deadline passed.
    static constexpr qint64 correctionObservationTextLimit = 4096;
    static constexpr quint64 correctionObservationLeaseNanoseconds = 20'000'000'000ULL;
    std::optional<qint64> correctionObservationCharacterCount(const AccessibilityElement& element, ExpressionFocusObservationBudget budget);
    // Only the range is read ("AXStringForRange"), cut to the field's length; at most 4096 units.
    std::optional<QString> boundedCorrectionObservationString(
        const AccessibilityElement& element, AccessibilityRange requestedRange, ExpressionFocusObservationBudget budget);
    // The identity of a written field that later reads must find again: only for an
    // editable, ordinary field of the token's process, window and surface.
    std::optional<CorrectionObservationRuntimeTargetCapability> correctionObservationRuntimeCapability(
        const FocusedExternalTarget& target, const TargetToken& token);
    struct BoundedReadCapability {
        CorrectionObservationRuntimeTargetCapability runtimeTarget;
        std::shared_ptr<TextInjectorCorrectionObservationReadCapability> read;
    };
    // Made by the writer just before its effect, within `build`; reads stop at `lifetime`. A
    // runtime target given stands for the one made from `target` and `token`: its token must
    // be `token` and its field `target`'s.
    std::optional<BoundedReadCapability> makeBoundedReadCapability(const FocusedExternalTarget& target, const TargetToken& token,
        const QString& insertedText, ExpressionFocusObservationBudget build, ExpressionFocusObservationBudget lifetime,
        const std::shared_ptr<CorrectionObservationAuthorizationToken>& authorization,
        const std::optional<CorrectionObservationRuntimeTargetCapability>& runtimeTargetOverride = std::nullopt);
    // The field a paste's passive witness reads, and the identity later reads must find again
    // under the plan's token. A paste planned for the frontmost paste receiver names a window,
    // not a field: the field kept for the request stands for it while the receiver has that
    // very field focused in that very window.
    // The focused editable field of the frontmost application, read by `deadline` (uptime).
    std::optional<FocusedExternalTarget> captureFocusedFieldBy(uint64_t deadline);
    // The field a recording's paste is expected to land in, read while the user spoke; kept
    // while the request's focus guard names the field's process.
    void keepPassivePasteWitnessField(const QUuid& requestID, const FocusedExternalTarget& field);
    struct PassivePasteWitnessField {
        FocusedExternalTarget field;
        CorrectionObservationRuntimeTargetCapability runtimeTarget;
    };
    std::optional<PassivePasteWitnessField> passivePasteWitnessField(const FocusedExternalTarget& target, const TargetToken& token);
    // The lease role: the request's seed taken out of the store and turned into a lease (or
    // the lease its witness registered before the chord).
    std::shared_ptr<CorrectionObservationTargetLease> makeCorrectionObservationLease(const WritePlan& plan) override;
    bool permitsPrivateRead(const QUuid& requestID) const override;
    // A lease on the seed's field, its registrations bounded by the budget; nothing when a
    // required registration fails or the desktop cannot observe the process.
    std::shared_ptr<TextInjectorCorrectionObservationLease> makeCorrectionObservationLease(
        const ConfirmedWritebackRangeSeed& seed, ExpressionFocusObservationBudget budget);
    CorrectionCompositionState correctionObservationCompositionState(const AccessibilityElement& element, ExpressionFocusObservationBudget budget);

    // The plan's target after its effect was issued, as the confirmation observers see it;
    // nothing once the user clicked after the selection a replacement was meant for.
    std::optional<FocusedExternalTarget> resolveExpressionPostEffectTarget(const WritePlan& plan);

private:
    // The request a planned write stands for when its target is resolved again at commit or
    // after the effect: the plan's session, flow and intents, ready now.
    ExpressionWritebackRequest writePlanRequest(const WritePlan& plan) const;
    SystemPasteFocusCaptureEnvironment captureEnvironment(const std::optional<SystemPasteFocusCaptureEnvironment>& given);

    Dependencies m_dependencies;
    TextInjectorConfiguration m_configuration;
    std::unique_ptr<AccessibilityReader> m_reader;
    std::unique_ptr<FocusTargetSearch> m_search;
    TextInjectorRequestRecords m_records;
    quint64 m_observationGeneration = 0;
    // Held weakly by everything correction observation keeps beyond a call.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace venkal
