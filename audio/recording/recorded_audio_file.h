#pragma once

#include "platform/system/tasks/result.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace venkal {

struct SoundFileLibrary;

struct AudioFileError {
    enum class Kind {
        cannotOpen,
        readFailed,
    };
    Kind kind;
    QString description;
};

// A finished recording opened for reading, whatever its container, with every sample
// delivered as 32-bit float in -1...1 for integer data (float data as stored).
//
// The frame count is never more than the file can hold: a header that claims more
// (a crash while recording, a truncated copy) does not make readers plan reads past the
// real end of the data.
class RecordedAudioFile {
public:
    static Result<std::unique_ptr<RecordedAudioFile>, AudioFileError> open(const QString& path);
    ~RecordedAudioFile();

    RecordedAudioFile(const RecordedAudioFile&) = delete;
    RecordedAudioFile& operator=(const RecordedAudioFile&) = delete;

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    int64_t frames() const { return m_frames; }

    // Reads up to `frames` interleaved frames from `startFrame` into `buffer`, which holds
    // at least frames × channels floats. Answers the number of frames read (0 at the end).
    Result<int64_t, AudioFileError> read(int64_t startFrame, float* buffer, int64_t frames);

private:
    RecordedAudioFile() = default;

    const SoundFileLibrary* m_sf = nullptr;
    void* m_handle = nullptr;
    int m_fd = -1;
    int m_sampleRate = 0;
    int m_channels = 0;
    int64_t m_frames = 0;
};

}  // namespace venkal
