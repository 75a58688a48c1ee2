#include "audio/analysis/recorded_sample_levels.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <utility>

namespace venkal {

double RecordedSampleLevels::magnitude(std::int16_t sample)
{
    // A reader gets the sample as a float scaled by 1/32768 (exact for 16 bits) and rescales
    // it to the recording's full scale: the same operations give the same bits.
    const float read = float(sample) * (1.0f / 32768.0f);
    return std::min(std::fabs(double(read)) * (32768.0 / 32767.0), 1.0);
}

void RecordedSampleLevels::add(std::int16_t sample)
{
    const double value = magnitude(sample);
    peak = std::max(peak, value);
    squares += value * value;
    ++samples;
    if (value > 0.000001)
        ++nonZeroSamples;
}

double RecordedSampleLevels::rms() const
{
    return std::sqrt(squares / double(samples));
}

double RecordedSampleLevels::nonZeroRatio() const
{
    return double(nonZeroSamples) / double(samples);
}

namespace {

struct LevelsLedgerState {
    std::mutex lock;
    std::deque<std::pair<RecordedSampleLevelsLedger::FileIdentity, RecordedSampleLevels>> entries;
};

LevelsLedgerState& levelsLedger()
{
    static LevelsLedgerState state;
    return state;
}

} // namespace

std::optional<RecordedSampleLevelsLedger::FileIdentity> RecordedSampleLevelsLedger::FileIdentity::of(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity { std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), std::int64_t(status.st_size),
        std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec };
}

void RecordedSampleLevelsLedger::remember(const FileIdentity& file, const RecordedSampleLevels& levels)
{
    LevelsLedgerState& state = levelsLedger();
    std::lock_guard guard(state.lock);
    std::erase_if(state.entries, [&](const auto& entry) { return entry.first == file; });
    state.entries.emplace_back(file, levels);
    while (state.entries.size() > std::size_t(capacity))
        state.entries.pop_front();
}

std::optional<RecordedSampleLevels> RecordedSampleLevelsLedger::levelsOf(const FileIdentity& file)
{
    LevelsLedgerState& state = levelsLedger();
    std::lock_guard guard(state.lock);
    for (const auto& entry : state.entries) {
        if (entry.first == file)
            return entry.second;
    }
    return std::nullopt;
}

void RecordedSampleLevelsLedger::forgetAll()
{
    LevelsLedgerState& state = levelsLedger();
    std::lock_guard guard(state.lock);
    state.entries.clear();
}

} // namespace venkal
