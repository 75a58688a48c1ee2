#include "audio/recording/system_audio_recording_driver.h"

#include "audio/recording/recording_temp_files.h"
#include "platform/system/files/app_folders.h"
#include "platform/system/files/user_defaults.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>

namespace venkal {

namespace {

// The driver that records now; at most one in the process.
std::atomic<SystemAudioRecordingDriver*> s_activeDriver { nullptr };

struct PendingOverrideRecord {
    QString originalUID;
    QString forcedUID;
    double startedAt = 0;  // seconds since 2001-01-01 00:00:00 UTC
};

double referenceSecondsNow()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(reference.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
}

void writeRecord(UserDefaults& defaults, const PendingOverrideRecord& record)
{
    QJsonObject object;
    object.insert(QStringLiteral("originalUID"), record.originalUID);
    object.insert(QStringLiteral("forcedUID"), record.forcedUID);
    object.insert(QStringLiteral("startedAt"), record.startedAt);
    defaults.set(SystemAudioRecordingDriver::kPendingOverrideKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
    defaults.synchronize();
}

void removeRecord(UserDefaults& defaults)
{
    defaults.remove(SystemAudioRecordingDriver::kPendingOverrideKey);
    defaults.synchronize();
}

std::optional<PendingOverrideRecord> readRecord(const UserDefaults& defaults)
{
    const auto data = defaults.dataValue(SystemAudioRecordingDriver::kPendingOverrideKey);
    if (!data)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto original = object.value(QStringLiteral("originalUID"));
    const auto forced = object.value(QStringLiteral("forcedUID"));
    const auto startedAt = object.value(QStringLiteral("startedAt"));
    if (!original.isString() || !forced.isString() || !startedAt.isDouble())
        return std::nullopt;
    return PendingOverrideRecord { original.toString(), forced.toString(), startedAt.toDouble() };
}

// The server may apply a new default a moment after it accepted it: read it back a few
// times before the switch counts as unconfirmed.
bool confirmDefault(AudioDeviceSystem& devices, const AudioInputDeviceInfo& device)
{
    if (!device.uid)
        return false;
    for (int read = 0; read < SystemAudioRecordingDriver::kConfirmationReads; ++read) {
        if (read > 0)
            QThread::msleep(SystemAudioRecordingDriver::kConfirmationIntervalMs);
        const auto current = devices.currentDefaultInputDevice();
        if (current && current->uid == device.uid)
            return true;
    }
    return false;
}

struct SetOutcome {
    std::int32_t status = 0;  // 0 confirmed, -1 accepted but not confirmed, else the server's status
    bool accepted = false;
};

SetOutcome setAndVerifyDefaultInputDevice(AudioDeviceSystem& devices, const AudioInputDeviceInfo& device)
{
    const std::int32_t status = devices.setDefaultInputDevice(device);
    if (status != 0)
        return { status, false };
    return { confirmDefault(devices, device) ? 0 : -1, true };
}

std::optional<AudioInputDeviceInfo> deviceWithUID(AudioDeviceSystem& devices, const QString& uid)
{
    const QString wanted = uid.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (auto& device : devices.allInputDevices()) {
        if (device.uid && *device.uid == wanted)
            return device;
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<SystemAudioRecordingDriver> SystemAudioRecordingDriver::create(SerialDispatchQueue* queue,
    std::shared_ptr<AudioDeviceSystem> devices, std::shared_ptr<UserDefaults> defaults, QString temporaryDirectory,
    QString bundleIdentifier)
{
    return std::shared_ptr<SystemAudioRecordingDriver>(new SystemAudioRecordingDriver(
        queue, std::move(devices), std::move(defaults), std::move(temporaryDirectory), std::move(bundleIdentifier)));
}

SystemAudioRecordingDriver::SystemAudioRecordingDriver(SerialDispatchQueue* queue,
    std::shared_ptr<AudioDeviceSystem> devices, std::shared_ptr<UserDefaults> defaults, QString temporaryDirectory,
    QString bundleIdentifier)
    : m_queue(queue)
    , m_devices(std::move(devices))
    , m_defaults(std::move(defaults))
    , m_temporaryDirectory(temporaryDirectory.isEmpty() ? AppFolders::temporary() : std::move(temporaryDirectory))
    , m_bundleIdentifier(bundleIdentifier.isEmpty() ? RecordingTempFiles::profileIdentifier()
                                                    : std::move(bundleIdentifier))
{
}

SystemAudioRecordingDriver::~SystemAudioRecordingDriver()
{
    releaseActiveSlot();
}

void SystemAudioRecordingDriver::releaseActiveSlot()
{
    SystemAudioRecordingDriver* self = this;
    s_activeDriver.compare_exchange_strong(self, nullptr);
}

void SystemAudioRecordingDriver::setOnInterrupted(InterruptionHandler handler)
{
    m_onInterrupted = std::move(handler);
}

Result<AudioRecordingStartResult, AudioRecordingFailure> SystemAudioRecordingDriver::start(
    const std::optional<AudioInputDeviceInfo>& inputDevice, RealtimePCMSink realtimePCMSink,
    const std::function<bool()>& isCancelled)
{
    if (isCancelled())
        return Unexpected { AudioRecordingFailure::cancelled() };
    SystemAudioRecordingDriver* expected = nullptr;
    if (m_capture || !s_activeDriver.compare_exchange_strong(expected, this))
        return Unexpected { AudioRecordingFailure::recorder(AudioRecorderError::alreadyRecording) };
    m_lastRecordedInputDevice.reset();

    m_lastSwitch = beginOverride(inputDevice);
    if (isCancelled()) {
        restoreOverride();
        releaseActiveSlot();
        return Unexpected { AudioRecordingFailure::cancelled() };
    }
    m_lastRestore = {};

    const QString file = RecordingTempFiles::newRecordingURL(m_temporaryDirectory, m_bundleIdentifier);

    // Without a sink the same capture records to the file alone: there is one way to take the
    // microphone here.
    const QUuid captureID = QUuid::createUuid();
    m_captureID = captureID;
    std::weak_ptr<SystemAudioRecordingDriver> weak = weak_from_this();
    SerialDispatchQueue* queue = m_queue;
    auto onFailure = [weak, queue, captureID] {
        queue->async([weak, captureID] {
            auto self = weak.lock();
            if (self && self->m_captureID == captureID)
                self->unexpectedStop();
        });
    };

    auto fail = [&](AudioRecordingFailure failure) -> Result<AudioRecordingStartResult, AudioRecordingFailure> {
        m_captureID.reset();
        QFile::remove(file);
        restoreOverride();
        releaseActiveSlot();
        return Unexpected { std::move(failure) };
    };

    auto created = RealtimeAudioCapture::create(m_devices->makeInputEngine(), file, std::move(realtimePCMSink), onFailure);
    if (!created)
        return fail(created.error());
    std::shared_ptr<RealtimeAudioCapture> capture = std::move(created).value();
    if (isCancelled()) {
        capture->stop();
        return fail(AudioRecordingFailure::cancelled());
    }
    auto started = capture->start();
    if (!started)
        return fail(started.error());
    m_capture = std::move(capture);
    m_currentFileURL = file;
    m_hasHandledUnexpectedStop = false;
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();

    const auto current = m_devices->currentDefaultInputDevice();
    const bool requestedIsDefault = m_lastSwitch.status == AudioInputDeviceSwitchResult::Status::alreadyDefault
        || m_lastSwitch.status == AudioInputDeviceSwitchResult::Status::switched;
    m_lastRecordedInputDevice = current ? current : (requestedIsDefault ? inputDevice : std::nullopt);
    return AudioRecordingStartResult { file, startedAt, m_lastSwitch };
}

AudioInputDeviceSwitchResult SystemAudioRecordingDriver::beginOverride(const std::optional<AudioInputDeviceInfo>& device)
{
    using Status = AudioInputDeviceSwitchResult::Status;
    m_activeOverride.reset();
    if (!device)
        return {};
    const auto current = m_devices->currentDefaultInputDevice();
    if (!current)
        return { Status::switchFailed, std::nullopt, device->uid, std::nullopt };
    if (current->id == device->id && current->uid == device->uid)
        return { Status::alreadyDefault, current->uid, device->uid, std::nullopt };
    if (!current->uid || !device->uid)
        return { Status::switchFailed, current->uid, device->uid, std::nullopt };

    writeRecord(*m_defaults, { *current->uid, *device->uid, referenceSecondsNow() });
    const SetOutcome outcome = setAndVerifyDefaultInputDevice(*m_devices, *device);
    if (outcome.status == 0) {
        m_activeOverride = ActiveOverride { *current, *device };
        return { Status::switched, current->uid, device->uid, std::nullopt };
    }
    if (outcome.accepted) {
        // The server took the switch but has not shown it yet: it may still land. Keep the
        // override and its record so that the stop (or the next launch) puts the user's
        // default back.
        m_activeOverride = ActiveOverride { *current, *device };
    } else {
        removeRecord(*m_defaults);
    }
    return { Status::switchFailed, current->uid, device->uid, outcome.status };
}

AudioInputDeviceRestoreResult SystemAudioRecordingDriver::restoreOverride()
{
    using Status = AudioInputDeviceRestoreResult::Status;
    if (!m_activeOverride) {
        m_lastRestore = {};
        return m_lastRestore;
    }
    const ActiveOverride active = *m_activeOverride;
    m_activeOverride.reset();
    AudioInputDeviceRestoreResult result { Status::notNeeded, active.originalDevice.uid, active.forcedDevice.uid,
        std::nullopt };

    const auto current = m_devices->currentDefaultInputDevice();
    const bool forcedIsDefault = current && current->uid && current->uid == active.forcedDevice.uid;
    if (!forcedIsDefault) {
        removeRecord(*m_defaults);
        // The user's own default is back (a switch that never showed): nothing to restore.
        const bool originalIsDefault = current && current->uid && current->uid == active.originalDevice.uid;
        result.status = originalIsDefault ? Status::notNeeded : Status::skippedCurrentDefaultChanged;
        m_lastRestore = result;
        return result;
    }
    const auto original
        = active.originalDevice.uid ? deviceWithUID(*m_devices, *active.originalDevice.uid) : std::nullopt;
    if (!original) {
        removeRecord(*m_defaults);
        result.status = Status::originalDeviceMissing;
        m_lastRestore = result;
        return result;
    }
    const SetOutcome outcome = setAndVerifyDefaultInputDevice(*m_devices, *original);
    if (outcome.status == 0) {
        removeRecord(*m_defaults);
        result.status = Status::restored;
    } else {
        result.status = Status::restoreFailed;
        result.errorCode = outcome.status;
    }
    m_lastRestore = result;
    return result;
}

std::optional<QString> SystemAudioRecordingDriver::stop()
{
    m_hasHandledUnexpectedStop = true;
    const bool restoreDue = m_capture || m_activeOverride;
    m_captureID.reset();
    bool good = true;
    if (m_capture) {
        good = m_capture->stop();
        m_capture.reset();
    }
    if (restoreDue)
        restoreOverride();
    std::optional<QString> result = good ? m_currentFileURL : std::nullopt;
    m_currentFileURL.reset();
    releaseActiveSlot();
    return result;
}

void SystemAudioRecordingDriver::unexpectedStop()
{
    if (m_hasHandledUnexpectedStop)
        return;
    m_hasHandledUnexpectedStop = true;
    const int why = m_capture ? m_capture->endingErrorNumber() : 0;
    const auto file = stop();
    if (m_onInterrupted)
        m_onInterrupted(file, why);
}

std::optional<AudioMeterLevels> SystemAudioRecordingDriver::currentMeterLevels()
{
    if (!m_capture)
        return std::nullopt;
    return AudioMeterLevels { m_capture->peak(), m_capture->average() };
}

AudioInputDeviceRestoreResult SystemAudioRecordingDriver::recoverDanglingInputDeviceOverride(UserDefaults& defaults,
    AudioDeviceSystem& devices)
{
    using Status = AudioInputDeviceRestoreResult::Status;
    if (s_activeDriver.load())
        return {};
    const auto record = readRecord(defaults);
    if (!record)
        return {};
    AudioInputDeviceRestoreResult result { Status::notNeeded, record->originalUID, record->forcedUID, std::nullopt };
    const auto current = devices.currentDefaultInputDevice();
    if (!current || !current->uid || *current->uid != record->forcedUID) {
        removeRecord(defaults);
        result.status = Status::skippedCurrentDefaultChanged;
        return result;
    }
    const auto original = deviceWithUID(devices, record->originalUID);
    if (!original) {
        removeRecord(defaults);
        result.status = Status::originalDeviceMissing;
        return result;
    }
    const SetOutcome outcome = setAndVerifyDefaultInputDevice(devices, *original);
    if (outcome.status == 0) {
        removeRecord(defaults);
        result.status = Status::restored;
    } else {
        result.status = Status::restoreFailed;
        result.errorCode = outcome.status;
    }
    return result;
}

}  // namespace venkal
