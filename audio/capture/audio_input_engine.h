#pragma once

#include "audio/recording/audio_recording_failure.h"
#include "platform/system/tasks/result.h"

#include <functional>

namespace venkal {

// The shape of the samples a stream carries.
struct AudioStreamFormat {
    double sampleRate = 0;
    int channelCount = 0;
    bool isFloat32 = true;

    bool operator==(const AudioStreamFormat&) const = default;
};

// One buffer as the engine's audio thread hands it over: interleaved 32-bit float samples,
// valid only during the call.
struct AudioTapBuffer {
    const float* samples = nullptr;
    int frameCount = 0;
    int channelCount = 0;
};

// The audio engine that records the system default input device. The capture installs one
// tap; the engine calls it on its own audio thread, where nothing may block.
class AudioInputEngine {
public:
    virtual ~AudioInputEngine() = default;

    // The format the tap receives.
    virtual AudioStreamFormat tapFormat() const = 0;
    // The format the device runs at; 0 channels when there is no input device.
    virtual AudioStreamFormat hardwareFormat() const = 0;

    virtual void installTap(int bufferFrames, std::function<void(const AudioTapBuffer&)> tap) = 0;
    virtual void removeTap() = 0;
    // Called from any thread when the engine's input changed under it (another default input
    // device, the device gone, the server gone): the stream is no longer the one started.
    virtual void setConfigurationChangeHandler(std::function<void()> handler) = 0;

    virtual Result<Done, AudioRecordingFailure> start() = 0;
    virtual void stop() = 0;
};

}  // namespace venkal
