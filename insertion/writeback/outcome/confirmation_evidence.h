#pragma once

#include "insertion/writeback/outcome/delivery_partial_write.h"

#include "insertion/writeback/outcome/capability_descriptor.h"
#include "insertion/writeback/outcome/delivery_outcome.h"

#include <QDateTime>
#include <QSet>

#include <optional>

namespace venkal {

// How the paste chord of a native-paste write was dispatched: into the session-wide input
// stream like hardware input, so it reaches whichever window has the focus.
enum class ExpressionNativePasteDispatchMode { cghidEventTap };
template <> struct WritebackRawValues<ExpressionNativePasteDispatchMode> {
    static constexpr std::array<const char*, 1> names { "cghid_event_tap" };
};

enum class ConfirmationTargetIdentityResult { matched, mismatched, budgetExhausted };
template <> struct WritebackRawValues<ConfirmationTargetIdentityResult> {
    static constexpr std::array<const char*, 3> names { "matched", "mismatched", "budget_exhausted" };
};

// What the confirmation observer found after the write.
struct ConfirmationEvidence {
    ConfirmationPolicy policy = ConfirmationPolicy::none;
    bool sameTargetAtConfirmation = false;
    // Absent when not measurable.
    std::optional<bool> expectedDeltaObserved;
    bool targetScopedMutationObserved = false;
    bool writeIssuedOnce = false;
    QSet<ConfirmationNegativeSignal> negativeSignals;
    std::optional<QString> qualificationID;
    std::optional<quint64> positiveEvidenceObservedAtUptimeNanoseconds;
    std::optional<qint64> positiveEvidenceLatencyMilliseconds;
    QDateTime boundedAt;
    DeliveryClipboardDisposition clipboardDisposition = DeliveryClipboardDisposition::notApplicable;
    std::optional<ExpressionNativePasteDispatchMode> nativePasteDispatchMode;
    ConfirmationTargetIdentityResult targetIdentityResult = ConfirmationTargetIdentityResult::budgetExhausted;
    // The writer knows that only the start of the text went in.
    std::optional<DeliveryPartialWrite> partialWrite;

    bool operator==(const ConfirmationEvidence&) const = default;
};

// Whether weak evidence would have confirmed softly; recorded in internal test mode only.
struct WeakShadowConfirmationEvaluation {
    bool wouldSoftConfirm = false;

    bool operator==(const WeakShadowConfirmationEvaluation&) const = default;
};

} // namespace venkal
