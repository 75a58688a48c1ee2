#pragma once

#include "audio/capture/audio_input_engine.h"
#include "audio/capture/realtime_pcm_sink.h"
#include "audio/capture/realtime_pcm_writer.h"
#include "audio/recording/serial_dispatch_queue.h"

#include <QString>

#include <memory>
#include <mutex>
#include <semaphore>

namespace venkal {

// Records the default input device through an audio engine's tap while handing the samples
// to a conversion queue: the audio thread only copies the buffer and measures it, never
// waits. Any failure (the engine's input going away, a backlog above the queue's bound, a
// conversion, write or sink error) ends the capture for good and is reported once. What was
// recorded until then is the person's speech and stays a complete file, whatever ended the
// take; only a file that cannot be finished is discarded.
class RealtimeAudioCapture : public std::enable_shared_from_this<RealtimeAudioCapture> {
public:
    static constexpr int kTapBufferFrames = 1024;
    static constexpr int kMaxTapBufferFrames = 8192;
    // A program stopped for a while (a busy or swapping machine, a resume) gets the sound
    // server's whole backlog at once when it runs again, faster than the conversion: the
    // queue holds about half a minute of 1024-frame buffers at 48 kHz (12 MiB of stereo at
    // most, only while behind), so the writer catches up instead of ending the take.
    static constexpr int kMaxWaitingBuffers = 1536;

    // Builds everything and installs the tap; the engine is not started yet.
    static Result<std::shared_ptr<RealtimeAudioCapture>, AudioRecordingFailure> create(
        std::unique_ptr<AudioInputEngine> engine, const QString& filePath, RealtimePCMSink sink,
        std::function<void()> onFailure);
    ~RealtimeAudioCapture();

    static Result<Done, AudioRecordingFailure> validateInputHardware(
        double hardwareSampleRate, int hardwareChannelCount, double tapSampleRate);

    Result<Done, AudioRecordingFailure> start();
    // True when the file is complete and usable, also after a failure ended the capture early
    // (it holds what came before); false when the file could not be finished (it is deleted
    // by then).
    bool stop();
    // Whether the capture ended before stop(); from any thread.
    bool hasEnded() const;
    // errno of the write that ended the capture (ENOSPC: the disk is full); 0 when no write
    // did (the input went away, the converter or the sink failed). From any thread.
    int endingErrorNumber() const;

    double peak() const;
    double average() const;
    const QString& filePath() const { return m_filePath; }

    // Ends the capture: from any thread, reported at most once. An ended input or queue keeps
    // what was written; after a failed writing the file is finished on what it holds at the
    // stop, and discarded only when that fails.
    enum class Ending { inputEnded, fileBroken };
    void fail(Ending ending = Ending::inputEnded);

private:
    RealtimeAudioCapture(std::unique_ptr<AudioInputEngine> engine, QString filePath, std::function<void()> onFailure);
    void receive(const AudioTapBuffer& buffer);

    std::unique_ptr<AudioInputEngine> m_engine;
    SerialDispatchQueue m_queue;
    mutable std::mutex m_lock;
    std::counting_semaphore<kMaxWaitingBuffers> m_slots { kMaxWaitingBuffers };
    bool m_accepting = false;
    bool m_failed = false;
    bool m_fileBroken = false;
    int m_endingErrorNumber = 0;
    double m_peak = 0;
    double m_average = 0;
    std::unique_ptr<RealtimePCMWriter> m_writer;  // used on the queue only
    bool m_observing = false;
    QString m_filePath;
    std::function<void()> m_onFailure;
};

}  // namespace venkal
