#pragma once

#include "audio/recording/audio_recording_failure.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>

#include <functional>

namespace venkal {

// Receives the recording's 16 kHz mono 16-bit little-endian PCM while it is captured, in
// order, on the capture's conversion queue. An error ends the capture.
using RealtimePCMSink = std::function<Result<Done, AudioRecordingFailure>(const QByteArray& pcm)>;

}  // namespace venkal
