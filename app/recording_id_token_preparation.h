#pragma once

#include "app/hub_task_handle.h"

#include <memory>

namespace venkal {

class VoicePreparationDiagnostics;

// The ID-token fetch started with one recording and awaited by its upload: the running task
// and the diagnostics into which the recording's token waits are timed.
struct RecordingIDTokenPreparation {
    HubTaskHandle task;
    std::shared_ptr<VoicePreparationDiagnostics> diagnostics;

    bool operator==(const RecordingIDTokenPreparation&) const = default;
};

} // namespace venkal
