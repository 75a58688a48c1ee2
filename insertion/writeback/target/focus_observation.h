#pragma once

#include "insertion/writeback/identity/delivery_target_rejection.h"
#include "insertion/writeback/target/target_evidence.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <optional>

namespace venkal {

// The per-application writeback profile of the frontmost application; defined with the
// insertion profiles of focus reading.
enum class WritebackApplicationProfile;

// One look at the focus of another application, as the text writer reports it.
struct FocusObservation {
    QUuid observationID;
    QDateTime observedAt;
    // The generation the caller asked for; copied into the resolved target token.
    quint64 observationGeneration = 0;
    std::optional<WritebackProcessIdentity> processIdentity;
    std::optional<WritebackWindowToken> windowToken;
    std::optional<TargetEvidence> axFocusCandidate;
    QList<TargetEvidence> hitTestCandidates;
    QList<TargetEvidence> compatibilityCandidates;
    quint64 externalInteractionEpoch = 0;
    QSet<FocusContradiction> contradictions;
    // Set when the observer already knows the focus cannot be written.
    std::optional<DeliveryTargetRejection> rejection;
    // Absent when the observer did not derive one; read as unavailable.
    std::optional<WritebackApplicationProfile> applicationProfile;

    // The AX focus candidate first, then hit tests, then compatibility evidence; duplicates kept.
    QList<TargetEvidence> allEvidence() const;

    bool operator==(const FocusObservation&) const = default;
};

// Who owns the focus that a system paste would reach.
enum class SystemPasteFocusOwner { frontmostProcess, venkal, otherProcess, unreadable };
template <> struct WritebackRawValues<SystemPasteFocusOwner> {
    static constexpr std::array<const char*, 4> names { "frontmost_process", "venkal", "other_process", "unreadable" };
};

// What the writer knows about the focus just before a system paste.
struct SystemPasteFocusGuardFacts {
    bool focusReadable = false;
    bool secureInputSignal = false;
    bool windowContinuous = false;
    SystemPasteFocusOwner owner = SystemPasteFocusOwner::unreadable;
    bool secureFieldSignal = false;

    bool operator==(const SystemPasteFocusGuardFacts&) const = default;
};

// Whether the focus seen just before a system paste may receive it; absent: go ahead.
namespace SystemPasteFocusGuardPolicy {
std::optional<DeliveryTargetRejection> rejection(const SystemPasteFocusGuardFacts& facts);
}

} // namespace venkal
