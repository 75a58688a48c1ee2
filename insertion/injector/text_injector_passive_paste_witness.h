#pragma once

#include "insertion/injector/confirmed_writeback_range_seed_store.h"
#include "insertion/injector/correction_observation_read_capability.h"
#include "insertion/observation/correction_observation_authorization.h"
#include "insertion/writer/correction_observation_runtime_target.h"

#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

struct WritePlan;
class TextInjectorCorrectionObservationLease;

// The input tap that watches a pasted write for anything but our own chord. Ending it must be
// safe from any thread and more than once: the implementation guards it with its own lock.
class PassivePasteWitnessTap {
public:
    virtual ~PassivePasteWitnessTap();
    // Nothing but our own chord reached the desktop, and every event until now was seen.
    virtual bool permitsConfirmation() = 0;
    virtual void invalidate() = 0;
};

// The passive observer of one pasted write, made before its chord: the field, the capability
// that will read the pasted text back, where that text is expected, and the lease registered
// on the field before the chord, so that nothing the user does from the paste on goes unseen.
// Once the tap vouches that only our chord went in and the text reads back at the expected
// place, the witness turns into a confirmed range seed carrying the lease.
struct TextInjectorPassivePasteWitness {
    QUuid requestID;
    quint64 authorizationGeneration = 0;
    std::optional<CorrectionObservationRuntimeTargetCapability> runtimeTarget;
    std::shared_ptr<TextInjectorCorrectionObservationReadCapability> readCapability;
    std::optional<CorrectionTargetAnchor> anchor;
    std::shared_ptr<TextInjectorCorrectionObservationLease> lease;
    std::shared_ptr<CorrectionObservationAuthorizationToken> authorization;
    std::shared_ptr<PassivePasteWitnessTap> tap;
    bool wasTransferred = false;

    bool authorizationStands() const;
    // Binds the tap `makeTap` gives; false (nothing made) when a tap is bound already or the
    // authorization no longer stands, and when no tap could be made.
    bool bindInputFence(const std::function<std::shared_ptr<PassivePasteWitnessTap>()>& makeTap);
    bool permitsConfirmation() const;
    // The seed of a confirmed paste, once: the plan's request and field, confirmation
    // permitted. Stops the tap.
    std::optional<ConfirmedWritebackRangeSeed> transferSeed(const WritePlan& plan);
    // Ends the tap, the lease and the capability.
    void end() const;
};

} // namespace venkal
