#pragma once

#include <QUuid>

#include <chrono>

namespace venkal {

class AgentRuntimeAdmission;

// The per-recording admission state: the preparation of the current recording, its prepared
// permit and the tasks that obtain them. The hub makes one on first use, over the admission
// broker as the owner of the admission sessions, and never replaces it.
//
// Only the invalidations that the account change and the recording control call are declared
// here; starting a recording's preparation (`begin` with its binding and preparation steps)
// joins this interface with the admission implementation and its binding types.
class RuntimeAdmissionLifecycle {
public:
    // A prepared permit is used only while more than this of its validity remains.
    static constexpr std::chrono::seconds defaultMinimumPermitValidity { 30 };

    virtual ~RuntimeAdmissionLifecycle() = default;

    // Ends the preparation of one recording.
    virtual void invalidate(const QUuid& recordingID) = 0;
    // Cancels every running preparation task, forgets the active recording and its permit,
    // advances the lifecycle's generation and invalidates the broker's admission state.
    virtual void invalidateAll() = 0;
};

} // namespace venkal
