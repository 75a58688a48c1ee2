#pragma once

#include "audio/analysis/recorded_sample_levels.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace venkal {

// Writes a 16 kHz mono 16-bit little-endian PCM WAV file with the canonical 44-byte header.
// The header's sizes read 0 while the file grows and are patched when it is finished, so a
// file finished right after it was opened is a valid empty recording. The file holds an
// exclusive advisory lock while it is open: launch clean-up never deletes a file that a
// recording is still writing. The samples' loudness is summed as they are written and left
// with the finished file in `RecordedSampleLevelsLedger`, so that measuring the recording
// needs no second read of it.
class WavFileWriter {
public:
    static constexpr int kHeaderSize = 44;

    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Creates the file (it must not exist yet). On failure answers false and sets errno's text.
    bool open(const QString& path, int sampleRate = 16000, int channels = 1);
    bool isOpen() const { return m_fd >= 0; }
    // Appends samples; a failed write (the disk full) leaves the file at the samples written
    // whole before it, which finish() still makes a complete recording of.
    bool write(const QByteArray& bytes);
    // Patches the sizes and closes the file.
    bool finish();
    // Closes the file without patching (after a failure).
    void close();

    const QString& errorString() const { return m_error; }
    // errno of the last failure (ENOSPC: the disk is full); 0 while none.
    int errorNumber() const { return m_errorNumber; }
    std::uint64_t dataBytes() const { return m_dataBytes; }

    static QByteArray header(int sampleRate, int channels, std::uint32_t dataBytes);

private:
    bool fail(const char* what);

    int m_fd = -1;
    std::uint64_t m_dataBytes = 0;
    RecordedSampleLevels m_levels;
    // The first byte of a sample split across two writes.
    std::optional<char> m_pendingByte;
    QString m_error;
    int m_errorNumber = 0;
};

}  // namespace venkal
