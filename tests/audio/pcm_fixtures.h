#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace venkal::testing {

// Runs a fixture tool (sox, espeak-ng) and reports a missing or failing one loudly.
inline bool runFixtureTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " is not installed; it makes the audio fixtures";
        return false;
    }
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Writes interleaved 16-bit samples as a WAV file.
inline void writeWav16(const QString& path, const std::vector<int16_t>& samples, int rate = 16000, int channels = 1)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

// Writes interleaved samples in any libsndfile subtype, converted from float.
inline void writeWavFloat(const QString& path, const std::vector<float>& samples, int subtype, int rate = 16000,
                          int channels = 1)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

inline std::vector<int16_t> samplesOf(size_t count, const std::function<int16_t(size_t)>& generator)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = generator(i);
    return samples;
}

inline QByteArray littleEndianBytes(const std::vector<int16_t>& samples)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(samples.size() * 2));
    for (int16_t sample : samples) {
        const auto raw = static_cast<uint16_t>(sample);
        bytes.append(static_cast<char>(raw & 0xff));
        bytes.append(static_cast<char>(raw >> 8));
    }
    return bytes;
}

}  // namespace venkal::testing
