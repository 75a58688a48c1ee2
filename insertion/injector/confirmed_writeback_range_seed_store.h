#pragma once

#include "insertion/injector/correction_observation_read_capability.h"
#include "insertion/observation/correction_observation_target_lease.h"
#include "insertion/writer/correction_observation_runtime_target.h"

#include <QHash>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

class TextInjectorCorrectionObservationLease;

// A confirmed write range that correction learning may read later: where the text stands,
// which field it is in, and the armed capability that reads it (shared), with the lease a
// passive paste witness already registered before its chord.
struct ConfirmedWritebackRangeSeed {
    QUuid requestID;
    TargetToken targetToken;
    QString insertedText;
    CorrectionTargetAnchor anchor;
    CorrectionObservationRuntimeTargetCapability runtimeTarget;
    std::shared_ptr<TextInjectorCorrectionObservationReadCapability> readCapability;
    std::shared_ptr<TextInjectorCorrectionObservationLease> preparedLease;

    // Its prepared lease (which ends the capability with it), else its capability.
    void invalidate() const;
};

// The seeds waiting for correction observation, at most one per request. A seed leaves the
// store only taken by a lease, replaced, or removed by the injector; every way but taking
// invalidates it. GUI thread.
struct ConfirmedWritebackRangeSeedStore {
    QHash<QUuid, ConfirmedWritebackRangeSeed> seeds;

    // Stores a seed whose capability is usable, ending any earlier seed of the request;
    // otherwise invalidates the new seed and answers false.
    bool put(const ConfirmedWritebackRangeSeed& seed);
    std::optional<ConfirmedWritebackRangeSeed> take(const QUuid& requestID);
    bool permitsPrivateRead(const QUuid& requestID) const;
    static void invalidate(const std::optional<ConfirmedWritebackRangeSeed>& seed);
    // Removes the request's seed and invalidates it.
    void removeAndInvalidate(const QUuid& requestID);
};

} // namespace venkal
