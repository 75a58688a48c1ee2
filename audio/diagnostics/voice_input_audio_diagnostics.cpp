#include "audio/diagnostics/voice_input_audio_diagnostics.h"

#include "audio/analysis/recorded_sample_levels.h"
#include "audio/system-libraries/sound_libraries.h"

#include <QFileInfo>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace venkal {

namespace {

struct SampleMetrics {
    double peak = 0;
    double rms = 0;
    double nonZeroRatio = 0;
};

QString fixed6(double value)
{
    return QString::number(value, 'f', 6);
}

}  // namespace

VoiceInputAudioDiagnostics VoiceInputAudioDiagnostics::capture(const QString& filePath,
    const std::optional<AudioInputDeviceInfo>& recordedInputDevice)
{
    VoiceInputAudioDiagnostics d;
    const QFileInfo info(filePath);
    d.fileExtension = info.suffix().toLower();
    if (info.exists() && info.isFile())
        d.fileSizeBytes = info.size();
    if (recordedInputDevice) {
        d.defaultInputDeviceName = recordedInputDevice->name;
        d.defaultInputDeviceSampleRateHz = recordedInputDevice->sampleRateHz;
    }

    // Without the sound-file library the file's own figures stay unknown, as for a file it
    // cannot read.
    const SoundFileLibrary* sf = systemLibrary<SoundFileLibrary>().functions;
    if (!sf)
        return d;
    const QByteArray native = filePath.toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return d;
    const std::optional<RecordedSampleLevelsLedger::FileIdentity> identity
        = RecordedSampleLevelsLedger::FileIdentity::of(fd);
    SF_INFO format {};
    SNDFILE* file = sf->open_fd(fd, SFM_READ, &format, SF_FALSE);
    if (!file) {
        ::close(fd);
        return d;
    }
    if (format.samplerate > 0) {
        d.durationMs = std::int64_t(double(format.frames) / double(format.samplerate) * 1000.0);
        d.sampleRateHz = format.samplerate;
    }
    d.channelCount = format.channels;

    // Integer samples are read as floats scaled to -1...1 (by 32768 for 16-bit); the metrics
    // divide by 32767 as the recording's full scale, capped at 1.
    const bool isInteger16 = (format.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    // The recording we wrote ourselves was summed while it was written: the same numbers,
    // without reading a minute of audio again.
    const std::optional<RecordedSampleLevels> written = identity && isInteger16
        ? RecordedSampleLevelsLedger::levelsOf(*identity)
        : std::nullopt;
    if (written && format.frames > 0 && format.frames <= 0xFFFFFFFF && format.channels > 0
        && written->samples == std::int64_t(format.frames) * format.channels) {
        d.normalizedPeak = written->peak;
        d.normalizedRMS = written->rms();
        d.nonZeroSampleRatio = written->nonZeroRatio();
    } else if (format.frames > 0 && format.frames <= 0xFFFFFFFF && format.channels > 0) {
        std::vector<float> samples(size_t(format.frames) * size_t(format.channels));
        const sf_count_t read = sf->readf_float(file, samples.data(), format.frames);
        if (read > 0) {
            const size_t n = size_t(read) * size_t(format.channels);
            const double scale = isInteger16 ? 32768.0 / 32767.0 : 1.0;
            double peak = 0;
            double squares = 0;
            size_t nonZero = 0;
            for (size_t i = 0; i < n; ++i) {
                const double magnitude = std::min(std::fabs(double(samples[i])) * scale, isInteger16 ? 1.0 : HUGE_VAL);
                peak = std::max(peak, magnitude);
                squares += magnitude * magnitude;
                if (magnitude > 0.000001)
                    ++nonZero;
            }
            d.normalizedPeak = peak;
            d.normalizedRMS = std::sqrt(squares / double(n));
            d.nonZeroSampleRatio = double(nonZero) / double(n);
        }
    }
    sf->close(file);
    ::close(fd);
    return d;
}

bool VoiceInputAudioDiagnostics::hasNoSignal() const
{
    return normalizedPeak && normalizedRMS && *normalizedPeak == 0 && *normalizedRMS == 0;
}

bool VoiceInputAudioDiagnostics::isLikelySilent() const
{
    return normalizedPeak && normalizedRMS && *normalizedRMS <= 0.0001 && *normalizedPeak <= 0.001;
}

bool VoiceInputAudioDiagnostics::isLikelyLowQuality() const
{
    return normalizedPeak && normalizedRMS && !isLikelySilent() && *normalizedPeak <= 0.015
        && *normalizedRMS <= 0.0025;
}

QMap<QString, QString> VoiceInputAudioDiagnostics::asContext() const
{
    QMap<QString, QString> context;
    context.insert(QStringLiteral("audio_file_extension"), fileExtension);
    if (fileSizeBytes)
        context.insert(QStringLiteral("audio_file_size_bytes"), QString::number(*fileSizeBytes));
    if (durationMs)
        context.insert(QStringLiteral("audio_duration_ms"), QString::number(*durationMs));
    if (sampleRateHz)
        context.insert(QStringLiteral("audio_sample_rate_hz"), QString::number(*sampleRateHz));
    if (channelCount)
        context.insert(QStringLiteral("audio_channel_count"), QString::number(*channelCount));
    if (normalizedPeak)
        context.insert(QStringLiteral("audio_peak_normalized"), fixed6(*normalizedPeak));
    if (normalizedRMS)
        context.insert(QStringLiteral("audio_rms_normalized"), fixed6(*normalizedRMS));
    if (nonZeroSampleRatio)
        context.insert(QStringLiteral("audio_nonzero_sample_ratio"), fixed6(*nonZeroSampleRatio));
    context.insert(QStringLiteral("audio_is_likely_silent"), isLikelySilent() ? QStringLiteral("true") : QStringLiteral("false"));
    context.insert(QStringLiteral("audio_is_likely_low_quality"),
        isLikelyLowQuality() ? QStringLiteral("true") : QStringLiteral("false"));
    if (defaultInputDeviceName && !defaultInputDeviceName->isEmpty())
        context.insert(QStringLiteral("default_input_device_name"), *defaultInputDeviceName);
    if (defaultInputDeviceSampleRateHz)
        context.insert(QStringLiteral("default_input_device_sample_rate_hz"), QString::number(*defaultInputDeviceSampleRateHz));
    return context;
}

}  // namespace venkal
