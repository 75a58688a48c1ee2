#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QHashFunctions>

namespace venkal {

// Whether the single effect of an attempt was committed, as the writer reports it.
enum class WriteEffectCommitState { notCommitted, committed, provenanceUnknown };
template <> struct WritebackRawValues<WriteEffectCommitState> {
    static constexpr std::array<const char*, 3> names { "not_committed", "committed", "provenance_unknown" };
};

// The stage at which the write's confirmation observer was lost.
enum class WriteObserverLossReason { notAuthorized, preparationUnavailable, inputFenceBindingFailed, revoked, expired, targetInvalidated };
template <> struct WritebackRawValues<WriteObserverLossReason> {
    static constexpr std::array<const char*, 6> names { "not_authorized", "preparation_unavailable",
        "input_fence_binding_failed", "revoked", "expired", "target_invalidated" };
};

// How far the write's confirmation observer got.
struct WriteObserverActivationState {
    enum class Kind { unavailable, notRequested, prepared, bound };

    Kind kind = Kind::notRequested;
    // Meaningful for unavailable only.
    WriteObserverLossReason lossReason = WriteObserverLossReason::notAuthorized;

    static WriteObserverActivationState unavailable(WriteObserverLossReason reason) { return { Kind::unavailable, reason }; }
    static WriteObserverActivationState notRequested() { return { Kind::notRequested, {} }; }
    static WriteObserverActivationState prepared() { return { Kind::prepared, {} }; }
    static WriteObserverActivationState bound() { return { Kind::bound, {} }; }

    // The three texts the diagnostic record stores.
    QString preparationText() const;
    QString bindingText() const;
    std::optional<QString> lossReasonText() const;

    bool operator==(const WriteObserverActivationState& other) const
    {
        return kind == other.kind && (kind != Kind::unavailable || lossReason == other.lossReason);
    }
};

// What the input transport proved about the effect of one attempt.
enum class DeliveryTransportState { notStarted, rejectedBeforeEffect, effectCommitted, effectProvenConsumed, effectCommitProvenanceUnknown };
template <> struct WritebackRawValues<DeliveryTransportState> {
    static constexpr std::array<const char*, 5> names { "not_started", "rejected_before_effect", "effect_committed",
        "effect_proven_consumed", "effect_commit_provenance_unknown" };
};

inline size_t qHash(DeliveryTransportState value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }
inline size_t qHash(WriteEffectCommitState value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }

} // namespace venkal
