#pragma once

namespace venkal {

// Who ended a voice-processing task; recorded with the cancellation so that the task's end
// can be reported for what it was.
enum class VoiceProcessingCancellationSource {
    user,
    // The account changed while the task ran.
    identityChanged,
    lifecycleInvalidated,
    taskReplaced,
    internalCancellation,
};

} // namespace venkal
