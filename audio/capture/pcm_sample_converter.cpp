#include "audio/capture/pcm_sample_converter.h"

#include "audio/system-libraries/sound_libraries.h"

#include <cmath>

namespace venkal {

std::unique_ptr<PcmSampleConverter> PcmSampleConverter::create(double inputRate, int inputChannels)
{
    if (!(inputRate > 0) || !std::isfinite(inputRate) || inputChannels < 1)
        return nullptr;
    const ResamplerLibrary* soxr = systemLibrary<ResamplerLibrary>().functions;
    if (!soxr)
        return nullptr;
    std::unique_ptr<PcmSampleConverter> converter(new PcmSampleConverter);
    converter->m_soxr = soxr;
    converter->m_channels = inputChannels;
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr->soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
    soxr_io_spec_t ioNoDither = io;
    ioNoDither.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr->soxr_quality_spec(SOXR_HQ, 0);
    converter->m_resampler = soxr->soxr_create(inputRate, kOutputRate, 1, &error, &ioNoDither, &quality, nullptr);
    if (error || !converter->m_resampler)
        return nullptr;
    converter->m_out.resize(kOutputChunkFrames * int(sizeof(int16_t)));
    return converter;
}

PcmSampleConverter::~PcmSampleConverter()
{
    if (m_resampler)
        m_soxr->soxr_delete(m_resampler);
}

Result<Done, AudioRecordingFailure> PcmSampleConverter::convert(const float* interleaved, int frames, bool ending,
    const ChunkHandler& handler)
{
    const float* input = nullptr;
    size_t remaining = 0;
    if (interleaved && frames > 0) {
        if (m_channels == 1) {
            input = interleaved;
        } else {
            m_mono.resize(size_t(frames));
            const float scale = 1.0f / float(m_channels);
            for (int frame = 0; frame < frames; ++frame) {
                const float* f = interleaved + size_t(frame) * size_t(m_channels);
                float sum = 0;
                for (int c = 0; c < m_channels; ++c)
                    sum += f[c];
                m_mono[size_t(frame)] = sum * scale;
            }
            input = m_mono.data();
        }
        remaining = size_t(frames);
    }

    for (int pass = 0; pass < kMaxPasses; ++pass) {
        size_t consumed = 0;
        size_t produced = 0;
        // With nothing left to give and the input ending, a null input asks the resampler to
        // flush what it holds.
        const bool flushing = remaining == 0 && ending;
        soxr_error_t error = m_soxr->soxr_process(m_resampler, flushing ? nullptr : input, flushing ? 0 : remaining,
            &consumed, m_out.data(), size_t(kOutputChunkFrames), &produced);
        if (error)
            return Unexpected { AudioRecordingFailure::capture(RealtimeAudioCaptureError::conversionFailed) };
        if (!flushing) {
            input += consumed;
            remaining -= consumed;
        }
        if (produced > 0) {
            const QByteArray chunk(m_out.constData(), int(produced * sizeof(int16_t)));
            auto handled = handler(chunk);
            if (!handled)
                return handled;
        }
        if (remaining == 0 && produced < size_t(kOutputChunkFrames)) {
            if (!ending || flushing)
                return Done {};
        }
    }
    return Unexpected { AudioRecordingFailure::capture(RealtimeAudioCaptureError::conversionFailed) };
}

}  // namespace venkal
