#pragma once

#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"

#include <optional>

namespace venkal {

struct RecordingSession;

// Where an effect key stands against the delivery the hub is waiting for. Never `terminal`:
// only the registry knows that a delivery ended.
class ExpressionWritebackLifecycle {
public:
    // `currentTaskCancelled`: the task asking has been cancelled.
    static ExpressionWritebackLifecycleStatus status(const std::optional<RecordingSession>& pendingVoiceDeliverySession,
        const WritebackEffectKey& key, bool currentTaskCancelled);
};

} // namespace venkal
