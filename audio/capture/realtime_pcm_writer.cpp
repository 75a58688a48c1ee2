#include "audio/capture/realtime_pcm_writer.h"

#include "audio/system-libraries/sound_libraries.h"

namespace venkal {

Result<std::unique_ptr<RealtimePCMWriter>, AudioRecordingFailure> RealtimePCMWriter::create(
    const AudioStreamFormat& inputFormat, const QString& filePath, RealtimePCMSink sink)
{
    if (!(inputFormat.sampleRate > 0) || inputFormat.channelCount < 1 || !inputFormat.isFloat32)
        return Unexpected { AudioRecordingFailure::capture(RealtimeAudioCaptureError::invalidFormat) };
    if (const LateLoadedLibrary<ResamplerLibrary>& resampler = systemLibrary<ResamplerLibrary>(); !resampler.functions)
        return Unexpected { AudioRecordingFailure::platform(
            QStringLiteral("The sample-rate converter is missing: %1").arg(resampler.error)) };
    std::unique_ptr<RealtimePCMWriter> writer(new RealtimePCMWriter);
    writer->m_converter = PcmSampleConverter::create(inputFormat.sampleRate, inputFormat.channelCount);
    if (!writer->m_converter)
        return Unexpected { AudioRecordingFailure::capture(RealtimeAudioCaptureError::invalidFormat) };
    writer->m_file = std::make_unique<WavFileWriter>();
    if (!writer->m_file->open(filePath, PcmSampleConverter::kOutputRate, 1))
        return Unexpected { AudioRecordingFailure::platform(writer->m_file->errorString(), writer->m_file->errorNumber()) };
    writer->m_sink = std::move(sink);
    return writer;
}

Result<Done, AudioRecordingFailure> RealtimePCMWriter::append(const float* interleaved, int frames)
{
    if (m_failure)
        return Unexpected { *m_failure };
    if (m_finished)
        return Unexpected { AudioRecordingFailure::capture(RealtimeAudioCaptureError::finished) };
    auto converted = convert(interleaved, frames, false);
    if (!converted) {
        m_failure = converted.error();
        dropFile();
    }
    return converted;
}

Result<Done, AudioRecordingFailure> RealtimePCMWriter::finish()
{
    if (m_failure)
        return Unexpected { *m_failure };
    if (m_finished)
        return Done {};
    m_finished = true;
    auto flushed = convert(nullptr, 0, true);
    if (!flushed) {
        m_failure = flushed.error();
        dropFile();
        return flushed;
    }
    if (m_file && !m_file->finish()) {
        m_failure = AudioRecordingFailure::platform(m_file->errorString());
        m_file.reset();
        return Unexpected { *m_failure };
    }
    m_file.reset();
    return Done {};
}

Result<Done, AudioRecordingFailure> RealtimePCMWriter::convert(const float* interleaved, int frames, bool ending)
{
    return m_converter->convert(interleaved, frames, ending, [this](const QByteArray& pcm) -> Result<Done, AudioRecordingFailure> {
        if (m_file && !m_file->write(pcm))
            return Unexpected { AudioRecordingFailure::platform(m_file->errorString(), m_file->errorNumber()) };
        if (m_sink)
            return m_sink(pcm);
        return Done {};
    });
}

void RealtimePCMWriter::dropFile()
{
    // Whatever failed (the disk filling, the converter, the sink), the file holds whole samples
    // of what was said until then: a write the disk cut short is cut back to them, and a chunk
    // is written before the sink sees it. That stays a recording, its header patched over room
    // the file already has; only a file that cannot be finished is lost.
    if (m_file)
        m_keptWhatWasWritten = m_file->finish();
    m_file.reset();
}

}  // namespace venkal
