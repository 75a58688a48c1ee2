#include "audio/analysis/audio_quality_analyzer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace venkal::AudioQualityAnalyzer {

namespace {

constexpr double kSampledSeconds = 8.0;
constexpr int64_t kMaximumRegions = 8;
constexpr double kWindowSeconds = 0.02;
constexpr double kFloorDBFS = -120.0;
constexpr double kMinimumRMS = 0.000001;
constexpr float kClipMagnitude = 0.98f;

double levelDBFS(double rms)
{
    if (!(rms > 0))
        return kFloorDBFS;
    return std::max(20.0 * std::log10(std::max(rms, kMinimumRMS)), kFloorDBFS);
}

int64_t ceilDivide(int64_t numerator, int64_t denominator)
{
    return (numerator + denominator - 1) / denominator;
}

bool cancelled(const CancellationCheck& isCancelled)
{
    return isCancelled && isCancelled();
}

}  // namespace

std::vector<int64_t> sampleRegionStarts(int64_t length, int64_t framesPerRegion, int64_t regionCount)
{
    if (regionCount < 2)
        return {0};
    const int64_t span = std::max<int64_t>(length - framesPerRegion, 0);
    const int64_t divisor = regionCount - 1;
    std::vector<int64_t> starts;
    starts.reserve(static_cast<size_t>(regionCount));
    for (int64_t i = 0; i < regionCount; ++i) {
        // i × span ÷ (count − 1), rounded half away from zero; exact in integers and
        // without overflow: i × span = divisor × (i × q) + i × r.
        const int64_t quotient = span / divisor;
        const int64_t remainder = span % divisor;
        starts.push_back(i * quotient + (2 * i * remainder + divisor) / (2 * divisor));
    }
    return starts;
}

double percentile(const std::vector<double>& ascending, double fraction)
{
    if (ascending.empty())
        return 0;
    const double clamped = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    const auto index = static_cast<size_t>(static_cast<double>(ascending.size() - 1) * clamped);
    return ascending[std::min(index, ascending.size() - 1)];
}

Result<std::optional<FirebaseExpressionPolishAudioQualityEstimate>, AudioFileError>
analyze(const QString& filePath, const CancellationCheck& isCancelled)
{
    using Estimate = std::optional<FirebaseExpressionPolishAudioQualityEstimate>;
    auto opened = RecordedAudioFile::open(filePath);
    if (!opened)
        return Unexpected {opened.error()};
    RecordedAudioFile& file = **opened;
    const double rate = file.sampleRate();
    const int64_t channels = file.channels();
    const int64_t length = file.frames();
    if (!(rate > 0) || channels <= 0 || length <= 0)
        return Estimate {};

    const int64_t budget = std::min(length, static_cast<int64_t>(kSampledSeconds * rate));
    if (budget < 1)
        return Estimate {};
    const int64_t wholeRate = std::max<int64_t>(static_cast<int64_t>(rate), 1);
    const int64_t regionCount = std::clamp(ceilDivide(budget, wholeRate), int64_t {1}, kMaximumRegions);
    const int64_t framesPerRegion = std::clamp(ceilDivide(budget, regionCount), int64_t {1}, budget);
    if (framesPerRegion > std::numeric_limits<uint32_t>::max())
        return Estimate {};
    std::vector<float> buffer(static_cast<size_t>(framesPerRegion * channels));
    const int64_t windowLength = std::max<int64_t>(static_cast<int64_t>(kWindowSeconds * rate), 1);

    std::vector<double> windowRMS;
    std::vector<double> windowLevels;
    int64_t readTotal = 0;
    int64_t analysedFrames = 0;
    int64_t clippedFrames = 0;
    const double channelScale = 1.0 / static_cast<double>(channels);

    for (const int64_t start : sampleRegionStarts(length, framesPerRegion, regionCount)) {
        if (cancelled(isCancelled))
            return Estimate {};
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        auto read = file.read(start, buffer.data(), framesPerRegion);
        if (!read)
            return Unexpected {read.error()};
        const int64_t frames = *read;
        if (frames <= 0)
            continue;
        readTotal += frames;
        for (int64_t windowStart = 0; windowStart < frames; windowStart += windowLength) {
            if (cancelled(isCancelled))
                return Estimate {};
            const int64_t windowEnd = std::min(windowStart + windowLength, frames);
            double sumOfSquares = 0;
            int64_t clipped = 0;
            for (int64_t frame = windowStart; frame < windowEnd; ++frame) {
                const float* samples = buffer.data() + frame * channels;
                double sum = 0;
                bool isClipped = false;
                for (int64_t channel = 0; channel < channels; ++channel) {
                    const float value = std::clamp(std::isnan(samples[channel]) ? 0.0f : samples[channel], -1.0f, 1.0f);
                    isClipped = isClipped || std::fabs(value) >= kClipMagnitude;
                    sum += value;
                }
                const double mono = sum * channelScale;
                sumOfSquares += mono * mono;
                clipped += isClipped ? 1 : 0;
            }
            const int64_t windowFrames = windowEnd - windowStart;
            const double rms = std::sqrt(sumOfSquares / static_cast<double>(windowFrames));
            windowRMS.push_back(rms);
            windowLevels.push_back(levelDBFS(rms));
            analysedFrames += windowFrames;
            clippedFrames += clipped;
        }
    }

    if (windowLevels.empty() || readTotal <= 0 || analysedFrames <= 0)
        return Estimate {};

    std::vector<double> sortedLevels = windowLevels;
    std::sort(sortedLevels.begin(), sortedLevels.end());
    const double noiseFloor = percentile(sortedLevels, 0.2);
    const double speechThreshold = std::max(noiseFloor + 12.0, -48.0);
    int64_t speechWindows = 0;
    double speechSquares = 0;
    for (size_t i = 0; i < windowLevels.size(); ++i) {
        if (windowLevels[i] > speechThreshold) {
            ++speechWindows;
            speechSquares += windowRMS[i] * windowRMS[i];
        }
    }
    double speechRMS = 0;
    if (speechWindows > 0) {
        speechRMS = std::sqrt(speechSquares / static_cast<double>(speechWindows));
    } else {
        std::vector<double> sortedRMS = windowRMS;
        std::sort(sortedRMS.begin(), sortedRMS.end());
        speechRMS = percentile(sortedRMS, 0.8);
    }
    const double speechLevel = levelDBFS(speechRMS);
    const double snr = std::max(speechLevel - noiseFloor, 0.0);
    const double speechRatio = static_cast<double>(speechWindows) / static_cast<double>(windowLevels.size());
    const double clippingRatio = static_cast<double>(clippedFrames) / static_cast<double>(analysedFrames);
    const auto sampledMilliseconds = static_cast<int64_t>(static_cast<double>(readTotal) / rate * 1000.0);

    QString level;
    if (clippingRatio > 0.01 || snr < 12 || noiseFloor > -38 || (sampledMilliseconds > 1500 && speechRatio < 0.12))
        level = QStringLiteral("noisy");
    else if (speechRatio >= 0.18 && snr >= 25 && noiseFloor <= -55 && clippingRatio < 0.001)
        level = QStringLiteral("quiet");
    else
        level = QStringLiteral("normal");

    FirebaseExpressionPolishAudioQualityEstimate estimate;
    estimate.level = level;
    estimate.snrDB = snr;
    estimate.noiseFloorDBFS = noiseFloor;
    estimate.speechRatio = speechRatio;
    estimate.clippingRatio = clippingRatio;
    estimate.averageSpeechDBFS = speechLevel;
    estimate.durationMilliseconds = static_cast<int64_t>(static_cast<double>(length) / rate * 1000.0);
    estimate.sampledDurationMilliseconds = sampledMilliseconds;
    estimate.isLikelySilent = speechLevel <= -72 && speechRatio < 0.05;
    return Estimate {estimate};
}

}  // namespace venkal::AudioQualityAnalyzer
