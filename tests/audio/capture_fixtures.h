#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtEndian>

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace venkal::testing {

// Interleaved float samples of a sine tone.
inline std::vector<float> sineTone(double rate, int channels, double seconds, double hz = 440, float amplitude = 0.5f)
{
    const int frames = int(std::lround(rate * seconds));
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (int f = 0; f < frames; ++f) {
        const float v = amplitude * float(std::sin(2 * M_PI * hz * f / rate));
        for (int c = 0; c < channels; ++c)
            samples[size_t(f) * size_t(channels) + size_t(c)] = v;
    }
    return samples;
}

inline bool writeFloatWav(const QString& path, int rate, int channels, const std::vector<float>& samples)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    sf_writef_float(file, samples.data(), sf_count_t(samples.size() / size_t(channels)));
    sf_close(file);
    return true;
}

// Runs a fixture tool; false when it is missing or fails.
inline bool runTool(const QString& program, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return false;
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Spoken English as 48 kHz stereo float, made by espeak-ng and sox.
inline bool makeSpeechFixture(const QString& directory, const QString& path)
{
    const QString spoken = directory + QStringLiteral("/spoken.wav");
    return runTool(QStringLiteral("espeak-ng"), { QStringLiteral("-w"), spoken, QStringLiteral("Please write this down.") })
        && runTool(QStringLiteral("sox"), { spoken, QStringLiteral("-e"), QStringLiteral("floating-point"),
                                              QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-c"),
                                              QStringLiteral("2"), path, QStringLiteral("rate"), QStringLiteral("48000") });
}

// The canonical header of a recording, read back.
struct WavHeader {
    bool canonical = false;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    quint32 riffSize = 0;
    quint32 dataSize = 0;
    qint64 fileSize = 0;
};

inline WavHeader readWavHeader(const QString& path)
{
    WavHeader header;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return header;
    const QByteArray bytes = file.read(44);
    header.fileSize = file.size();
    if (bytes.size() < 44)
        return header;
    const char* p = bytes.constData();
    header.canonical = bytes.mid(0, 4) == "RIFF" && bytes.mid(8, 4) == "WAVE" && bytes.mid(12, 4) == "fmt "
        && qFromLittleEndian<quint32>(p + 16) == 16 && qFromLittleEndian<quint16>(p + 20) == 1
        && bytes.mid(36, 4) == "data";
    header.channels = qFromLittleEndian<quint16>(p + 22);
    header.sampleRate = int(qFromLittleEndian<quint32>(p + 24));
    header.bitsPerSample = qFromLittleEndian<quint16>(p + 34);
    header.riffSize = qFromLittleEndian<quint32>(p + 4);
    header.dataSize = qFromLittleEndian<quint32>(p + 40);
    return header;
}

inline QByteArray wavData(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().mid(44);
}

}  // namespace venkal::testing
