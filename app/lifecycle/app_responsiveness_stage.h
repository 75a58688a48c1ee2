#pragma once

namespace venkal {

// What the main thread is doing, as the responsiveness watchdogs report it.
enum class AppResponsivenessStage { idle, recordingStartup, recording, processing, stoppingAudio, accessibilityRead };

} // namespace venkal
