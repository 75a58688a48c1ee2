#pragma once

#include "audio/recording/audio_recording_driver.h"
#include "voice-lab/capture/voice_lab_take_playback.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <utility>

namespace venkal {

// A microphone whose recordings are small real files.
class CorpusScriptedDriver final : public AudioRecordingDriver {
public:
    explicit CorpusScriptedDriver(QString folder) : m_folder(std::move(folder)) {}
    void setOnInterrupted(InterruptionHandler) override { }
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const override { return device; }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const override { return {}; }
    Result<AudioRecordingStartResult, AudioRecordingFailure> start(
        const std::optional<AudioInputDeviceInfo>&, RealtimePCMSink, const std::function<bool()>&) override
    {
        if (failStart)
            return Unexpected { AudioRecordingFailure::recorder(AudioRecorderError::noInputDevice) };
        std::lock_guard guard(m_lock);
        m_file = m_folder + QStringLiteral("/take-%1.wav").arg(++starts);
        QFile file(m_file);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF-take");
        return AudioRecordingStartResult { m_file, QDateTime::currentDateTimeUtc(), {} };
    }
    std::optional<QString> stop() override
    {
        std::lock_guard guard(m_lock);
        if (stopReturnsNothing)
            return std::nullopt;
        return std::exchange(m_file, QString());
    }
    std::optional<AudioMeterLevels> currentMeterLevels() override { return std::nullopt; }

    std::atomic<bool> failStart { false };
    std::atomic<bool> stopReturnsNothing { false };
    std::atomic<int> starts { 0 };
    std::optional<AudioInputDeviceInfo> device;

private:
    QString m_folder;
    std::mutex m_lock;
    QString m_file;
};

class RecordingTakePlayback final : public VoiceLabTakePlayback {
public:
    std::optional<QString> open(const QString& path) override
    {
        opened.append(path);
        if (!QFileInfo::exists(path))
            return QStringLiteral("cannot open");
        return std::nullopt;
    }
    bool play() override { ++plays; return true; }
    void stop() override { ++stops; }
    QStringList opened;
    int plays = 0;
    int stops = 0;
};

} // namespace venkal
