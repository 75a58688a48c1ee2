#pragma once

#include "insertion/writeback/identity/delivery_target_rejection.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// The terminal outcome of one delivery attempt.
struct DeliveryOutcome {
    enum class Kind {
        // one write, confirmed by the expected change at the same target in time
        insertedStrong,
        // one write, confirmed by the qualified soft rule under a weak qualification
        insertedSoft,
        // a write took effect or was committed but was not confirmed
        writeUnverified,
        // nothing was written; the result waits for re-insertion or manual copy
        manualCopyReady,
        // whether the write took effect cannot be proven
        outcomeUnknown,
        // canceled, superseded or inactive before any effect; nothing was written
        canceledIgnored,
    };

    Kind kind = Kind::canceledIgnored;
    // insertedSoft only.
    QString qualificationID;
    // manualCopyReady only: the rejection that stopped the attempt, when one was recorded.
    std::optional<DeliveryTargetRejection> reason;

    static DeliveryOutcome insertedStrong() { return { Kind::insertedStrong, {}, {} }; }
    static DeliveryOutcome insertedSoft(QString qualificationID) { return { Kind::insertedSoft, std::move(qualificationID), {} }; }
    static DeliveryOutcome writeUnverified() { return { Kind::writeUnverified, {}, {} }; }
    static DeliveryOutcome manualCopyReady(std::optional<DeliveryTargetRejection> reason = std::nullopt)
    {
        return { Kind::manualCopyReady, {}, reason };
    }
    static DeliveryOutcome outcomeUnknown() { return { Kind::outcomeUnknown, {}, {} }; }
    static DeliveryOutcome canceledIgnored() { return { Kind::canceledIgnored, {}, {} }; }

    bool isInserted() const { return kind == Kind::insertedStrong || kind == Kind::insertedSoft; }

    // One member named after the case, holding the associated values: {"insertedStrong": {}},
    // {"insertedSoft": {"qualificationID": ...}}, {"manualCopyReady": {"reason": ...}}.
    QJsonObject toJson() const;
    // Exactly one recognised case name, else "Invalid number of keys found, expected one.".
    static WritebackDecoded<DeliveryOutcome> fromJson(const QJsonValue& value);

    bool operator==(const DeliveryOutcome& other) const
    {
        return kind == other.kind && (kind != Kind::insertedSoft || qualificationID == other.qualificationID)
            && (kind != Kind::manualCopyReady || reason == other.reason);
    }
};

template <> struct WritebackRawValues<DeliveryOutcome::Kind> {
    // The case names, which are also the JSON member names.
    static constexpr std::array<const char*, 6> names { "insertedStrong", "insertedSoft", "writeUnverified",
        "manualCopyReady", "outcomeUnknown", "canceledIgnored" };
};

// How far the write went.
enum class DeliveryWriteState { notIssued, issued, confirmed, unknown };
template <> struct WritebackRawValues<DeliveryWriteState> {
    static constexpr std::array<const char*, 4> names { "not_issued", "issued", "confirmed", "unknown" };
};

enum class DeliveryConfirmation { strong, qualified, unverified, none };
template <> struct WritebackRawValues<DeliveryConfirmation> {
    static constexpr std::array<const char*, 4> names { "strong", "qualified", "unverified", "none" };
};

// What became of the general pasteboard.
enum class DeliveryClipboardDisposition { unchanged, temporaryRestored, resultRetained, ownershipLost, userCopied, notApplicable, unknown };
template <> struct WritebackRawValues<DeliveryClipboardDisposition> {
    static constexpr std::array<const char*, 7> names { "unchanged", "temporary_restored", "result_retained",
        "ownership_lost", "user_copied", "not_applicable", "unknown" };
};

// A signal, seen while confirming, that speaks against a successful insertion.
enum class ConfirmationNegativeSignal { targetChanged, focusChanged, processChanged, protectedState, accessibilityUnavailable, writerRejected, observerUnavailable };
template <> struct WritebackRawValues<ConfirmationNegativeSignal> {
    static constexpr std::array<const char*, 7> names { "target_changed", "focus_changed", "process_changed",
        "protected_state", "accessibility_unavailable", "writer_rejected", "observer_unavailable" };
};

inline size_t qHash(DeliveryWriteState value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }
inline size_t qHash(DeliveryConfirmation value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }
inline size_t qHash(DeliveryClipboardDisposition value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }
inline size_t qHash(ConfirmationNegativeSignal value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }

// Why a receipt is final.
struct DeliveryStableReason {
    enum class Kind { targetRejected, confirmedStrong, confirmedQualified, writeUnconfirmed, durableOutcomeUnknown, canceled };

    Kind kind = Kind::canceled;
    // targetRejected only.
    std::optional<DeliveryTargetRejection> rejection;

    bool operator==(const DeliveryStableReason& other) const
    {
        return kind == other.kind && (kind != Kind::targetRejected || rejection == other.rejection);
    }
};

} // namespace venkal
