#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace venkal {

// The loudness of a recording's 16-bit samples, summed in file order while the file was
// written, so that the finished recording need not be read again to measure it. The sums are
// the ones a full read makes: each sample is scaled to the recording's full scale (32767) and
// capped at 1.
struct RecordedSampleLevels {
    double peak = 0;
    double squares = 0;
    std::int64_t samples = 0;
    std::int64_t nonZeroSamples = 0;

    // One sample, as a reader of the file sees it.
    static double magnitude(std::int16_t sample);
    void add(std::int16_t sample);
    double rms() const;
    double nonZeroRatio() const;
};

// What the writers of recordings summed, by file. An entry answers only for the very file it
// was summed for: same device, inode, size and modification time, else the reader measures
// the file itself. Holds the last few recordings only. Any thread.
class RecordedSampleLevelsLedger {
public:
    // The identity of an open file, as `fstat` gives it.
    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;

        static std::optional<FileIdentity> of(int fd);
        bool operator==(const FileIdentity&) const = default;
    };

    static void remember(const FileIdentity& file, const RecordedSampleLevels& levels);
    static std::optional<RecordedSampleLevels> levelsOf(const FileIdentity& file);
    static void forgetAll();

    static constexpr int capacity = 8;
};

} // namespace venkal
