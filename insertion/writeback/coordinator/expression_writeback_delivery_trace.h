#pragma once

#include "insertion/writeback/outcome/confirmation_evidence.h"
#include "insertion/writeback/target/delivery_target_resolver.h"
#include "insertion/writeback/coordinator/delivery_transport_state.h"
#include "insertion/writeback/identity/expression_writeback_deadline.h"

#include <QDateTime>

#include <optional>

namespace venkal {

// Why an attempt ends with an unknown outcome.
enum class UnknownOutcomeOrigin {
    // the ledger holds a started effect of the key without a terminal outcome
    durableEffectStarted,
    // a terminal outcome replayed from the ledger, not observed by this run
    durableReplayWithoutRuntimeProvenance,
    // the write went to the writer and no proof of its effect came back
    externalAdmissionMissingTerminal,
    // the terminal outcome could not be written to the ledger
    terminalPersistenceFailure,
};

// What became of the native-paste fallback before any effect.
enum class PreEffectFallback {
    none,
    selectedTextAXRejectedBeforeEffect,
    nativePasteFallbackBlockedByRevalidation,
    nativePasteFallbackRejectedBeforeEffect,
    nativePasteFallbackPendingExternalEffect,
    nativePasteFallbackIssued,
};
template <> struct WritebackRawValues<PreEffectFallback> {
    static constexpr std::array<const char*, 6> names { "none", "selected_text_ax_rejected_before_effect",
        "native_paste_fallback_blocked_by_revalidation", "native_paste_fallback_rejected_before_effect",
        "native_paste_fallback_pending_external_effect", "native_paste_fallback_issued" };
};

// What one attempt has learned so far; read when its receipt and diagnostic record are built.
struct ExpressionWritebackDeliveryTrace {
    QDateTime startedAt;
    ExpressionWritebackDeadline deadline;
    std::optional<ResolvedDeliveryTarget> target;
    std::optional<LearningCardDeliveryTarget> learningCardTarget;
    std::optional<CapabilityDescriptor> capability;
    std::optional<WriteStrategy> strategy;
    int writeCount = 0;
    WriteObserverActivationState observerActivation = WriteObserverActivationState::notRequested();
    std::optional<ConfirmationEvidence> confirmation;
    int observationCount = 0;
    qint64 stabilizationDurationMilliseconds = 0;
    std::optional<UnknownOutcomeOrigin> unknownOutcomeOrigin;
    PreEffectFallback preEffectFallback = PreEffectFallback::none;
    std::optional<DeliveryTargetRejection> firstAcquisitionRejection;
    std::optional<DeliveryTargetRejection> lastAcquisitionRejection;
    // When the ledger's start record was written: a refusal's log line tells the sync's share.
    std::optional<quint64> effectRecordedAtUptimeNanoseconds;
    // When each step between the observation and the write ended (uptime), for a refusal's
    // log line: on a busy desktop it tells which step took the window's or the lease's time.
    std::optional<quint64> stabilizedAtUptimeNanoseconds;
    std::optional<quint64> classifiedAtUptimeNanoseconds;
    std::optional<quint64> validatedAtUptimeNanoseconds;
    std::optional<quint64> writerStartedAtUptimeNanoseconds;
    std::optional<quint64> writerEndedAtUptimeNanoseconds;
    // Absent: unavailable.
    std::optional<WritebackApplicationProfile> applicationProfile;
};

} // namespace venkal
