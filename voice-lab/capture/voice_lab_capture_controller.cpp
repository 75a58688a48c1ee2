#include "voice-lab/capture/voice_lab_capture_controller.h"

#include "app/hub/venkal_resource_locator.h"
#include "app/hub/venkal_runtime_features.h"
#include "audio/recording/audio_recorder.h"
#include "platform/system/tasks/program_pool.h"
#include "voice-lab/capture/voice_lab_take_playback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace venkal {

namespace {

const QString& voiceLabGateText()
{
    static const QString text = QStringLiteral("Voice Lab is available only in the internal test build.");
    return text;
}

QString recordingFailureDescription(const AudioRecordingFailure& failure)
{
    if (failure.kind() == AudioRecordingFailure::Kind::recorder && failure.recorderError())
        return audioRecorderErrorDescription(*failure.recorderError());
    return failure.message().isEmpty() ? QStringLiteral("The recording could not start.") : failure.message();
}

bool withinCorpusBound(const std::optional<double>& value, double bound)
{
    return value && !std::isnan(*value) && *value <= bound;
}

} // namespace

VoiceLabCaptureController::VoiceLabCaptureController(VoiceLabCorpusStore store, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_dependencies(std::move(dependencies))
    , m_recorder(std::make_unique<AudioRecorder>(m_dependencies.driver))
{
    if (!m_dependencies.measure)
        m_dependencies.measure = &VoiceInputAudioDiagnostics::capture;
    if (!m_dependencies.playback)
        m_dependencies.playback = VoiceLabTakePlayback::system();
    if (!m_dependencies.recordingAllowed)
        m_dependencies.recordingAllowed = &VenkalRuntimeFeatures::showsInternalTestUI;
    if (!m_dependencies.now)
        m_dependencies.now = &QDateTime::currentDateTimeUtc;
    if (!m_dependencies.scriptPackPath) {
        m_dependencies.scriptPackPath = []() -> std::optional<QString> {
            const std::optional<QUrl> url = VenkalResourceLocator::url(QStringLiteral("VoiceLab/zh-en-core-v1"), QStringLiteral("json"));
            if (!url)
                return std::nullopt;
            return url->toLocalFile();
        };
    }
    reload();
    refreshInputDevicePreview();
}

VoiceLabCaptureController::~VoiceLabCaptureController()
{
    if (m_hasPlayer)
        m_dependencies.playback->stop();
}

void VoiceLabCaptureController::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    Q_EMIT changed();
}

void VoiceLabCaptureController::reload()
{
    const std::optional<QString> path = m_dependencies.scriptPackPath();
    if (!path || !QFileInfo::exists(*path)) {
        setMessage(VoiceLabCorpusError { VoiceLabCorpusError::Kind::scriptPackMissing, {} }.description());
        return;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        setMessage(QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened: %2").arg(*path, file.errorString()));
        return;
    }
    JsonResult<VoiceLabScriptPack> pack = VoiceLabCorpusCoding::decodeScriptPack(file.readAll());
    if (!pack) {
        setMessage(pack.error().description());
        return;
    }
    m_pack = std::move(pack).value();
    VoiceLabCorpusResult<VoiceLabCorpusManifest> manifest = m_store.loadManifest(*m_pack);
    if (!manifest) {
        setMessage(manifest.error().description());
        return;
    }
    m_manifest = std::move(manifest).value();
    m_selectedSampleID = m_pack->samples.isEmpty() ? QString() : m_pack->samples.first().id;
    setMessage(std::nullopt);
}

void VoiceLabCaptureController::refreshInputDevicePreview()
{
    if (!m_dependencies.inputDeviceSelection)
        return;
    [](QPointer<VoiceLabCaptureController> self) -> QCoro::Task<> {
        const AudioInputDeviceSelection selection = co_await self->m_dependencies.inputDeviceSelection();
        if (!self)
            co_return;
        self->m_recommendedInputDevice = selection.selectedDevice;
        Q_EMIT self->changed();
    }(this);
}

void VoiceLabCaptureController::setSelectedSampleID(const QString& id)
{
    m_selectedSampleID = id;
    Q_EMIT changed();
}

QList<VoiceLabScript> VoiceLabCaptureController::filteredSamples() const
{
    QList<VoiceLabScript> samples;
    if (!m_pack)
        return samples;
    for (const VoiceLabScript& script : m_pack->samples) {
        if (script.language == m_selectedLanguage)
            samples.append(script);
    }
    return samples;
}

std::optional<VoiceLabScript> VoiceLabCaptureController::selectedSample() const
{
    const QList<VoiceLabScript> samples = filteredSamples();
    for (const VoiceLabScript& script : samples) {
        if (script.id == m_selectedSampleID)
            return script;
    }
    if (samples.isEmpty())
        return std::nullopt;
    return samples.first();
}

std::optional<QString> VoiceLabCaptureController::datasetDirectoryPath() const
{
    if (!m_pack)
        return std::nullopt;
    VoiceLabCorpusResult<QString> path = m_store.datasetPath(*m_pack);
    if (!path)
        return std::nullopt;
    return *path;
}

void VoiceLabCaptureController::selectLanguage(VoiceLabScriptLanguage language)
{
    m_selectedLanguage = language;
    const QList<VoiceLabScript> samples = filteredSamples();
    const bool kept = std::any_of(samples.begin(), samples.end(), [&](const VoiceLabScript& s) { return s.id == m_selectedSampleID; });
    if (!kept)
        m_selectedSampleID = samples.isEmpty() ? QString() : samples.first().id;
    Q_EMIT changed();
}

int VoiceLabCaptureController::recordedCount(VoiceLabScriptLanguage language) const
{
    if (!m_pack || !m_manifest)
        return 0;
    const QSet<QString> recorded = m_manifest->recordedSampleIDs();
    int count = 0;
    for (const VoiceLabScript& script : m_pack->samples)
        count += script.language == language && recorded.contains(script.id) ? 1 : 0;
    return count;
}

std::optional<VoiceLabCorpusTake> VoiceLabCaptureController::latestTake(const QString& sampleID) const
{
    if (!m_manifest)
        return std::nullopt;
    return m_manifest->latestTake(sampleID);
}

int VoiceLabCaptureController::takeCount(const QString& sampleID) const
{
    if (!m_manifest)
        return 0;
    return int(std::count_if(m_manifest->takes.begin(), m_manifest->takes.end(),
        [&](const VoiceLabCorpusTake& take) { return take.sampleID == sampleID; }));
}

void VoiceLabCaptureController::endAttemptIfStillIdle(const QUuid& attempt)
{
    if (m_captureID == attempt && !m_isRecording) {
        m_captureID.reset();
        Q_EMIT changed();
    }
}

QCoro::Task<> VoiceLabCaptureController::startRecording(VoiceLabScript)
{
    if (!m_dependencies.recordingAllowed()) {
        setMessage(voiceLabGateText());
        co_return;
    }
    if (m_captureID || m_recorder->lifecycleState() != AudioRecorder::LifecycleState::idle)
        co_return;
    const QUuid attempt = QUuid::createUuid();
    m_captureID = attempt;
    QPointer<VoiceLabCaptureController> self(this);
    const auto current = [&] { return self && self->m_captureID == attempt; };
    const auto exit = [&] {
        if (self)
            self->endAttemptIfStillIdle(attempt);
    };

    const bool granted = m_dependencies.obtainMicrophoneAccess ? co_await m_dependencies.obtainMicrophoneAccess() : true;
    if (!current()) {
        exit();
        co_return;
    }
    if (!granted) {
        setMessage(QStringLiteral("Microphone access is required for Voice Lab capture."));
        exit();
        co_return;
    }
    discardPendingCapture();

    AudioInputDeviceSelection selection;
    if (m_dependencies.inputDeviceSelection)
        selection = co_await m_dependencies.inputDeviceSelection();
    if (!current()) {
        exit();
        co_return;
    }
    const std::optional<AudioInputDeviceInfo> device
        = selection.shouldSwitchSystemDefault ? selection.selectedDevice : std::nullopt;
    QCoro::Task<AudioRecorder::StartResult> starting = m_recorder->start(device);
    const AudioRecorder::StartResult started = co_await std::move(starting);
    if (!self)
        co_return;
    if (started) {
        if (!current()) {
            m_recorder->cancel();
            exit();
            co_return;
        }
        m_isRecording = true;
        m_recommendedInputDevice = m_recorder->lastRecordedInputDevice() ? m_recorder->lastRecordedInputDevice() : selection.selectedDevice;
        setMessage(std::nullopt);
        co_return;
    }
    if (current() && !started.error().isCancellation())
        setMessage(recordingFailureDescription(started.error()));
    exit();
}

std::optional<QString> VoiceLabCaptureController::signalMessage(const VoiceInputAudioDiagnostics& diagnostics)
{
    if (!diagnostics.normalizedPeak || !diagnostics.normalizedRMS)
        return std::nullopt;
    if (withinCorpusBound(diagnostics.normalizedPeak, silentPeak) && withinCorpusBound(diagnostics.normalizedRMS, silentRMS))
        return QStringLiteral("This take appears silent. Play it back or record it again.");
    if (withinCorpusBound(diagnostics.normalizedPeak, weakPeak) && withinCorpusBound(diagnostics.normalizedRMS, weakRMS))
        return QStringLiteral("This take has a weak signal. Play it back before accepting.");
    return std::nullopt;
}

QCoro::Task<> VoiceLabCaptureController::stopRecording(VoiceLabScript sample)
{
    if (!m_isRecording || !m_captureID)
        co_return;
    const QUuid attempt = *m_captureID;
    m_isRecording = false;
    const std::optional<AudioInputDeviceInfo> device = m_recorder->lastRecordedInputDevice();
    Q_EMIT changed();
    QPointer<VoiceLabCaptureController> self(this);
    QCoro::Task<std::optional<QString>> stopping = m_recorder->stop();
    const std::optional<QString> file = co_await std::move(stopping);
    if (!self) {
        if (file)
            QFile::remove(*file);
        co_return;
    }
    const bool current = m_captureID == attempt;
    if (current)
        m_captureID.reset();
    if (!file) {
        if (current)
            setMessage(QStringLiteral("No audio file was captured."));
        co_return;
    }
    if (!current) {
        QFile::remove(*file);
        co_return;
    }
    PendingCapture pending { sample.id, *file, m_dependencies.measure(*file, device), device, m_dependencies.now() };
    const std::optional<QString> warning = signalMessage(pending.diagnostics);
    m_pendingCapture = std::move(pending);
    m_recommendedInputDevice = device;
    setMessage(warning);
}

void VoiceLabCaptureController::cancelRecording()
{
    m_captureID.reset();
    m_recorder->cancel();
    m_isRecording = false;
    stopPlayback();
    setMessage(std::nullopt);
}

QCoro::Task<> VoiceLabCaptureController::acceptPendingCapture(VoiceLabScript sample)
{
    if (!m_pack || !m_pendingCapture || m_pendingCapture->sampleID != sample.id || m_isAccepting)
        co_return;
    const PendingCapture pending = *m_pendingCapture;
    const VoiceLabScriptPack pack = *m_pack;
    const VoiceLabCorpusStore store = m_store;
    m_isAccepting = true;
    Q_EMIT changed();
    // The copy of the take and the manifest's read and atomic write (with its flushes to the
    // disk) run off the GUI thread; the store is called once at a time, as ever, since a
    // second accept waits for this one.
    QPointer<VoiceLabCaptureController> self(this);
    QFuture<VoiceLabCorpusResult<VoiceLabCorpusManifest>> accepting = QtConcurrent::run(programPool(), [store, pending, sample, pack] {
        return store.accept(pending.filePath, sample, pack, pending.diagnostics, pending.inputDevice, pending.capturedAt);
    });
    VoiceLabCorpusResult<VoiceLabCorpusManifest> accepted = co_await accepting;
    if (!self)
        co_return;
    m_isAccepting = false;
    if (!accepted) {
        setMessage(accepted.error().description());
        co_return;
    }
    m_manifest = std::move(accepted).value();
    stopPlayback();
    QFile::remove(pending.filePath);
    // A take recorded anew meanwhile stays pending; only the accepted one is gone.
    if (m_pendingCapture && m_pendingCapture->filePath == pending.filePath)
        m_pendingCapture.reset();
    setMessage(QStringLiteral("Saved locally. No upload was performed."));
    advanceToNextUnrecordedSample(sample.id);
}

void VoiceLabCaptureController::advanceToNextUnrecordedSample(const QString& sampleID)
{
    if (!m_manifest)
        return;
    const QList<VoiceLabScript> samples = filteredSamples();
    const auto at = std::find_if(samples.begin(), samples.end(), [&](const VoiceLabScript& s) { return s.id == sampleID; });
    if (at == samples.end())
        return;
    const qsizetype index = at - samples.begin();
    const QSet<QString> recorded = m_manifest->recordedSampleIDs();
    for (qsizetype step = 1; step <= samples.size(); ++step) {
        const VoiceLabScript& candidate = samples.at((index + step) % samples.size());
        if (!recorded.contains(candidate.id)) {
            setSelectedSampleID(candidate.id);
            return;
        }
    }
}

void VoiceLabCaptureController::discardPendingCapture()
{
    stopPlayback();
    if (m_pendingCapture) {
        QFile::remove(m_pendingCapture->filePath);
        m_pendingCapture.reset();
        Q_EMIT changed();
    }
}

void VoiceLabCaptureController::stopPlayback()
{
    if (m_hasPlayer)
        m_dependencies.playback->stop();
    m_hasPlayer = false;
    if (m_isPlaying) {
        m_isPlaying = false;
        Q_EMIT changed();
    }
}

void VoiceLabCaptureController::togglePlayback(const QString& filePath)
{
    if (m_isPlaying) {
        stopPlayback();
        return;
    }
    if (m_hasPlayer)
        m_dependencies.playback->stop();
    if (const std::optional<QString> failure = m_dependencies.playback->open(filePath)) {
        m_hasPlayer = false;
        setMessage(*failure);
        return;
    }
    m_hasPlayer = true;
    m_isPlaying = m_dependencies.playback->play();
    Q_EMIT changed();
}

void VoiceLabCaptureController::playLatestTake(const QString& sampleID)
{
    if (!m_pack)
        return;
    const std::optional<VoiceLabCorpusTake> take = latestTake(sampleID);
    if (!take)
        return;
    const VoiceLabCorpusResult<QString> path = m_store.audioPath(*take, *m_pack);
    if (!path)
        return;
    togglePlayback(*path);
}

void VoiceLabCaptureController::revealDatasetInFileManager()
{
    const std::optional<QString> folder = datasetDirectoryPath();
    if (!folder)
        return;
    QDir().mkpath(*folder);
    if (m_dependencies.revealFolder)
        m_dependencies.revealFolder(*folder);
}

} // namespace venkal

#include "moc_voice_lab_capture_controller.cpp"
