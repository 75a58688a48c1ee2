#pragma once

#include "audio/devices/audio_input_device_info.h"
#include "audio/devices/audio_input_device_selection.h"
#include "audio/diagnostics/voice_input_audio_diagnostics.h"
#include "voice-lab/corpus/voice_lab_corpus_store.h"

#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AudioRecorder;
class AudioRecordingDriver;
class VoiceLabTakePlayback;

// The corpus capture section's state and logic: the shipped script pack, its dataset's
// manifest, the language filter and the selected script, one take recorded with a recorder
// of its own, measured and held until it is accepted, recorded again or discarded, and its
// playback. Nothing leaves the machine. GUI thread; every step after a suspension checks that
// its attempt (`captureID`) is still the current one before it changes anything.
class VoiceLabCaptureController final : public QObject {
    Q_OBJECT
public:
    struct PendingCapture {
        QString sampleID;
        QString filePath;
        VoiceInputAudioDiagnostics diagnostics;
        std::optional<AudioInputDeviceInfo> inputDevice;
        QDateTime capturedAt;

        bool operator==(const PendingCapture&) const = default;
    };

    struct Dependencies {
        // The controller's own recorder's driver.
        std::shared_ptr<AudioRecordingDriver> driver;
        // Whether the microphone may be used, asking when it can.
        std::function<QCoro::Task<bool>()> obtainMicrophoneAccess;
        // The device a recording would use, chosen as a dictation chooses it.
        std::function<QCoro::Task<AudioInputDeviceSelection>()> inputDeviceSelection;
        // Measures a stopped take; the file's own reading when none.
        std::function<VoiceInputAudioDiagnostics(const QString&, const std::optional<AudioInputDeviceInfo>&)> measure;
        // The system player when none.
        std::shared_ptr<VoiceLabTakePlayback> playback;
        // Shows the folder in the file manager.
        std::function<void(const QString& folder)> revealFolder;
        // Whether this is an internal test build with its pages shown; the runtime switches when none.
        std::function<bool()> recordingAllowed;
        // The script pack's file; the application's resource when none (none: missing).
        std::function<std::optional<QString>()> scriptPackPath;
        std::function<QDateTime()> now;
    };

    static constexpr double silentPeak = 0.001;
    static constexpr double silentRMS = 0.0001;
    static constexpr double weakPeak = 0.015;
    static constexpr double weakRMS = 0.0025;

    VoiceLabCaptureController(VoiceLabCorpusStore store, Dependencies dependencies, QObject* parent = nullptr);
    ~VoiceLabCaptureController() override;

    const std::optional<VoiceLabScriptPack>& pack() const { return m_pack; }
    const std::optional<VoiceLabCorpusManifest>& manifest() const { return m_manifest; }
    VoiceLabScriptLanguage selectedLanguage() const { return m_selectedLanguage; }
    const QString& selectedSampleID() const { return m_selectedSampleID; }
    void setSelectedSampleID(const QString& id);
    bool isRecording() const { return m_isRecording; }
    bool isPlaying() const { return m_isPlaying; }
    bool isAccepting() const { return m_isAccepting; }
    const std::optional<PendingCapture>& pendingCapture() const { return m_pendingCapture; }
    const std::optional<AudioInputDeviceInfo>& recommendedInputDevice() const { return m_recommendedInputDevice; }
    const std::optional<QString>& message() const { return m_message; }
    const VoiceLabCorpusStore& store() const { return m_store; }
    AudioRecorder& recorder() const { return *m_recorder; }

    QList<VoiceLabScript> filteredSamples() const;
    std::optional<VoiceLabScript> selectedSample() const;
    std::optional<QString> datasetDirectoryPath() const;

    void selectLanguage(VoiceLabScriptLanguage language);
    int recordedCount(VoiceLabScriptLanguage language) const;
    std::optional<VoiceLabCorpusTake> latestTake(const QString& sampleID) const;
    int takeCount(const QString& sampleID) const;

    QCoro::Task<> startRecording(VoiceLabScript sample);
    QCoro::Task<> stopRecording(VoiceLabScript sample);
    void cancelRecording();
    // The store's copy and manifest write run on a worker; the result is applied here.
    QCoro::Task<> acceptPendingCapture(VoiceLabScript sample);
    void discardPendingCapture();
    void togglePlayback(const QString& filePath);
    void playLatestTake(const QString& sampleID);
    void revealDatasetInFileManager();

    // The message a take's measurements call for, if any.
    static std::optional<QString> signalMessage(const VoiceInputAudioDiagnostics& diagnostics);

Q_SIGNALS:
    // Any published value changed.
    void changed();

private:
    void reload();
    void refreshInputDevicePreview();
    void advanceToNextUnrecordedSample(const QString& sampleID);
    void stopPlayback();
    void setMessage(std::optional<QString> message);
    void endAttemptIfStillIdle(const QUuid& attempt);

    VoiceLabCorpusStore m_store;
    Dependencies m_dependencies;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::optional<VoiceLabScriptPack> m_pack;
    std::optional<VoiceLabCorpusManifest> m_manifest;
    VoiceLabScriptLanguage m_selectedLanguage = VoiceLabScriptLanguage::chinese;
    QString m_selectedSampleID;
    bool m_isRecording = false;
    bool m_isPlaying = false;
    bool m_isAccepting = false;
    bool m_hasPlayer = false;
    std::optional<PendingCapture> m_pendingCapture;
    std::optional<AudioInputDeviceInfo> m_recommendedInputDevice;
    std::optional<QString> m_message;
    std::optional<QUuid> m_captureID;
};

} // namespace venkal
