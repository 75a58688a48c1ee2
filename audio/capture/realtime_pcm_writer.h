#pragma once

#include "audio/capture/audio_input_engine.h"
#include "audio/capture/pcm_sample_converter.h"
#include "audio/capture/realtime_pcm_sink.h"
#include "audio/capture/wav_file_writer.h"

#include <memory>
#include <optional>

namespace venkal {

// Converts captured buffers to 16 kHz mono 16-bit PCM, appends them to the recording's WAV
// file and hands the same bytes to the sink. The first error is kept: every later call
// fails with it.
class RealtimePCMWriter {
public:
    static Result<std::unique_ptr<RealtimePCMWriter>, AudioRecordingFailure> create(
        const AudioStreamFormat& inputFormat, const QString& filePath, RealtimePCMSink sink);

    // One buffer of interleaved float samples in the input format.
    Result<Done, AudioRecordingFailure> append(const float* interleaved, int frames);
    // Flushes the converter and closes the file; a second call does nothing.
    Result<Done, AudioRecordingFailure> finish();
    // Whether a failure (the disk full, the converter, the sink) ended the writing and the file
    // was finished on what was written before: a whole recording of the words until then.
    bool keptWhatWasWritten() const { return m_keptWhatWasWritten; }

private:
    RealtimePCMWriter() = default;
    Result<Done, AudioRecordingFailure> convert(const float* interleaved, int frames, bool ending);
    // Finishes the file on what was written before a failure and lets it go.
    void dropFile();

    std::unique_ptr<PcmSampleConverter> m_converter;
    std::unique_ptr<WavFileWriter> m_file;
    RealtimePCMSink m_sink;
    std::optional<AudioRecordingFailure> m_failure;
    bool m_finished = false;
    bool m_keptWhatWasWritten = false;
};

}  // namespace venkal
