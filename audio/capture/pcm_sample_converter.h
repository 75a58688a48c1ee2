#pragma once

#include "audio/recording/audio_recording_failure.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

struct soxr;

namespace venkal {
struct ResamplerLibrary;
}

namespace venkal {

// Converts interleaved 32-bit float audio of any rate and channel count into 16 kHz mono
// signed 16-bit little-endian PCM: the channels are averaged, then resampled without dither
// (digital silence stays exactly zero). The output comes in chunks of at most 4096 frames.
class PcmSampleConverter {
public:
    static constexpr int kOutputRate = 16000;
    static constexpr int kOutputChunkFrames = 4096;
    static constexpr int kMaxPasses = 128;

    using ChunkHandler = std::function<Result<Done, AudioRecordingFailure>(const QByteArray& pcm)>;

    // None when the input format cannot be converted.
    static std::unique_ptr<PcmSampleConverter> create(double inputRate, int inputChannels);
    ~PcmSampleConverter();

    // Converts one input buffer (or, with `ending`, what the resampler still holds) and hands
    // each output chunk to `handler`; the handler's first error ends the call.
    Result<Done, AudioRecordingFailure> convert(const float* interleaved, int frames, bool ending,
        const ChunkHandler& handler);

private:
    PcmSampleConverter() = default;

    const ResamplerLibrary* m_soxr = nullptr;
    soxr* m_resampler = nullptr;
    int m_channels = 1;
    std::vector<float> m_mono;
    QByteArray m_out;
};

}  // namespace venkal
