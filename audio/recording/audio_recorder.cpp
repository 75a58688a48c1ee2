#include "audio/recording/audio_recorder.h"

#include "audio/devices/audio_device_system.h"
#include "audio/recording/audio_recording_caller.h"
#include "audio/recording/audio_recording_lifecycle_control.h"
#include "audio/recording/serial_dispatch_queue.h"
#include "audio/recording/system_audio_recording_driver.h"
#include "platform/system/files/user_defaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QSemaphore>
#include <QUrl>

#include <vector>

namespace venkal {

// The finalization under way: its value (the file for a stop owner, else none) reaches every
// waiter once, on the GUI thread.
struct AudioRecorder::Finalization {
    bool done = false;
    std::optional<QString> value;
    std::vector<std::function<void(std::optional<QString>)>> waiters;

    void addWaiter(std::function<void(std::optional<QString>)> waiter)
    {
        if (done)
            waiter(value);
        else
            waiters.push_back(std::move(waiter));
    }
    void complete(std::optional<QString> file)
    {
        done = true;
        value = std::move(file);
        for (auto& waiter : std::exchange(waiters, {}))
            waiter(value);
    }
};

namespace {

QString localPath(const QString& file)
{
    const QUrl url(file);
    return url.isLocalFile() ? url.toLocalFile() : file;
}

void deleteFile(const std::optional<QString>& file)
{
    if (file)
        QFile::remove(localPath(*file));
}

SerialDispatchQueue* makeLifecycleQueue()
{
    auto* queue = new SerialDispatchQueue(QStringLiteral("com.venkal.audio-lifecycle"));
    // The queue outlives every recorder; it is wound down with the application object.
    qAddPostRoutine([] { delete &AudioRecorder::lifecycleQueue(); });
    return queue;
}

}  // namespace

SerialDispatchQueue& AudioRecorder::lifecycleQueue()
{
    static SerialDispatchQueue* queue = makeLifecycleQueue();
    return *queue;
}

std::shared_ptr<AudioRecordingDriver> AudioRecorder::makeSystemDriver(std::shared_ptr<UserDefaults> defaults,
    std::shared_ptr<AudioDeviceSystem> devices)
{
    return SystemAudioRecordingDriver::create(
        &lifecycleQueue(), devices ? std::move(devices) : AudioDeviceSystem::live(), std::move(defaults));
}

AudioRecorder::AudioRecorder(std::shared_ptr<AudioRecordingDriver> driver, QObject* parent)
    : QObject(parent)
    , m_anchor(std::make_shared<Anchor>(Anchor { this }))
    , m_driver(std::move(driver))
{
    Q_ASSERT(m_driver);
}

AudioRecorder::~AudioRecorder() = default;

void AudioRecorder::onMainActor(std::weak_ptr<Anchor> anchor, std::function<void(AudioRecorder&)> work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [anchor = std::move(anchor), work = std::move(work)] {
            if (auto alive = anchor.lock())
                work(*alive->recorder);
        },
        Qt::QueuedConnection);
}

AudioRecorder::LifecycleState AudioRecorder::lifecycleState() const
{
    switch (m_phase) {
    case Phase::idle:
        return LifecycleState::idle;
    case Phase::starting:
        return LifecycleState::starting;
    case Phase::recording:
        return LifecycleState::recording;
    case Phase::stopping:
        return m_lifecycleControl && m_lifecycleControl->isCancelled() ? LifecycleState::cancelling
                                                                          : LifecycleState::stopping;
    }
    return LifecycleState::idle;
}

QString AudioRecorder::rawValue(LifecycleState state)
{
    switch (state) {
    case LifecycleState::idle:
        return QStringLiteral("idle");
    case LifecycleState::starting:
        return QStringLiteral("starting");
    case LifecycleState::recording:
        return QStringLiteral("recording");
    case LifecycleState::stopping:
        return QStringLiteral("stopping");
    case LifecycleState::cancelling:
        return QStringLiteral("cancelling");
    }
    return {};
}

void AudioRecorder::publishLifecycleState()
{
    const LifecycleState state = lifecycleState();
    if (state == m_lastPublishedLifecycleState)
        return;
    m_lastPublishedLifecycleState = state;
    // Delivered later, and only while still current: a state and its reverse before the
    // delivery publish nothing stale.
    onMainActor(m_anchor, [state](AudioRecorder& recorder) {
        if (recorder.lifecycleState() == state)
            Q_EMIT recorder.lifecycleStateChanged(state);
    });
}

QCoro::Task<AudioRecorder::StartResult> AudioRecorder::start(std::optional<AudioInputDeviceInfo> inputDevice,
    RealtimePCMSink realtimePCMSink, std::shared_ptr<AudioCancellationToken> cancellation)
{
    if (m_phase != Phase::idle)
        co_return Unexpected { AudioRecordingFailure::recorder(AudioRecorderError::alreadyRecording) };
    if (cancellation && cancellation->isCancelled())
        co_return Unexpected { AudioRecordingFailure::cancelled() };

    const QUuid id = QUuid::createUuid();
    auto control = std::make_shared<AudioRecordingLifecycleControl>();
    auto caller = std::make_shared<AudioRecordingCaller<StartValue>>();
    control->addCancellationHandler([caller] { caller->resolve(Unexpected { AudioRecordingFailure::cancelled() }); });
    m_lifecycleControl = control;
    m_lifecycleID = id;
    m_phase = Phase::starting;
    publishLifecycleState();
    m_meters.reset();

    std::weak_ptr<Anchor> anchor = m_anchor;
    AudioCancellationToken::Handle handle = 0;
    if (cancellation) {
        handle = cancellation->onCancel([control, anchor, id] {
            control->cancel();
            onMainActor(anchor, [id](AudioRecorder& recorder) {
                if (recorder.m_lifecycleID == id)
                    recorder.cancel();
            });
        });
    }

    std::shared_ptr<AudioRecordingDriver> driver = m_driver;
    lifecycleQueue().async([driver, control, caller, anchor, id, inputDevice, sink = std::move(realtimePCMSink)] {
        driver->setOnInterrupted([control, anchor, id](std::optional<QString> file, int why) {
            control->markInterrupted(std::move(file));
            onMainActor(anchor, [id, why](AudioRecorder& recorder) { recorder.interrupted(id, why); });
        });
        if (control->isCancelled()) {
            caller->resolve(Unexpected { AudioRecordingFailure::cancelled() });
            return;
        }
        auto started = driver->start(inputDevice, sink, [control] { return control->isCancelled(); });
        if (started)
            caller->resolve(StartValue { std::move(started).value(), driver->lastRecordedInputDevice() });
        else
            caller->resolve(Unexpected { started.error() });
        // A refused resolution means a cancellation answered first; its finalization stops
        // the driver after this on the same queue and deletes the file.
    });

    auto outcome = co_await caller->wait();
    if (cancellation)
        cancellation->removeHandler(handle);
    if (anchor.expired())
        co_return Unexpected { AudioRecordingFailure::cancelled() };

    auto failWith = [&](AudioRecordingFailure failure) -> StartResult {
        if (m_lifecycleID == id && control->isCancelled()) {
            cancel();
        } else if (m_lifecycleID == id && m_phase == Phase::starting) {
            resetStartingPhase(id);
        }
        return Unexpected { std::move(failure) };
    };

    if (!outcome)
        co_return failWith(outcome.error());

    if (control->isInterrupted() && !control->isCancelled()) {
        // The recording died while it was starting.
        if (m_lifecycleID == id && m_phase == Phase::starting)
            cancel();
        co_return failWith(AudioRecordingFailure::recorder(AudioRecorderError::failedToStart));
    }
    const bool taskCancelled = cancellation && cancellation->isCancelled();
    if (m_lifecycleID == id && m_phase == Phase::starting && !taskCancelled) {
        StartValue value = std::move(outcome).value();
        m_phase = Phase::recording;
        publishLifecycleState();
        m_meters = MeterLevels { 0, 0 };
        m_currentFileURL = value.result.fileURL;
        m_lifecycleFileURL = value.result.fileURL;
        m_lastRecordedInputDevice = value.device;
        m_lastSwitch = value.result.inputDeviceSwitch;
        co_return value.result;
    }
    if (m_lifecycleID == id && m_phase != Phase::stopping)
        cancel();
    co_return failWith(AudioRecordingFailure::cancelled());
}

void AudioRecorder::resetStartingPhase(const QUuid& id)
{
    if (m_lifecycleID != id || m_phase != Phase::starting)
        return;
    m_phase = Phase::idle;
    publishLifecycleState();
    m_lifecycleID.reset();
}

void AudioRecorder::interrupted(const QUuid& id, int errorNumber)
{
    if (m_lifecycleID != id)
        return;
    if ((m_phase != Phase::starting && m_phase != Phase::recording) || !m_lifecycleControl)
        return;
    m_interruptionErrorNumber = errorNumber;
    beginFinalization(id, m_lifecycleControl,
        m_phase == Phase::recording ? FinalizationOwner::interruption : FinalizationOwner::discard);
}

void AudioRecorder::cancel()
{
    if (!m_lifecycleID || !m_lifecycleControl || m_phase == Phase::idle)
        return;
    const auto control = m_lifecycleControl;
    control->cancel();
    if (m_phase == Phase::stopping) {
        m_finalizationOwner = FinalizationOwner::discard;
        publishLifecycleState();
        return;
    }
    beginFinalization(*m_lifecycleID, control, FinalizationOwner::discard);
}

bool AudioRecorder::endForTermination(std::chrono::milliseconds bound, bool keepsRecording)
{
    if (m_phase == Phase::idle)
        return true;
    // Every awaiting call ends as cancelled; their continuations may never run again.
    const std::shared_ptr<AudioRecordingLifecycleControl> control = m_lifecycleControl;
    if (control)
        control->cancel();
    const std::optional<QString> known = m_lifecycleFileURL;
    m_phase = Phase::idle;
    publishLifecycleState();
    m_lifecycleID.reset();
    m_lifecycleControl.reset();
    m_finalization.reset();
    m_finalizationOwner.reset();
    m_meters.reset();
    m_currentFileURL.reset();
    m_lifecycleFileURL.reset();

    // Behind any start or stop already queued: after them the driver has made (or handed out)
    // every file of this recording, and all of them go here.
    auto done = std::make_shared<QSemaphore>();
    std::shared_ptr<AudioRecordingDriver> driver = m_driver;
    lifecycleQueue().async([driver, control, known, done, keepsRecording] {
        driver->setOnInterrupted(nullptr);
        const std::optional<QString> stopped = driver->stop();
        const std::optional<QString> interrupted = control ? control->takeInterruptedURL() : std::nullopt;
        // What was said until the quit stays where the next start finds it; the rest goes.
        const std::optional<QString> kept = !keepsRecording ? std::nullopt : stopped ? stopped : interrupted ? interrupted : known;
        for (const std::optional<QString>& file : { stopped, interrupted, known }) {
            if (file && (!kept || localPath(*file) != localPath(*kept)))
                deleteFile(file);
        }
        done->release();
    });
    return done->tryAcquire(1, int(bound.count()));
}

QCoro::Task<std::optional<QString>> AudioRecorder::stop(std::shared_ptr<AudioCancellationToken> cancellation)
{
    const auto control = m_lifecycleControl;
    if (!control)
        co_return std::nullopt;
    std::shared_ptr<Finalization> finalization;
    if (m_phase == Phase::recording && m_lifecycleID) {
        finalization = beginFinalization(*m_lifecycleID, control, FinalizationOwner::stop);
    } else if (m_phase == Phase::stopping && m_finalizationOwner == FinalizationOwner::interruption && m_finalization) {
        // The recording ended on its own a moment ago: this stop takes its file over.
        m_finalizationOwner = FinalizationOwner::stop;
        finalization = m_finalization;
    } else {
        co_return std::nullopt;
    }

    auto caller = std::make_shared<AudioRecordingCaller<std::optional<QString>>>();
    control->addCancellationHandler([caller] { caller->resolve(Unexpected { AudioRecordingFailure::cancelled() }); });
    std::weak_ptr<Anchor> anchor = m_anchor;
    AudioCancellationToken::Handle handle = 0;
    if (cancellation) {
        handle = cancellation->onCancel([control, anchor] {
            control->cancel();
            onMainActor(anchor, [control](AudioRecorder& recorder) {
                if (recorder.m_lifecycleControl == control)
                    recorder.cancel();
            });
        });
    }
    finalization->addWaiter([caller](std::optional<QString> file) {
        if (!caller->resolve(file))
            deleteFile(file);
    });

    auto outcome = co_await caller->wait();
    if (cancellation)
        cancellation->removeHandler(handle);
    std::optional<QString> file = outcome ? std::move(outcome).value() : std::nullopt;
    if (cancellation && cancellation->isCancelled()) {
        deleteFile(file);
        co_return std::nullopt;
    }
    co_return file;
}

std::shared_ptr<AudioRecorder::Finalization> AudioRecorder::beginFinalization(const QUuid& id,
    const std::shared_ptr<AudioRecordingLifecycleControl>& control, FinalizationOwner owner)
{
    m_phase = Phase::stopping;
    m_finalizationOwner = owner;
    publishLifecycleState();
    m_meters.reset();
    m_currentFileURL.reset();

    auto finalization = std::make_shared<Finalization>();
    m_finalization = finalization;
    std::weak_ptr<Anchor> anchor = m_anchor;
    std::shared_ptr<AudioRecordingDriver> driver = m_driver;
    lifecycleQueue().async([driver, control, anchor, id, finalization] {
        driver->setOnInterrupted(nullptr);
        std::optional<QString> file = driver->stop();
        std::optional<QString> interruptedURL = control->takeInterruptedURL();
        if (!file)
            file = std::move(interruptedURL);
        const AudioInputDeviceRestoreResult restore = driver->lastInputDeviceRestoreResult();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [anchor, id, control, finalization, file, restore] {
                auto alive = anchor.lock();
                AudioRecorder* recorder = alive ? alive->recorder : nullptr;
                if (!recorder || recorder->m_lifecycleID != id) {
                    deleteFile(file);
                    finalization->complete(std::nullopt);
                    return;
                }
                const FinalizationOwner effective = control->isCancelled()
                    ? FinalizationOwner::discard
                    : recorder->m_finalizationOwner.value_or(FinalizationOwner::discard);
                recorder->m_lastRestore = restore;
                recorder->m_lifecycleFileURL.reset();
                recorder->m_phase = Phase::idle;
                recorder->publishLifecycleState();
                recorder->m_lifecycleID.reset();
                recorder->m_lifecycleControl.reset();
                recorder->m_finalization.reset();
                recorder->m_finalizationOwner.reset();
                switch (effective) {
                case FinalizationOwner::stop:
                    finalization->complete(file);
                    return;
                case FinalizationOwner::interruption:
                    if (recorder->m_onInterrupted) {
                        // The handler now owns the file.
                        auto handler = recorder->m_onInterrupted;
                        finalization->complete(std::nullopt);
                        handler(file, recorder->m_interruptionErrorNumber);
                        return;
                    }
                    [[fallthrough]];
                case FinalizationOwner::discard:
                    deleteFile(file);
                    finalization->complete(std::nullopt);
                    return;
                }
            },
            Qt::QueuedConnection);
    });
    return finalization;
}

std::optional<AudioRecorder::MeterLevels> AudioRecorder::currentMeterLevels()
{
    if (m_phase != Phase::recording || !m_lifecycleID)
        return std::nullopt;
    if (!m_meterReadPending) {
        m_meterReadPending = true;
        const QUuid id = *m_lifecycleID;
        std::weak_ptr<Anchor> anchor = m_anchor;
        std::shared_ptr<AudioRecordingDriver> driver = m_driver;
        lifecycleQueue().async([driver, anchor, id] {
            const auto levels = driver->currentMeterLevels();
            onMainActor(anchor, [id, levels](AudioRecorder& recorder) {
                recorder.m_meterReadPending = false;
                if (recorder.m_lifecycleID == id && recorder.m_phase == Phase::recording)
                    recorder.m_meters = levels;
            });
        });
    }
    return m_meters;
}

QCoro::Task<AudioInputDeviceRestoreResult> AudioRecorder::recoverDanglingInputDeviceOverride(
    std::shared_ptr<UserDefaults> defaults, std::shared_ptr<AudioDeviceSystem> devices)
{
    if (!devices)
        devices = AudioDeviceSystem::live();
    auto caller = std::make_shared<AudioRecordingCaller<AudioInputDeviceRestoreResult>>();
    lifecycleQueue().async([caller, defaults, devices] {
        caller->resolve(SystemAudioRecordingDriver::recoverDanglingInputDeviceOverride(*defaults, *devices));
    });
    auto outcome = co_await caller->wait();
    co_return outcome ? outcome.value() : AudioInputDeviceRestoreResult {};
}

}  // namespace venkal

#include "moc_audio_recorder.cpp"
